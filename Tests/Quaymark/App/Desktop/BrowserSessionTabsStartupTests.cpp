// The program started on a real X11 desktop with a browser whose tab strip answers on the
// session's accessibility bus (the test notebook under Firefox ESR's window class and desktop
// entry) and whose profile holds the session file Debian's firefox-esr wrote for the same four
// pages: the tree gives the tabs' titles only, the session file their addresses, background tabs'
// among them. A dialog of the browser over its window takes the strip out of the tree while the
// browser answers. A window of no toolkit under the same class, as a browser whose accessibility is
// off, has no tree: its window and its session file alone tell its changes. The same notebook
// started off the bus and joining it later is a browser whose tree comes after the program's
// first read of its window.
#include "Quaymark/App/Desktop/PanelByHand.hpp"
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Foundation/SerialQueue.hpp"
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
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <lz4.h>
#include <unistd.h>

using namespace quaymark;

namespace browser_session_startup_test {

const QString page = QStringLiteral("http://127.0.0.1:18731/");

// A Gecko session file ("mozLz40\0", the text's size, one LZ4 block) with its text edited; empty
// where the edit finds nothing to change.
QByteArray geckoSessionEdited(const QByteArray& file, const std::function<bool(QByteArray&)>& edit)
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
QByteArray geckoSessionWithAnotherAddress(const QByteArray& file)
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
QByteArray geckoSessionWrittenLater(const QByteArray& file)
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
::testing::AssertionResult rewriteAsFirefoxDoes(const QString& file, const QByteArray& bytes)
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
            pid = session->startNotebook({"--class", "firefox-esr", "Alpha page", "Delta page", "Beta page", "Gamma page"},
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
    qint32 pid = 0;
    quaymark::testing::PrivateX11Desktop::Client client;
};

TEST_F(BrowserSessionTabsStartup, BackgroundTabsTakeTheirAddressesFromTheBrowsersSessionFile)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    // Beta and Gamma are background tabs: the tree names them only. All four tabs are listed,
    // each with the address the file gives for its title.
    const QStringList background{"Beta page=" + page + "beta.html", "Gamma page=" + page + "gamma.html"};
    const QHash<QString, QString> file{{"Alpha page", "alpha.html"}, {"Delta page", "delta.html"},
                                       {"Beta page", "beta.html"}, {"Gamma page", "gamma.html"}};
    EXPECT_TRUE(runUntil([&] {
        const QStringList listed = tabs();
        for (const QString& tab : listed)
            if (tab.section(u'=', 1) != page + file.value(tab.section(u'=', 0, 0)))
                return false;
        return listed.size() == file.size() && listed.contains(background[0]) && listed.contains(background[1]);
    })) << qPrintable(tabs().join(u'\n'));
}

// The browser's own media player on the session bus (as Firefox ESR names it) marks the row of
// the tab it plays in with the speaker: the one tab bearing its title while its address is none
// of the tabs', the tab of its address once it names one, and no row once it pauses.
TEST_F(BrowserSessionTabsStartup, TheBrowsersPlayingPlayerMarksItsTabsRow)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 4 && tabs().contains("Gamma page=" + page + "gamma.html"); }))
        << qPrintable(tabs().join(u'\n'));
    EXPECT_TRUE(speakers().isEmpty());

    QProcess player;
    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_NAME"), QStringLiteral("firefox.instance_") + QString::number(pid));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_ENTRY"), QStringLiteral("firefox-esr"));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_TITLE"), QStringLiteral("Beta page"));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_URL"), QStringLiteral("https://elsewhere.example/video"));
    player.setProcessEnvironment(environment);
    player.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), QStringList());
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto said = [&](const QByteArray& line) {
        QByteArray output;
        return quaymark::testing::processEventsUntil([&] {
            player.waitForReadyRead(50);
            output += player.readAllStandardOutput();
            return output.split('\n').contains(line);
        }, 30000);
    };
    ASSERT_TRUE(said("ready"));

    const struct {
        const char* step;
        QByteArray command;
        QStringList marked;
    } steps[] = {
        {"its title", {}, {"Beta page"}},
        {"its address", "url " + page.toUtf8() + "gamma.html", {"Gamma page"}},
        {"paused", "pause", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (!step.command.isEmpty()) {
            player.write(step.command + '\n');
            ASSERT_TRUE(said("did " + step.command));
        }
        EXPECT_TRUE(runUntil([&] { return speakers() == step.marked; })) << qPrintable(speakers().join(u'\n'));
    }
    player.closeWriteChannel();
    if (!player.waitForFinished(10000))
        player.kill();
    player.waitForFinished(10000);
}

