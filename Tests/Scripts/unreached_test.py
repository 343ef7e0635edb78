"""scripts/unreached over small trees: a forgotten handler setter and a wrapper that drops a member
of its interface (or, a test's wrapper, a signal) fail it; what the program reaches, test probes on
the list, pending findings with --allow-pending and the stages a fuzz target drives through their
header pass it."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "unreached")

PANEL = """
#pragma once
#include <functional>
namespace app {
class Panel : public QWidget {
    Q_OBJECT
public:
    void setClosedHandler(std::function<void()> handler) { m_closed = std::move(handler); }
    void open();
    bool isOpen() const { return m_open; }
    int countDown(int n) { return n == 0 ? 0 : countDown(n - 1); }
public Q_SLOTS:
    void refresh();
protected:
    void paintEvent(QPaintEvent* event) override;
private:
    std::function<void()> m_closed;
    bool m_open = false;
};
int doubled(int value);
// Called only from a template's body.
template <class T>
int twice(T value) { return doubled(int(value)); }
} // namespace app
"""

PANEL_SOURCE = """
#include "Panel.hpp"
namespace app {
void Panel::open() { m_open = true; QMetaObject::invokeMethod(this, "refresh"); }
void Panel::refresh() {}
void Panel::paintEvent(QPaintEvent*) {}
int doubled(int value) { return value * 2; }
} // namespace app
"""

STORE = """
#pragma once
#include <memory>
namespace app {
class Store {
public:
    virtual ~Store() = default;
    virtual int read() const = 0;
    virtual void write(int value) = 0;
    virtual QString name() const { return {}; }
};
// Keeps the last value; everything else goes to the inner store.
class CachingStore final : public Store {
public:
    explicit CachingStore(std::shared_ptr<Store> inner) : m_inner(std::move(inner)) {}
    int read() const override { return m_inner->read(); }
    void write(int value) override { m_inner->write(value); }
%(forward)s
private:
    std::shared_ptr<Store> m_inner;
};
} // namespace app
"""

FEED = """
#pragma once
namespace app {
class Feed : public QObject {
    Q_OBJECT
public:
    virtual int next() = 0;
    virtual int pending() const { return 0; }
Q_SIGNALS:
    void arrived();
};
} // namespace app
"""

MAIN = """
#include "Lib/Feed.hpp"
#include "Lib/Panel.hpp"
#include "Lib/Store.hpp"
int main()
{
    app::Panel panel;
    panel.open();
    app::twice(2.0);
    %(wire)s
    std::shared_ptr<app::Store> store = makeStore();
    store->write(store->read());
    qInfo() << store->name();
    std::shared_ptr<app::Feed> feed = makeFeed();
    QObject::connect(feed.get(), &app::Feed::arrived, [&] { feed->next(); feed->pending(); });
}
"""

# A test's wrapper of the feed: what it hands on, as the case writes it.
FEED_WRAPPER = """
#include "Lib/Feed.hpp"
namespace {
class CountingFeed : public app::Feed {
public:
    explicit CountingFeed(std::shared_ptr<app::Feed> inner) : m_inner(std::move(inner)) { %(relay)s }
    int next() override { ++nexts; return m_inner->next(); }
%(pending)s
    int nexts = 0;
private:
    std::shared_ptr<app::Feed> m_inner;
};
%(more)s
} // namespace
"""

# A wrapper of the feed in the program, its members written out of line.
SAFE_FEED = """
#pragma once
#include "Lib/Feed.hpp"
namespace app {
class SafeFeed final : public Feed {
public:
    explicit SafeFeed(std::shared_ptr<Feed> inner);
    int next() override;
    int pending() const override;
private:
    std::shared_ptr<Feed> m_inner;
};
} // namespace app
"""

SAFE_FEED_SOURCE = """
#include "Lib/SafeFeed.hpp"
namespace app {
SafeFeed::SafeFeed(std::shared_ptr<Feed> inner) : m_inner(std::move(inner)) { %(relay)s }
int SafeFeed::next() { return m_inner->next(); }
int SafeFeed::pending() const { return m_inner->pending(); }
} // namespace app
"""

TEST = """
#include "Lib/Panel.hpp"
TEST(Panel, ClosesAndCountsDown)
{
    app::Panel panel;
    bool closed = false;
    panel.setClosedHandler([&] { closed = true; });
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(panel.countDown(3), 0);
}
"""


def write(folder, relative, text):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def tree(folder, wired, forwarded, probes, pending=None):
    write(folder, "Sources/Lib/Feed.hpp", FEED)
    write(folder, "Sources/Lib/Panel.hpp", PANEL)
    write(folder, "Sources/Lib/Panel.cpp", PANEL_SOURCE)
    write(folder, "Sources/Lib/Store.hpp", STORE % {
        "forward": "    QString name() const override { return m_inner->name(); }" if forwarded else ""})
    write(folder, "Sources/App/main.cpp", MAIN % {
        "wire": "panel.setClosedHandler([] {}); panel.countDown(2);" if wired else ""})
    write(folder, "Tests/PanelTests.cpp", TEST)
    write(folder, "scripts/unreached-probes.txt", "# probes\n" + "".join(f"{line}\n" for line in probes))
    if pending is not None:
        write(folder, "scripts/unreached-pending.txt", "".join(f"{line}\n" for line in pending))


def run(folder, *arguments):
    done = subprocess.run([sys.executable, SCRIPT, "--root", folder, *arguments],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class Unreached(unittest.TestCase):
    def test_findings_and_exit_status(self):
        probe = "Panel::isOpen whether the panel is open, read by tests"
        cases = [
            # name, wired, forwarded, probes, pending, arguments, exit status, failing keys, keys not failing
            ("a handler setter only a test calls and a wrapper that drops a member fail it",
             False, False, [probe], None, [], 1,
             ["Panel::setClosedHandler", "CachingStore::name", "Panel::countDown"],
             ["Panel::isOpen", "Panel::open", "Panel::refresh", "Panel::paintEvent", "CachingStore::read", "doubled",
              "twice"]),
            ("the same tree wired and forwarding passes it",
             True, True, [probe], None, [], 0, [], ["Panel::setClosedHandler", "CachingStore::name"]),
            ("a probe that is not on the list fails it",
             True, True, [], None, [], 1, ["Panel::isOpen"], []),
            ("a listed name that is no longer found fails it",
             True, True, [probe, "Panel::open is read by tests"], None, [], 1, ["`Panel::open` is listed"], []),
            ("pending findings fail it without --allow-pending",
             False, False, [probe], ["Panel::setClosedHandler wire it", "CachingStore::name forward it",
                                     "Panel::countDown remove it"], [], 1, [], []),
            ("pending findings pass it with --allow-pending",
             False, False, [probe], ["Panel::setClosedHandler wire it", "CachingStore::name forward it",
                                     "Panel::countDown remove it"], ["--allow-pending"], 0, [], []),
        ]
        for name, wired, forwarded, probes, pending, arguments, status, failing, passing in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                tree(folder, wired, forwarded, probes, pending)
                code, output = run(folder, *arguments)
                self.assertEqual(code, status, output)
                lines = [line for line in output.splitlines() if not line.startswith("pending:")]
                for key in failing:
                    self.assertTrue(any(line.startswith(key) for line in lines), f"{key} in:\n{output}")
                for key in passing:
                    self.assertFalse(any(line.startswith(key + " ") for line in lines), f"{key} in:\n{output}")
                if pending and "--allow-pending" in arguments:
                    self.assertIn(f"{len(pending)} pending", output)
                elif pending:
                    for line in pending:
                        self.assertIn("pending: " + line.split()[0], output)

    def test_tests_wrappers(self):
        relay = "connect(m_inner.get(), &Feed::arrived, this, &Feed::arrived);"
        pending = "    int pending() const override { return m_inner->pending(); }"
        # A fake that keeps another feed to hand out, and a wrapper deriving from the test's own.
        keeping = """class SteadyFeed final : public app::Feed {
public:
    int next() override { return 1; }
    std::shared_ptr<app::Feed> other;
};
class LateFeed final : public CountingFeed {
public:
    using CountingFeed::CountingFeed;
    int next() override { return held ? 0 : CountingFeed::next(); }
    bool held = false;
};"""
        cases = [
            # name, relay, pending, more classes, exit status, failing keys, keys not failing
            ("a test's wrapper that leaves a member to the base fails it",
             relay, "", "", 1, ["CountingFeed::pending"], ["CountingFeed::arrived", "CountingFeed::next"]),
            ("one that does not relay a signal of the interface fails it",
             "", pending, "", 1, ["CountingFeed::arrived"], ["CountingFeed::pending"]),
            ("one that hands on every member and signal passes it, as do a fake keeping another feed and a "
             "wrapper of the test's own wrapper",
             relay, pending, keeping, 0, [], ["SteadyFeed::pending", "LateFeed::pending", "LateFeed::arrived"]),
        ]
        probe = "Panel::isOpen whether the panel is open, read by tests"
        for name, relayed, forwarded, more, status, failing, passing in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                tree(folder, True, True, [probe])
                write(folder, "Tests/FeedTests.cpp", FEED_WRAPPER % {"relay": relayed, "pending": forwarded, "more": more})
                code, output = run(folder)
                self.assertEqual(code, status, output)
                lines = output.splitlines()
                for key in failing:
                    self.assertTrue(any(line.startswith(key + " ") for line in lines), f"{key} in:\n{output}")
                for key in passing:
                    self.assertFalse(any(line.startswith(key + " ") for line in lines), f"{key} in:\n{output}")

    def test_program_wrappers_relay_signals(self):
        probe = "Panel::isOpen whether the panel is open, read by tests"
        relay = "connect(m_inner.get(), &Feed::arrived, this, &Feed::arrived);"
        for name, relayed, status in [("a wrapper whose source relays the signal passes it", relay, 0),
                                      ("one that never relays it fails it", "", 1)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                tree(folder, True, True, [probe])
                write(folder, "Sources/Lib/SafeFeed.hpp", SAFE_FEED)
                write(folder, "Sources/Lib/SafeFeed.cpp", SAFE_FEED_SOURCE % {"relay": relayed})
                code, output = run(folder)
                self.assertEqual(code, status, output)
                self.assertEqual(any(line.startswith("SafeFeed::arrived ") for line in output.splitlines()), status == 1, output)
                self.assertFalse(any(line.startswith(("SafeFeed::next ", "SafeFeed::pending ")) for line in output.splitlines()), output)

    def test_fuzz_entries(self):
        probe = "Panel::isOpen whether the panel is open, read by tests"
        wired_but_counting = "panel.setClosedHandler([] {});"
        cases = [
            # name, fuzz target text, exit status, whether countDown is a fuzz entry
            ("a stage a fuzz target drives through its header is a fuzz entry",
             '#include "Lib/Panel.hpp"\nint LLVMFuzzerTestOneInput() { return app::Panel().countDown(1); }\n', 0, True),
            ("a fuzz target that names it without its header does not reach it",
             'int LLVMFuzzerTestOneInput() { return countDown(1); }\n', 1, False),
            ("a name only in a fuzz target's comment does not reach it",
             '#include "Lib/Panel.hpp"\n// countDown\nint LLVMFuzzerTestOneInput() { return 0; }\n', 1, False),
        ]
        for name, fuzz, status, entry in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                tree(folder, True, True, [probe])
                write(folder, "Sources/App/main.cpp", MAIN % {"wire": wired_but_counting})
                write(folder, "Tests/Fuzz/PanelFuzzer.cpp", fuzz)
                code, output = run(folder, "--all")
                self.assertEqual(code, status, output)
                self.assertEqual(any(line.startswith("fuzz: Panel::countDown ") for line in output.splitlines()), entry, output)
                self.assertEqual(any(line.startswith("Panel::countDown ") for line in output.splitlines()), not entry, output)


if __name__ == "__main__":
    unittest.main()
