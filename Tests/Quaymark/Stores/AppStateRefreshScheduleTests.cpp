#include "Stores/RefreshTickSchedule.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::RefreshTickSchedule;
using namespace std::chrono_literals;

namespace {

TickInputs hidden(qint64 tick)
{
    TickInputs in;
    in.tick = tick;
    in.sinceLastScroll = 1h;
    in.sinceLastRunningAppsRefresh = 1h;
    return in;
}

TickInputs visible(qint64 tick)
{
    TickInputs in = hidden(tick);
    in.panelVisibleOnScreen = true;
    in.panelOrApplicationDrawerShown = true;
    return in;
}

} // namespace

TEST(AppStateRefreshSchedule, DragRunsOnlyTheBookkeeping)
{
    TickInputs in = visible(600);
    in.dragActive = true;
    in.hasAutoQuitCountdowns = true;
    in.showPlayer = true;
    TickPlan expected;
    expected.syncAutoQuitTimers = true;
    expected.sampleDivedViewedThread = true;
    expected.stopsForDrag = true;
    EXPECT_EQ(plan(in), expected);

    in.tick = 601;
    expected.syncAutoQuitTimers = false;
    expected.sampleDivedViewedThread = false;
    EXPECT_EQ(plan(in), expected);
}

TEST(AppStateRefreshSchedule, VisiblePanelScheduleByTick)
{
    struct Case {
        qint64 tick;
        Duration sinceScroll;
        bool permissions, trash, batched, singleLoop;
    };
    const Case cases[] = {
        {1, 1h, false, false, true, false},
        {3, 1h, false, true, true, false},
        {8, 1h, true, false, true, false},
        {24, 1h, true, true, true, false},
        // A scroll 0.5 s ago holds the batched refresh back; the repeat check runs instead.
        {5, 500ms, false, false, false, true},
        {7, 1199ms, false, false, false, true},
        {7, 1200ms, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        TickInputs in = visible(c.tick);
        in.showPlayer = true;
        in.sinceLastScroll = c.sinceScroll;
        const TickPlan p = plan(in);
        EXPECT_TRUE(p.refreshFullDiskAccess);
        EXPECT_TRUE(p.refreshPanelDetails);
        EXPECT_EQ(p.probeBrowserPermissions, c.permissions);
        EXPECT_EQ(p.refreshTrash, c.trash);
        EXPECT_EQ(p.batchedPanelRefresh, c.batched);
        EXPECT_EQ(p.restartSingleLoopIfDue, c.singleLoop);
        EXPECT_FALSE(p.refreshTabPreviewsInBackground);
        EXPECT_FALSE(p.runningAppsCheck);
        EXPECT_FALSE(p.readNowPlaying);
    }
}

TEST(AppStateRefreshSchedule, HiddenPanelScheduleByTick)
{
    struct Case {
        qint64 tick;
        Duration sinceRunningApps;
        bool showPlayer, singleLoopOn, fullDiskAccess, runningApps, trash, nowPlaying, singleLoop;
    };
    const Case cases[] = {
        {1, 1h, true, true, false, false, false, false, true},
        {30, 1h, true, true, true, true, true, false, true},
        // A refresh 5 s before the 30th tick: no running-apps check, the Trash anyway.
        {30, 5s, true, true, true, false, true, false, true},
        {60, 12s, true, true, true, true, true, true, false},
        {61, 1h, true, true, false, false, false, false, true},
        {60, 1h, false, true, true, true, true, false, false},
        {120, 11999ms, true, true, true, false, true, true, false},
        // Without the single loop nothing acts on the media while hidden: a showing reads it.
        {60, 12s, true, false, true, true, true, false, true},
        {120, 1h, true, false, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        TickInputs in = hidden(c.tick);
        in.showPlayer = c.showPlayer;
        in.singleLoopEnabled = c.singleLoopOn;
        in.sinceLastRunningAppsRefresh = c.sinceRunningApps;
        const TickPlan p = plan(in);
        EXPECT_EQ(p.refreshFullDiskAccess, c.fullDiskAccess);
        EXPECT_EQ(p.runningAppsCheck, c.runningApps);
        EXPECT_EQ(p.refreshTrash, c.trash);
        EXPECT_EQ(p.readNowPlaying, c.nowPlaying);
        EXPECT_EQ(p.restartSingleLoopIfDue, c.singleLoop);
        EXPECT_TRUE(p.refreshTabPreviewsInBackground);
        EXPECT_FALSE(p.refreshPanelDetails);
        EXPECT_FALSE(p.probeBrowserPermissions);
        EXPECT_FALSE(p.batchedPanelRefresh);
    }
}

TEST(AppStateRefreshSchedule, RecorderStartFollowsTheFeatureButBackgroundPreviewsAlwaysRun)
{
    TickInputs in = hidden(7);
    EXPECT_FALSE(plan(in).startTabPreviewRecorder);
    EXPECT_TRUE(plan(in).refreshTabPreviewsInBackground);
    in.tabPreviewFeatureOn = true;
    EXPECT_TRUE(plan(in).startTabPreviewRecorder);
    in.panelVisibleOnScreen = true;
    EXPECT_FALSE(plan(in).startTabPreviewRecorder);
}

TEST(AppStateRefreshSchedule, CountdownClockNeedsAShownPanelAndACountdown)
{
    TickInputs in = hidden(5);
    in.hasAutoQuitCountdowns = true;
    EXPECT_FALSE(plan(in).tickCountdownClock);
    in.panelOrApplicationDrawerShown = true;
    EXPECT_TRUE(plan(in).tickCountdownClock);
    in.hasAutoQuitCountdowns = false;
    EXPECT_FALSE(plan(in).tickCountdownClock);
}

TEST(AppStateRefreshSchedule, BatchedPanelRefreshByTick)
{
    struct Case {
        qint64 tick;
        Duration sinceScroll;
        bool chromeSync, windows, runningApps, badges, vpn, volumes, singleLoop;
    };
    const Case cases[] = {
        {32, 1h, true, true, true, true, true, false, false},
        {24, 1h, true, true, true, false, false, false, true},
        {14, 1h, true, false, false, false, false, true, false},
        {20, 1h, true, true, true, false, true, false, false},
        {26, 1h, true, false, false, false, false, true, false},
        {13, 1h, false, false, false, false, false, false, true},
        // A scroll 3 s ago: the window scan still runs, the running-apps check does not.
        {16, 3s, true, true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        BatchInputs in;
        in.tick = c.tick;
        in.showPlayer = true;
        in.sinceLastScroll = c.sinceScroll;
        in.sinceLastRunningAppsRefresh = 1h;
        const BatchPlan p = planBatch(in);
        EXPECT_EQ(p.syncChromePlayerStates, c.chromeSync);
        EXPECT_EQ(p.refreshBrowserWindows, c.windows);
        EXPECT_EQ(p.runningAppsCheck, c.runningApps);
        EXPECT_EQ(p.runningAppsRefreshBadges, c.badges);
        EXPECT_EQ(p.refreshVpnState, c.vpn);
        EXPECT_EQ(p.refreshMountedVolumes, c.volumes);
        EXPECT_EQ(p.restartSingleLoopIfDue, c.singleLoop);
    }

    BatchInputs noPlayer;
    noPlayer.tick = 24;
    noPlayer.sinceLastScroll = 1h;
    noPlayer.sinceLastRunningAppsRefresh = 1h;
    EXPECT_FALSE(planBatch(noPlayer).restartSingleLoopIfDue);
    noPlayer.sinceLastRunningAppsRefresh = 11s;
    EXPECT_FALSE(planBatch(noPlayer).runningAppsCheck);
}

TEST(AppStateRefreshSchedule, VisiblePanelMediaReadWaitsForScrollAndSpacing)
{
    EXPECT_TRUE(visiblePanelReadsNowPlaying(true, false, 2s, 15s));
    EXPECT_FALSE(visiblePanelReadsNowPlaying(false, false, 2s, 1h));
    EXPECT_FALSE(visiblePanelReadsNowPlaying(true, true, 2s, 1h));
    EXPECT_FALSE(visiblePanelReadsNowPlaying(true, false, 1s, 1h));
    EXPECT_FALSE(visiblePanelReadsNowPlaying(true, false, 2s, 14s));
}

TEST(AppStateRefreshSchedule, BackgroundTabObservationByRouteAndTick)
{
    struct Case {
        qint64 tick;
        BrowserRoute route;
        BackgroundTabPlan expected;
    };
    const Case cases[] = {
        {6, BrowserRoute::Chrome, {true, true, false, false}},
        {6, BrowserRoute::Accessibility, {true, false, false, true}},
        {3, BrowserRoute::Accessibility, {true, false, false, false}},
        {6, BrowserRoute::Dia, {true, false, true, false}},
        {4, BrowserRoute::Accessibility, {false, false, false, false}},
        {12, BrowserRoute::Chrome, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(planBackgroundTabs(c.tick, c.route), c.expected);
    }
}

TEST(AppStateRefreshSchedule, ARestingTickIsDueAtItsFirstWork)
{
    struct Case {
        const char* name;
        RestInputs in;
        qint64 due;
    };
    const Case cases[] = {
        {"the slow checks", {5, false, false, 1000}, 30},
        {"the slow checks, on a multiple", {30, false, false, 1000}, 60},
        {"the media read before the slow checks", {35, true, false, 1000}, 60},
        {"the keep-warm render first", {5, false, false, 10}, 15},
        {"a keep-warm render now is on the next tick", {5, false, false, 0}, 6},
        // What the slow checks and the media read look at tells its changes: only the auto-quit
        // scan and the keep-warm render are due.
        {"the auto-quit scan where events tell the rest", {5, true, true, 1000}, 600},
        {"the keep-warm render where events tell the rest", {5, true, true, 100}, 105},
        {"the next auto-quit scan", {600, false, true, 1000}, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextHiddenDueTick(c.in), c.due);
    }
}