// A sandboxed build's player names an entry no running application has (a snap's, a flatpak's):
// the player's process, a child of the browser's, routes it to the browser's tabs. The same
// entry's player in a process of no browser marks nothing.
TEST_F(BrowserSessionTabsStartup, ASandboxedBrowsersPlayerMarksItsTabsRowByItsProcess)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 4; })) << qPrintable(drawnRows().join(u'\n'));
    ASSERT_TRUE(speakers().isEmpty());

    const struct {
        const char* build;
        QString entry;
    } builds[] = {
        {"snap", QStringLiteral("firefox_firefox")},
        {"flatpak", QStringLiteral("org.mozilla.firefox")},
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(build.build);
        // Another process's player of the same entry, playing a page of another tab's title.
        QProcess outsider;
        QProcessEnvironment environment = session->environment();
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_NAME"), QStringLiteral("firefox.instance_1"));
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_ENTRY"), build.entry);
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_TITLE"), QStringLiteral("Beta page"));
        outsider.setProcessEnvironment(environment);
        outsider.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), QStringList());
        ASSERT_TRUE(outsider.waitForStarted(10000));
        QByteArray said;
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
            outsider.waitForReadyRead(50);
            said += outsider.readAllStandardOutput();
            return said.split('\n').contains("ready");
        }, 30000));

        // The browser's own child plays Gamma.
        session->send("child '" QUAYMARK_MPRIS_TEST_PLAYER "' QUAYMARK_TEST_PLAYER_NAME=firefox.instance_2 QUAYMARK_TEST_PLAYER_ENTRY="
                      + build.entry.toUtf8() + " 'QUAYMARK_TEST_PLAYER_TITLE=Gamma page'");
        EXPECT_TRUE(runUntil([&] { return speakers() == QStringList{"Gamma page"}; })) << qPrintable(speakers().join(u'\n'));
        runFor(std::chrono::seconds(2));
        EXPECT_EQ(speakers(), QStringList{"Gamma page"});

        session->send("endchild");
        outsider.closeWriteChannel();
        if (!outsider.waitForFinished(10000))
            outsider.kill();
        outsider.waitForFinished(10000);
        EXPECT_TRUE(runUntil([&] { return speakers().isEmpty(); })) << qPrintable(speakers().join(u'\n'));
    }
}

// The browser answers while its dialog is up: its rows stay, drawn live with a word about the
// dialog and never as not answering, nothing is recorded closed, and the strip's return is read.
TEST_F(BrowserSessionTabsStartup, AWindowBehindItsDialogIsNotTakenForABrowserThatDoesNotAnswer)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    // The user keeps the panel in view, the pointer resting on it.
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    const QStringList titles{"Alpha page", "Delta page", "Beta page", "Gamma page"};
    const auto shownTitles = [&] {
        QStringList shown;
        for (const BrowserTabRow* row : rows())
            shown << row->drawn().title;
        return shown;
    };
    ASSERT_TRUE(runUntil([&] { return shownTitles() == titles; })) << qPrintable(drawnRows().join(u'\n'));
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    const QString bundle = browser()->bundleIdentifier.value_or(QString());
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(bundle); })) << bundle.toStdString();

    // Every row drawn live, each with (or each without) the word about the dialog.
    const auto rowsDrawnLive = [&](bool namingTheDialog) {
        const QStringList drawn = drawnRows();
        return drawn.size() == titles.size() && std::all_of(drawn.cbegin(), drawn.cend(), [&](const QString& row) {
            return row.contains(QStringLiteral("|live|")) && row.contains(QStringLiteral("dialog")) == namingTheDialog;
        });
    };
    const struct {
        const char* command;
        const char* done;
        bool behind;
    } steps[] = {{"dialog", "dialog up", true}, {"undialog", "dialog down", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        session->send(step.command);
        ASSERT_TRUE(session->waitForLine(step.done));
        ASSERT_TRUE(runUntil([&] { return held(step.behind); })) << "no read saw the strip go or come while the browser answered";
        ASSERT_TRUE(runUntil([&] { return rowsDrawnLive(step.behind); })) << qPrintable(drawnRows().join(u'\n'));
        for (const QString& row : drawnRows())
            EXPECT_FALSE(row.contains(QStringLiteral("not answering"))) << row.toStdString();
        EXPECT_EQ(shownTitles(), titles);
    }
    EXPECT_TRUE(closed->entries().isEmpty()) << "a tab behind the dialog was recorded as closed";
}

