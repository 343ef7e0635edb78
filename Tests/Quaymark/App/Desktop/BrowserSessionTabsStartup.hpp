#pragma once
// The program started on a real X11 desktop with a browser whose tab strip answers on the
// session's accessibility bus (the test notebook under Firefox ESR's window class and desktop
// entry) and whose profile holds the session file Debian's firefox-esr wrote for the same four
// pages: the tree gives the tabs' titles only, the session file their addresses, background tabs'
// among them. A dialog of the browser over its window takes the strip out of the tree while the
// browser answers. A window of no toolkit under the same class, as a browser whose accessibility is
// off, has no tree: its window and its session file alone tell its changes. The same notebook
// started off the bus and joining it later is a browser whose tree comes after the program's
// first read of its window. A page's content under each tab makes the tree as large as a
// browser's.
#include "Quaymark/App/Desktop/PanelByHand.hpp"
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Sessions/BrowserSessionFiles.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "AtspiStartupRequest.hpp"
#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/X11Hand.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <X11/keysym.h>
#include <lz4.h>
#include <unistd.h>

using namespace quaymark;

namespace browser_session_startup_test {

const QString page = QStringLiteral("http://127.0.0.1:18731/");

// A Gecko session file ("mozLz40\0", the text's size, one LZ4 block) with its text edited; empty
// where the edit finds nothing to change.
inline QByteArray geckoSessionEdited(const QByteArray& file, const std::function<bool(QByteArray&)>& edit)
{
    if (file.size() < 12)
        return {};
    const quint32 size = quint8(file[8]) | quint32(quint8(file[9])) << 8 | quint32(quint8(file[10])) << 16 | quint32(quint8(file[11])) << 24;
    QByteArray text(qsizetype(size), '\0');
    if (LZ4_decompress_safe(file.constData() + 12, text.data(), int(file.size() - 12), int(text.size())) != int(size))
        return {};
    if (!edit(text))
        return {};
    QByteArray block(LZ4_compressBound(int(text.size())), '\0');
    const int written = LZ4_compress_default(text.constData(), block.data(), int(text.size()), int(block.size()));
    if (written <= 0)
        return {};
    QByteArray header("mozLz40\0", 8);
    for (int shift = 0; shift < 32; shift += 8)
        header.append(char((quint32(text.size()) >> shift) & 0xff));
    return header + block.left(written);
}

// The file with another first address.
inline QByteArray geckoSessionWithAnotherAddress(const QByteArray& file)
{
    return geckoSessionEdited(file, [](QByteArray& text) {
        const QByteArray key = "\"url\":\"";
        const qsizetype at = text.indexOf(key);
        if (at >= 0)
            text.insert(at + key.size(), "https://another.test/");
        return at >= 0;
    });
}

// The file as a later write at rest leaves it: each time it stamps (the write's, each tab's last
// access) a minute later, of one digit more.
inline QByteArray geckoSessionWrittenLater(const QByteArray& file)
{
    return geckoSessionEdited(file, [](QByteArray& text) {
        int stamped = 0;
        for (const QByteArray& key : {QByteArray("\"lastUpdate\":"), QByteArray("\"lastAccessed\":")})
            for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + key.size())) {
                text.insert(at + key.size(), '6');
                ++stamped;
            }
        return stamped > 1;
    });
}

// The session file rewritten as Firefox does: the new copy written beside it, the file renamed to
// its backup, the copy renamed over it; a pause between the steps, as the browser's come apart.
inline ::testing::AssertionResult rewriteAsFirefoxDoes(const QString& file, const QByteArray& bytes)
{
    const QString copy = file + QStringLiteral(".tmp");
    const QString backup = QFileInfo(file).dir().filePath(QStringLiteral("recovery.baklz4"));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return ::testing::AssertionFailure() << "the copy was not written";
    out.close();
    QThread::msleep(100);
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()) != 0)
        return ::testing::AssertionFailure() << "the file was not renamed to its backup";
    QThread::msleep(100);
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) != 0)
        return ::testing::AssertionFailure() << "the copy was not renamed over the file";
    return ::testing::AssertionSuccess();
}

// A backend that tells every element's identity as an empty one.
class UnnamedElementsAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override
    {
        return inner().elementIdentity(element) ? std::optional(QString()) : std::nullopt;
    }
};

// A backend that counts the element children the program asks for, from any thread.
class ChildrenCountingAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                       const QString& attribute) const override
    {
        if (attribute == quaymark::platform::ax::kChildren)
            m_childrenReads.fetch_add(1);
        return ForwardingAccessibility::copyAttribute(element, attribute);
    }
    quint64 childrenReads() const { return m_childrenReads.load(); }

private:
    mutable std::atomic<quint64> m_childrenReads{0};
};

class BrowserSessionTabsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (!desktop)
            GTEST_SKIP() << "needs its own X11 desktop (runs as ChromiumAsNormalUser)";
        ASSERT_TRUE(home.isValid());
        homeVariable.emplace("HOME", QFile::encodeName(home.path()));
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        QFile entry(applications.filePath(QStringLiteral("firefox-esr.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr %u\nStartupWMClass=firefox-esr\n");
        entry.close();

        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(desktop->display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        // The strip as the file has it, the first tab selected (the file says the second).
        if (tree() != Tree::none) {
            pid = session->startNotebook(QStringList{"--class", "firefox-esr"} + notebookOptions()
                                             + QStringList{"Alpha page", "Delta page", "Beta page", "Gamma page"},
                                         tree() == Tree::onTheBus);
            ASSERT_NE(pid, 0) << "the GTK notebook did not start (python3-gi, gir1.2-gtk-3.0)";
        } else {
            // A window of no toolkit: nothing of it is on the bus.
            client = desktop->startClient({"--instance", "firefox-esr", "--class", "firefox-esr", "--title", "Alpha page"});
            ASSERT_NE(client.window, 0u) << "the test client's window did not come";
            pid = client.pid();
        }

        // The profile the browser holds: its lock names the process.
        const QDir firefox(home.filePath(QStringLiteral(".mozilla/firefox")));
        ASSERT_TRUE(QDir().mkpath(firefox.filePath(QStringLiteral("q1.default-esr/sessionstore-backups"))));
        QFile profiles(firefox.filePath(QStringLiteral("profiles.ini")));
        ASSERT_TRUE(profiles.open(QIODevice::WriteOnly));
        profiles.write("[Profile0]\nName=default-esr\nIsRelative=1\nPath=q1.default-esr\nDefault=1\n");
        profiles.close();
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"),
                                firefox.filePath(QStringLiteral("q1.default-esr/sessionstore-backups/recovery.jsonlz4"))));
        const QByteArray lock = "127.0.1.1:+" + QByteArray::number(pid);
        ASSERT_EQ(::symlink(lock.constData(), QFile::encodeName(firefox.filePath(QStringLiteral("q1.default-esr/lock"))).constData()), 0);

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(desktop->display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        platform = loaded->platform;
        atspi = loaded->atspi;
        if (!identifiesElements())
            platform.accessibility = std::make_shared<UnnamedElementsAccessibility>(platform.accessibility);
        counting = std::make_shared<ChildrenCountingAccessibility>(platform.accessibility);
        platform.accessibility = counting;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        hand = std::make_unique<quaymark::testing::X11Hand>(desktop->display());
        ASSERT_TRUE(hand->isConnected());
    }
    // The browser's tree: on the bus from its start, joining it once asked ("join"), or none at all.
    enum class Tree { onTheBus, joinsLater, none };
    virtual Tree tree() const { return Tree::onTheBus; }
    virtual QStringList notebookOptions() const { return {}; }
    virtual bool identifiesElements() const { return true; }
    // The run's desktop outlives the case, and a client it started lives as long as the desktop:
    // the case's client ends with the case, and the next case starts once the window manager no
    // longer lists its window (a window left under the same class and title would be taken for the
    // next case's browser). The notebook ends with its session.
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        if (client.process) {
            const qint64 clientPid = client.pid();
            client.process->kill();
            EXPECT_TRUE(client.process->waitForFinished(10000)) << "the test client did not end";
            if (hand) {
                EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
                    const auto listed = hand->server().listedWindows();
                    return std::none_of(listed.cbegin(), listed.cend(), [&](const auto& window) { return window.pid == clientPid; });
                }, 30000)) << "the test client's window is still listed once it ended";
            }
        }
    }
    // The panel brought out at the screen's edge unless it shows, the pointer resting on it.
    ::testing::AssertionResult revealPanel()
    {
        return quaymark::testing::revealPanelByHand(
            *hand, delegate->mainPanel()->panel(),
            [this] {
                scheduler.advance(std::chrono::milliseconds(20));
                QCoreApplication::processEvents();
            },
            [this](const std::function<bool()>& done) { return runUntil(done); });
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(250));
            return condition();
        }, 90000);
    }
    std::optional<RunningAppInfo> browser() const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.pid == pid && !candidate.windows.isEmpty())
                return candidate;
        return std::nullopt;
    }
    // The program's clock moves on by the span, nothing else asked of it.
    void runFor(std::chrono::milliseconds span)
    {
        for (auto left = span; left > std::chrono::milliseconds(0); left -= std::chrono::milliseconds(250)) {
            scheduler.advance(std::chrono::milliseconds(250));
            QCoreApplication::processEvents();
        }
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    // The program's clock on by 80 s with the tick at rest, to a second before the rest's own due
    // tick (the ten-minute workspace scan, the panel's keep-warm) where that comes sooner. That
    // tick falls whole seconds after the tick that began the rest, which may lie minutes back: the
    // waits before ran the clock on while the tick rested.
    void runAtRest()
    {
        using namespace std::chrono_literals;
        const auto loop = state->refreshLoopValues();
        EXPECT_NE(loop.restsUntilTick, 0) << "the tick does not rest";
        const Duration due = loop.lastTickAt + std::chrono::seconds(loop.restsUntilTick - loop.refreshTick);
        runFor(std::min<Duration>(80s, due - scheduler.clock().monotonic() - 1s));
    }
    // Each tab as "title=address" ("title=" without one).
    QStringList tabs() const
    {
        QStringList listed;
        const auto app = browser();
        if (!app)
            return listed;
        for (const WindowInfo& window : app->windows)
            if (const auto read = state->genericTabs(window))
                for (const GenericTabInfo& tab : read->allTabs())
                    listed << tab.title + u'=' + tab.url.value_or(QString());
        return listed;
    }
    // A tab added through the notebook, until the program lists one: the application hears of
    // the listener on its own time, so tabs are added again (at most ten) until one is listed.
    bool addATabUntilListed()
    {
        int added = 0;
        return quaymark::testing::processEventsUntil([&] {
            for (const QString& tab : tabs())
                if (tab.startsWith(QStringLiteral("Added=")))
                    return true;
            if (added < 10) {
                session->send("add");
                ++added;
            }
            QThread::msleep(200);
            return false;
        }, 60000);
    }

    // The tab rows the panel shows for the browser.
    QList<BrowserTabRow*> rows() const
    {
        QList<BrowserTabRow*> found;
        const auto app = browser();
        PanelView* panel = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* view = top->findChild<PanelView*>())
                panel = view;
        if (!app || !panel || !panel->verticalListView())
            return found;
        RunningAppListRow* row = panel->verticalListView()->verticalList()->row(app->id);
        if (!row)
            return found;
        for (QWidget* widget : row->genericTabRows())
            if (auto* tabRow = qobject_cast<BrowserTabRow*>(widget); tabRow && tabRow->isVisibleTo(row))
                found << tabRow;
        return found;
    }
    // The titles of the rows drawn with the speaker.
    QStringList speakers() const
    {
        QStringList marked;
        for (const BrowserTabRow* row : rows())
            if (row->drawn().trailing.contains(BrowserTabTrailingItem::audio))
                marked << row->drawn().title;
        return marked;
    }
    // Each shown row as "title|stale|tip".
    QStringList drawnRows() const
    {
        QStringList drawn;
        for (const BrowserTabRow* row : rows())
            drawn << row->drawn().title + (row->drawn().isStale ? QStringLiteral("|stale|") : QStringLiteral("|live|"))
                         + row->drawn().tooltip.value_or(QString());
        return drawn;
    }

    // A window of the browser holds every tab, behind its dialog or not, and answers.
    bool held(bool behindDialog) const
    {
        const auto app = browser();
        return app && std::any_of(app->windows.cbegin(), app->windows.cend(), [&](const WindowInfo& window) {
            const auto tabs = state->genericTabs(window);
            return tabs && tabs->isBehindDialog == behindDialog && !tabs->isStale && tabs->allTabs().size() == 4;
        });
    }
    // The panel shown with the tick at rest, the reads the start-up began ended; where the tree
    // is on the bus from the start, the four tabs listed first.
    void showUntilTheTickRests()
    {
        using namespace std::chrono_literals;
        ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
        ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
        if (tree() == Tree::onTheBus) {
            ASSERT_TRUE(runUntil([&] { return tabs().size() == 4; }))
                << qPrintable(tabs().join(u'\n')) << (delegate->mainPanel()->panel().isShown() ? " (shown)" : " (the panel went)");
        }
        // Shown with the browser running, the tick rests: the browser tells its changes.
        ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }))
            << "the shown tick never rests with the browser open";
        waitUntilReadsRest();
    }
    // Until a round of 3 s of the program's clock and half a second of the wall's starts no read
    // and ends with none running: on a busy machine the tree's events and a session write's
    // decode come late.
    void waitUntilReadsRest()
    {
        using namespace std::chrono_literals;
        for (int round = 0, last = -1; round < 20 && state->genericTabInventoryValues().accessibilityReadsStarted != last; ++round) {
            last = state->genericTabInventoryValues().accessibilityReadsStarted;
            runFor(3s);
            QElapsedTimer wall;
            wall.start();
            quaymark::testing::processEventsUntil([&] { return wall.elapsed() >= 500 && !state->isRefreshingAccessibilityTabs(); }, 30000);
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(1));
            QCoreApplication::processEvents();
        }
    }

    void newNamesReadTheTabsOnlyWhereTheShownTitleChanges();

    // The run's own desktop, where the program's windows and the notebook show.
    quaymark::testing::PrivateX11Desktop* const desktop = quaymark::testing::programDesktop();
    std::unique_ptr<quaymark::testing::X11Hand> hand;
    QTemporaryDir home;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> homeVariable;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    AppState* state = nullptr;
    std::shared_ptr<platform::AtspiAccessibility> atspi;
    std::shared_ptr<ChildrenCountingAccessibility> counting;
    qint32 pid = 0;
    quaymark::testing::PrivateX11Desktop::Client client;
};

} // namespace browser_session_startup_test
