#include "Stores/RefreshTickSchedule.hpp"

#include <algorithm>

namespace quaymark::RefreshTickSchedule {

TickPlan plan(const TickInputs& in)
{
    const qint64 n = in.tick;
    TickPlan p;
    p.syncAutoQuitTimers = everyTicks(n, autoQuitWorkspaceScanInterval);
    p.sampleDivedViewedThread = n % 2 == 0;
    if (in.dragActive) {
        p.stopsForDrag = true;
        return p;
    }
    p.tickCountdownClock = in.panelOrApplicationDrawerShown && in.hasAutoQuitCountdowns;

    if (in.panelVisibleOnScreen) {
        p.refreshFullDiskAccess = true;
        p.probeBrowserPermissions = everyTicks(n, browserProgramPermissionRefreshIntervalTicks);
        p.refreshTrash = everyTicks(n, visibleTrashRefreshTicks);
        p.refreshPanelDetails = true;
        if (in.sinceLastScroll >= panelScrollRefreshPauseDuration) {
            p.batchedPanelRefresh = true;
            return p;
        }
        p.restartSingleLoopIfDue = in.showPlayer;
        return p;
    }

    const bool slowTick = everyTicks(n, hiddenSlowCheckTicks);
    p.refreshFullDiskAccess = slowTick;
    p.startTabPreviewRecorder = in.tabPreviewFeatureOn;
    p.refreshTabPreviewsInBackground = true;
    if (slowTick) {
        p.runningAppsCheck = in.sinceLastRunningAppsRefresh >= runningAppsPeriodicRefreshInterval;
        p.refreshTrash = true;
    }
    if (in.showPlayer) {
        // Nothing shows the media while the panel is hidden, and a showing reads it: only the
        // single loop acts on it meanwhile.
        if (in.singleLoopEnabled && everyTicks(n, hiddenNowPlayingProbeInterval))
            p.readNowPlaying = true;
        else
            p.restartSingleLoopIfDue = true;
    }
    return p;
}

BatchPlan planBatch(const BatchInputs& in)
{
    const qint64 n = in.tick;
    BatchPlan p;
    p.syncChromePlayerStates = n % 2 == 0;
    if (everyTicks(n, 4)) {
        p.refreshBrowserWindows = true;
        if (in.sinceLastScroll >= panelScrollWindowRefreshPauseDuration
            && in.sinceLastRunningAppsRefresh >= runningAppsPeriodicRefreshInterval) {
            p.runningAppsCheck = true;
            p.runningAppsRefreshBadges = everyTicks(n, 16);
        }
    }
    // Ticks are never negative; the remainder picks one of two offsets of a 12-tick cycle.
    switch (n % 12) {
    case 8:
        p.refreshVpnState = true;
        break;
    case 2:
        p.refreshMountedVolumes = true;
        break;
    default:
        p.restartSingleLoopIfDue = in.showPlayer;
        break;
    }
    return p;
}

bool visiblePanelReadsNowPlaying(bool showPlayer, bool dragActive, Duration sinceLastScroll,
                                 Duration sinceLastNowPlayingProbe)
{
    return showPlayer && !dragActive && sinceLastScroll >= panelScrollRefreshPauseDuration
        && sinceLastNowPlayingProbe >= panelNowPlayingProbeMinimumInterval;
}

BackgroundTabPlan planBackgroundTabs(qint64 tick, BrowserRoute route)
{
    BackgroundTabPlan p;
    const bool third = everyTicks(tick, hiddenBrowserTabPreviewChromeRefreshTicks);
    p.refreshBrowserWindows = third;
    if (third && route == BrowserRoute::Chrome)
        p.refreshChromeTabs = true;
    else if (third && route == BrowserRoute::Dia)
        p.refreshDiaTabs = true;
    else if (everyTicks(tick, hiddenBrowserTabPreviewAccessibilityRefreshTicks) && route != BrowserRoute::Chrome)
        p.refreshAccessibilityTabs = true;
    return p;
}

qint64 nextBackgroundTabReadTick(qint64 tick)
{
    // Every read tick refreshes the browser's windows; the accessibility reads fall on some of them.
    static_assert(hiddenBrowserTabPreviewAccessibilityRefreshTicks % hiddenBrowserTabPreviewChromeRefreshTicks == 0);
    return (tick / hiddenBrowserTabPreviewChromeRefreshTicks + 1) * hiddenBrowserTabPreviewChromeRefreshTicks;
}

qint64 nextHiddenDueTick(const RestInputs& in)
{
    const qint64 tick = in.tick;
    const auto nextMultiple = [tick](qint64 interval) { return (tick / interval + 1) * interval; };
    qint64 next = nextMultiple(autoQuitWorkspaceScanInterval);
    if (!in.slowChecksFollowEvents) {
        next = std::min(next, nextMultiple(hiddenSlowCheckTicks));
        if (in.readsNowPlaying)
            next = std::min(next, nextMultiple(hiddenNowPlayingProbeInterval));
    }
    return std::min(next, tick + std::max<qint64>(1, in.keepWarmDueInTicks));
}

} // namespace quaymark::RefreshTickSchedule