TEST_F(BrowserSessionTabsStartup, ShownTabsFollowTheTreesEventsWithNoTickAndNoReadWhileNothingChanges)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    PanelController& panel = delegate->mainPanel()->panel();

    // Past the 75 s look at the browser's signs of life: it answers as before, so nothing is read.
    const auto loop = state->refreshLoopValues();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    const int looks = state->genericTabInventoryValues().browserSignsOfLifeLooks;
    runFor(80s);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the tabs were read with nothing changed";
    EXPECT_GT(state->genericTabInventoryValues().browserSignsOfLifeLooks, looks) << "nothing looked whether the browser still answers";

    // The browser writes its session file again: that write alone brings a read, the program's
    // clock standing still.
    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"), file));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        return state->genericTabInventoryValues().accessibilityReadsStarted > reads;
    }, 30000)) << "the session file's write brought no read";
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return !state->isRefreshingAccessibilityTabs(); }, 30000));
    // The copy may be seen in more than one write.
    waitUntilReadsRest();

    // The browser rewrites its session at rest with the same tabs: no tree is walked for that;
    // a write that changes a tab's address brings a read.
    QFile fixture(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray same = fixture.readAll();
    const QByteArray changed = geckoSessionWithAnotherAddress(same);
    ASSERT_FALSE(changed.isEmpty());
    const QByteArray later = geckoSessionWrittenLater(same);
    ASSERT_FALSE(later.isEmpty());
    const auto* sessionFiles = dynamic_cast<const BrowserSessionFiles*>(state->accessibilityTabsService()->sessionTabs().get());
    ASSERT_NE(sessionFiles, nullptr);
    // Written in place, or renamed in as the browser does. Only a write that changes more than
    // the times in the file decodes its text.
    const struct {
        const char* write;
        QByteArray bytes;
        bool read;
        bool renamedIn;
    } writes[] = {
        {"the same tabs again", same, false, false},
        {"the same tabs renamed in, the old file kept as a backup", same, false, true},
        {"the same tabs once more", same, false, false},
        {"the same tabs at a later time", later, false, false},
        {"a tab's address changed", changed, true, false},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.write);
        const auto values = state->genericTabInventoryValues();
        const int decodes = sessionFiles->decodeCount();
        if (write.renamedIn) {
            ASSERT_TRUE(rewriteAsFirefoxDoes(file, write.bytes));
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(write.bytes), write.bytes.size());
            out.close();
        }
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            const auto now = state->genericTabInventoryValues();
            return write.read ? now.accessibilityReadsStarted > values.accessibilityReadsStarted
                              : now.sessionWritesWithoutChange > values.sessionWritesWithoutChange;
        }, 30000)) << "the write was not told apart";
        if (!write.read) {
            EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
                << "a rewrite of the same tabs walked the tree";
        }
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return !state->isRefreshingAccessibilityTabs(); }, 30000));
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(1));
        EXPECT_EQ(sessionFiles->decodeCount() > decodes, write.read) << "decodes " << decodes << " to " << sessionFiles->decodeCount();
    }

    // A tab added: the tree's event brings it, the program's clock standing still (no tick can
    // run).
    const auto announced = state->genericTabInventoryValues().browserTabAnnouncements;
    EXPECT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().browserTabAnnouncements, announced);
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "a tick read the added tab";
}

