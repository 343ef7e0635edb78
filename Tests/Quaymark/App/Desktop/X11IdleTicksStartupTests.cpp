#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"

#include "App/BackgroundReads.hpp"
#include "App/NowPlaying/NowPlayingPlayers.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Stores/RefreshTickSchedule.hpp"
#include "Support/PrivateBus.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Views/Apps/MenuBarBadgeService.hpp"

// The started program on the real X11 desktop with its panel hidden: the one-second ticks that
// find the same frontmost program and the same processes compare nothing again, and a program
// that starts is still found. With the panel shown and no Chrome running, the ticks leave Chrome's
// empty tab state alone, ask no VPN client (this desktop has none to ask) and read the now-playing
// state without asking any browser's tabs. Hidden, or shown with nothing to read, with nothing due,
// the tick rests between the ticks that have work, and the menu-bar item reads no badges (this
// desktop keeps none).

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class X11IdleTicksStartup : public X11DesktopStartup {
protected:
    // Whether the tick comes to rest until the auto-quit scan (what the start-up left may still
    // wake it on a busy machine first).
    bool restsUntilTheAutoQuitScan()
    {
        return runUntil([&] {
            const qint64 until = state->refreshLoopValues().restsUntilTick;
            return until > 0 && until % RefreshTickSchedule::autoQuitWorkspaceScanInterval == 0;
        });
    }

    // Whether twelve ticks in a row compare the process list no more (a few tries: work the
    // start-up left may still land).
    bool ticksCompareNothing()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const quint64 before = state->runningAppProcessListComparisons();
            runFor(12s);
            if (state->runningAppProcessListComparisons() == before)
                return true;
        }
        return false;
    }
};

TEST_F(X11IdleTicksStartup, HiddenTicksCompareTheProcessListOnlyAfterAProgramStarts)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    // The tab previews' background look runs on every hidden tick and reads the frontmost program.
    ASSERT_TRUE(state->isTabPreviewFeatureOn());
    ASSERT_TRUE(platform.workspace->activate(painter.pid()));
    ASSERT_TRUE(runUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->pid == painter.pid();
    }));
    PanelController& panel = delegate->mainPanel()->panel();
    if (panel.isShown())
        panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));

    // A frontmost program that is no browser, found again on every tick: compared once, then not.
    const quint64 first = state->runningAppProcessListComparisons();
    runFor(3s);
    EXPECT_GT(state->runningAppProcessListComparisons(), first) << "the hidden ticks never looked at the process list";
    EXPECT_TRUE(ticksCompareNothing());

    // Another program starts: it is listed, and the ticks compare the new list before resting again.
    const quint64 before = state->runningAppProcessListComparisons();
    const auto late = x11.startClient({"--class", "LateMain", "--instance", "late", "--title", "Late"});
    ASSERT_NE(late.window, 0u);
    ASSERT_TRUE(runUntil([&] { return app(late.pid()).has_value(); })) << listed().toStdString();
    // The listing and the tick that compares come by separate events; on a busy machine either
    // may be first.
    EXPECT_TRUE(runUntil([&] { return state->runningAppProcessListComparisons() > before; }))
        << "no tick compared the process list after a program started";
    EXPECT_TRUE(ticksCompareNothing());
    EXPECT_TRUE(app(late.pid()).has_value());
    EXPECT_EQ(state->runningApps().size(), 3);
}