// The browser rewrites its session as Firefox does, at rest and with a tab's address changed: each
// rewrite reaches the program once, whatever events its steps make (the copy written, the file
// renamed away and the copy renamed over it), and the changed address shows.
TEST_F(BrowserSessionTabsStartup, ASessionRenamedInIsHeardOnceAndItsChangeShows)
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    QFile fixture(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray same = fixture.readAll();
    const QByteArray later = geckoSessionWrittenLater(same);
    const QByteArray changed = geckoSessionWithAnotherAddress(same);
    ASSERT_FALSE(later.isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    const auto changedShows = [&] { return tabs().join(u'\n').contains(QStringLiteral("=https://another.test/")); };
    ASSERT_FALSE(changedShows()) << qPrintable(tabs().join(u'\n'));

    // The first rewrite heard is the first decode of the file: it reads the tabs.
    const int heard = state->genericTabInventoryValues().sessionWritesHeard;
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    ASSERT_TRUE(rewriteAsFirefoxDoes(file, same));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        return state->genericTabInventoryValues().accessibilityReadsStarted > reads;
    }, 30000)) << "the first rewrite brought no read";
    waitUntilReadsRest();

    const struct {
        const char* write;
        QByteArray bytes;
    } rests[] = {{"the same tabs", same}, {"the same tabs at a later time", later}, {"the same tabs again", same}};
    for (const auto& rest : rests) {
        SCOPED_TRACE(rest.write);
        const auto values = state->genericTabInventoryValues();
        ASSERT_TRUE(rewriteAsFirefoxDoes(file, rest.bytes));
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            return state->genericTabInventoryValues().sessionWritesWithoutChange > values.sessionWritesWithoutChange;
        }, 30000)) << "the rewrite was not heard";
        EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
            << "a rewrite of the same tabs walked the tree";
    }

    ASSERT_TRUE(rewriteAsFirefoxDoes(file, changed));
    EXPECT_TRUE(quaymark::testing::processEventsUntil(changedShows, 30000)) << qPrintable(tabs().join(u'\n'));
    waitUntilReadsRest();
    EXPECT_TRUE(changedShows()) << qPrintable(tabs().join(u'\n'));
    EXPECT_EQ(state->genericTabInventoryValues().sessionWritesHeard - heard, int(std::size(rests)) + 2)
        << "the rewrites were not heard once each";
}

// A tab's new name that changes only the state a browser adds to it (Chromium's memory use, which
// it updates at rest) reads nothing, the tick resting; one that changes its title reads the tabs.
// Where the backend tells no element's identity, every new name reads the tabs: it names no tab.
void BrowserSessionTabsStartup::newNamesReadTheTabsOnlyWhereTheShownTitleChanges()
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    const auto loop = state->refreshLoopValues();
    const auto shownTitle = [&]() -> QString {
        const auto shown = rows();
        return shown.size() == 4 ? shown[1]->drawn().title : QString();
    };
    ASSERT_EQ(shownTitle(), QStringLiteral("Delta page"));
    const auto idle = [&] { return !state->isRefreshingAccessibilityTabs(); };

    // The notebook hears of the listener on its own time: its tab's state is renamed until the
    // change is heard, either way.
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    int sent = 0;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        const auto values = state->genericTabInventoryValues();
        if (values.tabRenamesWithoutChange > 0 || values.accessibilityReadsStarted > reads)
            return true;
        session->send(QByteArray("rename 1 Delta page - Memory usage - 2") + QByteArray::number(sent++ % 2) + " MB");
        QThread::msleep(200);
        return false;
    }, 60000)) << "no change of the tab's name was heard";
    ASSERT_TRUE(quaymark::testing::processEventsUntil(idle, 30000));
    if (identifiesElements()) {
        EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the browser's state in a name read the tabs";
    }

    const struct {
        const char* name;
        bool read;
        const char* shown;
    } renames[] = {
        {"Delta page - Memory usage - 23.1 MB", false, "Delta page"},
        {"Renamed page", true, "Renamed page"},
        {"Renamed page - Memory usage - 30.4 MB", false, "Renamed page"},
        {"Renamed page - Memory usage - 30.9 MB", false, "Renamed page"},
        // The first tab's title, on the second tab.
        {"Alpha page", true, "Alpha page"},
        {"Delta page", true, "Delta page"},
    };
    for (const auto& rename : renames) {
        SCOPED_TRACE(rename.name);
        const bool read = rename.read || !identifiesElements();
        const auto values = state->genericTabInventoryValues();
        session->send(QByteArray("rename 1 ") + rename.name);
        ASSERT_TRUE(session->waitForLine(QByteArray("renamed ") + rename.name));
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            const auto now = state->genericTabInventoryValues();
            return read ? now.accessibilityReadsStarted > values.accessibilityReadsStarted
                        : now.tabRenamesWithoutChange > values.tabRenamesWithoutChange;
        }, 30000)) << "the new name was not told apart";
        ASSERT_TRUE(quaymark::testing::processEventsUntil(idle, 30000));
        if (!read) {
            EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
                << "the browser's state in a name read the tabs";
        }
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return shownTitle() == QLatin1String(rename.shown); }, 30000))
            << qPrintable(drawnRows().join(u'\n'));
    }
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "a tick ran for a tab's new name";
}