TEST_F(X11IdleTicksStartup, HiddenTicksRestBetweenDueTicksAndAProgramStartedMeanwhileIsListed)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_TRUE(platform.workspace->activate(painter.pid()));
    ASSERT_TRUE(runUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->pid == painter.pid();
    }));
    PanelController& panel = delegate->mainPanel()->panel();
    if (panel.isShown())
        panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick > 0; })) << "the hidden tick never rested";

    // A minute of the clock: the count goes on by the seconds, but only the due ticks run.
    const auto loop = state->refreshLoopValues();
    runFor(60s);
    const qint64 counted = state->refreshLoopValues().refreshTick - loop.refreshTick;
    const qint64 ran = state->refreshLoopValues().ticksRun - loop.ticksRun;
    EXPECT_GE(counted, 59);
    EXPECT_LE(counted, 61);
    EXPECT_GE(ran, 2) << "the slow checks every 30 ticks did not run";
    EXPECT_LE(ran, 8) << "the hidden tick ran " << ran << " times in 60 s";

    // A program that starts while the tick rests is still listed.
    const auto late = x11.startClient({"--class", "LateMain", "--instance", "late", "--title", "Late"});
    ASSERT_NE(late.window, 0u);
    ASSERT_TRUE(runUntil([&] { return app(late.pid()).has_value(); })) << listed().toStdString();
    EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick > 0; })) << "no rest after the start";
}

TEST_F(X11IdleTicksStartup, ShownTicksWithoutChromeLeaveItsEmptyTabStateAlone)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(panel.isShown());
    // A tick that rests (nothing here has tabs) is woken, as a program starting wakes it.
    const int requests = state->chromeTabValues().refreshRequests;
    state->wakeRefreshTick();
    runFor(5s);
    EXPECT_GT(state->chromeTabValues().refreshRequests, requests) << "the shown ticks never asked for Chrome's tabs";
    EXPECT_TRUE(state->chromeTabsByChromeWindowID().isEmpty());
    const int clears = state->chromeTabValues().clearsWithoutChrome;
    runFor(10s);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(state->chromeTabValues().clearsWithoutChrome, clears) << "every shown tick cleared an empty Chrome state again";
}

// Shown, with no program that has windows, tabs or conversations to read: the one-second tick
// rests (without a session bus no player can come, and the Trash is watched, so until the
// auto-quit scan), and the edge's tick is not looked at either (the program's windows
// hear the pointer come and go); a program that starts meanwhile is listed.
TEST_F(X11IdleTicksStartup, ShownTicksWithNothingToReadRestAndTheEdgeIsNotLookedAt)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(panel.isShown());
    ASSERT_TRUE(restsUntilTheAutoQuitScan()) << "the shown tick rests until tick " << state->refreshLoopValues().restsUntilTick;
    EdgeHoverMonitor& edge = delegate->mainPanel()->edgeHover();
    ASSERT_TRUE(runUntil([&] { return !edge.isTickRunning(); })) << "the edge's tick never rested";

    MenuBarBadgeService* badges = delegate->menuBarBadgeService();
    ASSERT_NE(badges, nullptr);
    EXPECT_FALSE(badges->isRefreshTimerRunning()) << "the badges of a desktop that keeps none are polled";

    const auto loop = state->refreshLoopValues();
    const quint64 edgeTicks = edge.tickCount();
    const quint64 looks = edge.restCheckCount();
    const int badgeReads = badges->fullRefreshCount() + badges->lightCheckCount();
    runFor(90s);
    EXPECT_EQ(badges->fullRefreshCount() + badges->lightCheckCount(), badgeReads) << "badges were read";
    EXPECT_TRUE(panel.isShown());
    // The slow checks every 30 ticks would run three times; a late event of the start-up may wake
    // the tick once.
    const qint64 ran = state->refreshLoopValues().ticksRun - loop.ticksRun;
    EXPECT_LE(ran, 1) << "the shown tick ran " << ran << " times in 90 s: without a bus no player can come, and the Trash is watched";
    EXPECT_EQ(edge.restCheckCount(), looks) << "the resting shown panel's edge was looked at";
    EXPECT_EQ(edge.tickCount(), edgeTicks);

    const auto late = x11.startClient({"--class", "LateMain", "--instance", "late", "--title", "Late"});
    ASSERT_NE(late.window, 0u);
    ASSERT_TRUE(runUntil([&] { return app(late.pid()).has_value(); })) << listed().toStdString();
    EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick > 0; })) << "no rest after the start";
}

TEST_F(X11IdleTicksStartup, ShownTicksAskNoVpnClientAndNoTabsOfBrowsersThatDoNotRun)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    BackgroundReads* reads = delegate->backgroundReads();
    ASSERT_NE(reads, nullptr);
    EXPECT_FALSE(reads->readsVpn());
    auto* players = dynamic_cast<NowPlayingPlayers*>(state->seams().player.get());
    ASSERT_NE(players, nullptr);
    const int reports = players->serviceReportCount();
    state->refreshNowPlaying();
    runFor(20s);
    EXPECT_TRUE(delegate->mainPanel()->panel().isShown());
    EXPECT_GT(players->serviceReportCount(), reports) << "the now-playing state was never read";
    EXPECT_EQ(players->browserLaneReadCount(), 0) << "the tabs of a browser that does not run were asked";
    EXPECT_EQ(reads->vpnReadsMade(), 0u);
}

// With a session bus whose players tell every change, and the Trash under watches, nothing the
// shown tick's slow checks look at changes unseen: the tick rests until the auto-quit scan ten
// minutes on, and a player coming onto the bus or an item put into the Trash is shown meanwhile.
class X11IdleTicksWithBusStartup : public X11IdleTicksStartup {
protected:
    void adjustRequest(DesktopRequest& request) override
    {
        ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
        request.sessionBus = bus.connect(QStringLiteral("idle-ticks-program"));
    }
    platform::testing::PrivateBus bus;
};

TEST_F(X11IdleTicksWithBusStartup, ShownTicksRestUntilAnEventWhereEverySlowCheckHearsItsChanges)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(panel.isShown());
    auto* players = dynamic_cast<NowPlayingPlayers*>(state->seams().player.get());
    ASSERT_NE(players, nullptr);
    ASSERT_TRUE(state->settings().showPlayer);
    EXPECT_TRUE(players->announcesSystemChanges());
    ASSERT_TRUE(restsUntilTheAutoQuitScan()) << "the shown tick rests until tick " << state->refreshLoopValues().restsUntilTick;
    // The reads the start-up began end first.
    for (int round = 0, last = -1; round < 20 && players->serviceReportCount() != last; ++round) {
        last = players->serviceReportCount();
        runFor(3s);
    }

    const auto loop = state->refreshLoopValues();
    const int reports = players->serviceReportCount();
    runFor(90s);
    EXPECT_TRUE(panel.isShown());
    // Every 30 ticks the slow checks would run and read the players (three reports a read); a late
    // event of the start-up may wake the tick once.
    EXPECT_LE(state->refreshLoopValues().ticksRun - loop.ticksRun, 1) << "shown ticks ran with nothing changed";
    EXPECT_LE(players->serviceReportCount() - reports, 3) << "the players were read with nothing changed";

    // A player comes onto the bus: it is read at once, the tick resting on.
    QDBusConnection player = bus.connect(QStringLiteral("idle-ticks-player"));
    ASSERT_TRUE(player.registerService(QStringLiteral("org.mpris.MediaPlayer2.quaymarktest")));
    EXPECT_TRUE(runUntil([&] { return players->serviceReportCount() > reports; })) << "the new player was not read";

    // An item put into the Trash is counted, the tick resting on.
    const QString files = TrashService::userTrashDirectory();
    const QDir trash = QFileInfo(files).dir();
    ASSERT_TRUE(QDir().mkpath(files) && QDir().mkpath(trash.filePath(QStringLiteral("info"))));
    writeEntry(files + QStringLiteral("/note.txt"), "gone");
    writeEntry(trash.filePath(QStringLiteral("info/note.txt.trashinfo")),
               "[Trash Info]\nPath=/tmp/note.txt\nDeletionDate=2027-01-01T10:00:00\n");
    EXPECT_TRUE(runUntil([&] { return state->trashInfo().itemCount == 1; })) << "the Trash's new item was not counted";
    EXPECT_LE(state->refreshLoopValues().ticksRun - loop.ticksRun, 1) << "ticks ran for what their events told";
}

} // namespace
} // namespace quaymark