TEST_F(BrowserSessionTabsStartup, ATabsNewNameReadsTheTabsOnlyWhereItsShownTitleChanges)
{
    newNamesReadTheTabsOnlyWhereTheShownTitleChanges();
}

class BrowserUnnamedElementsSessionStartup : public BrowserSessionTabsStartup {
protected:
    bool identifiesElements() const override { return false; }
};

TEST_F(BrowserUnnamedElementsSessionStartup, ATabsNewNameReadsTheTabs)
{
    newNamesReadTheTabsOnlyWhereTheShownTitleChanges();
}

// A browser at rest with many tabs tells of pages that are busy and done again, none of which
// changes a tab: those never reach the program, nor read anything; a tab added after them does.
TEST_F(BrowserSessionTabsStartup, EventsThatChangeNoTabNeverReachTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_NE(atspi, nullptr);
    const quint64 heard = atspi->eventsHeard();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    constexpr int busyMarks = 40; // two events each
    session->send("busy " + QByteArray::number(busyMarks));
    // A tab added after them, from the same application, comes after them on the bus.
    ASSERT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_LT(atspi->eventsHeard() - heard, quint64(busyMarks)) << "the busy marks reached the program";
    EXPECT_GT(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the added tab brought no read";
}

// A dialog opened while the browser is followed and the tick rests: the dialog's window or the
// tree's event brings a read that finds the strip gone; behind its dialog the window is read by
// the tick, as a browser's dialog may close with no sign; the closing brings a read that finds the
// strip, and the tick rests again.
TEST_F(BrowserSessionTabsStartup, ADialogOpenedWhileFollowedKeepsTheTickReadingUntilItCloses)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_TRUE(held(false));

    session->send("dialog");
    ASSERT_TRUE(session->waitForLine("dialog up"));
    // The program's clock standing still: no tick can bring this read.
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return held(true); }, 30000))
        << "the dialog's opening brought no read: " << qPrintable(tabs().join(u'\n'));
    ASSERT_TRUE(runUntil([&] { return held(true); }));

    // Behind its dialog, with nothing else changing, the tick runs on and reads the window again
    // (each span ends once the read under way has ended), long after the dialog's opening.
    runFor(10s);
    const int ticks = state->refreshLoopValues().ticksRun;
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    for (int span = 0; span < 4; ++span)
        runFor(5s);
    EXPECT_GE(state->refreshLoopValues().ticksRun, ticks + 10) << "the tick rests while the window is behind its dialog";
    EXPECT_GE(state->genericTabInventoryValues().accessibilityReadsStarted, reads + 2)
        << "the window behind its dialog is not read again";
    EXPECT_TRUE(held(true));

    session->send("undialog");
    ASSERT_TRUE(session->waitForLine("dialog down"));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return held(false); }, 30000))
        << "the dialog's closing brought no read: " << qPrintable(tabs().join(u'\n'));
    ASSERT_TRUE(runUntil([&] { return held(false); })) << "no read saw the strip come back";
    EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }))
        << "the tick does not rest again once the dialog is gone";
}

class BrowserWithoutTreeSessionStartup : public BrowserSessionTabsStartup {
protected:
    Tree tree() const override { return Tree::none; }
};

// Nothing to walk: once read at its start the browser rests, shown, past the look at its signs of
// life; its window's new title and its session file's write each bring a read at once, the
// program's clock standing still, and the tick rests again.
TEST_F(BrowserWithoutTreeSessionStartup, ItRestsAndIsReadOnWhatItsWindowAndSessionFileTell)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    const auto treeFree = [&] {
        const auto& values = state->genericTabInventoryValues();
        QStringList seen;
        for (auto it = values.treeFreeReadsByWindowID.cbegin(); it != values.treeFreeReadsByWindowID.cend(); ++it)
            seen << QString::number(it.key()) + u'=' + QString::number(it.value());
        return "reads " + std::to_string(values.accessibilityReadsStarted) + ", windows without a tree [" + seen.join(u' ').toStdString()
               + "], the browser's windows " + std::to_string(browser() ? browser()->windows.size() : 0) + ", tabs [" + tabs().join(u' ').toStdString() + "]";
    };
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }))
        << "the shown tick never rests with a browser whose accessibility is off: " << treeFree();
    waitUntilReadsRest();
    const auto loop = state->refreshLoopValues();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    runFor(80s);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the browser was read with nothing changed";

    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the window's title",
         [&] {
             ASSERT_TRUE(desktop->retitle(client.window, "Renamed page"));
         }},
        {"the session file's write",
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"), file));
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        const int before = state->genericTabInventoryValues().accessibilityReadsStarted;
        ASSERT_NO_FATAL_FAILURE(change.make());
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            return state->genericTabInventoryValues().accessibilityReadsStarted > before;
        }, 30000)) << "no read came of it";
        EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; })) << "the tick does not rest again";
    }
    EXPECT_TRUE(runUntil([&] {
        const auto app = browser();
        return app && std::any_of(app->windows.cbegin(), app->windows.cend(),
                                  [](const WindowInfo& window) { return window.title == QStringLiteral("Renamed page"); });
    })) << "the window's new title is not listed";
}

class BrowserTreeJoiningLateSessionStartup : public BrowserSessionTabsStartup {
protected:
    Tree tree() const override { return Tree::joinsLater; }
};

// The browser's window is read before its tree is on the bus (a session restoring the browser as
// the panel starts): with nothing to walk the tick rests, no tab listed. The tree's coming brings
// a read at once, the program's clock standing still, and every tab is listed with the address
// the session file gives it; then the tick rests again, nothing read while nothing changes, and
// the tree's own events bring a tab added.
TEST_F(BrowserTreeJoiningLateSessionStartup, ItsTreeComingBringsItsTabsWithNoTick)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_TRUE(tabs().isEmpty()) << qPrintable(tabs().join(u'\n'));

    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    session->send("join");
    ASSERT_TRUE(session->waitForLine("joined"));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return tabs().size() == 4; }, 30000))
        << "the tree's coming brought no read: " << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().accessibilityReadsStarted, reads);
    const QStringList listed{"Alpha page=" + page + "alpha.html", "Delta page=" + page + "delta.html",
                             "Beta page=" + page + "beta.html", "Gamma page=" + page + "gamma.html"};
    EXPECT_TRUE(runUntil([&] { return tabs() == listed; })) << qPrintable(tabs().join(u'\n'));

    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests()) << "the shown tick does not rest again once the tree came";
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }));
    const auto loop = state->refreshLoopValues();
    const int rested = state->genericTabInventoryValues().accessibilityReadsStarted;
    runAtRest();
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, rested) << "the tabs were read with nothing changed";

    const auto announced = state->genericTabInventoryValues().browserTabAnnouncements;
    EXPECT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().browserTabAnnouncements, announced) << "the tree's event did not bring the added tab";
}

} // namespace browser_session_startup_test
