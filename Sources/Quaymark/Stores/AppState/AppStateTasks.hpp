#pragma once

#include "Foundation/CoalescedRefresh.hpp"
#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/System/Volumes.hpp"
#include "Services/Apps/AppLifecycleRefreshCoordinator.hpp"
#include "Services/Browsers/Favicons/BrowserFaviconDirectoryMonitor.hpp"
#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/DelayedRefreshSchedule.hpp"

#include <QMetaObject>
#include <QObject>

#include <optional>
#include <vector>

namespace quaymark {

// The central state's pending work: timers, task handles, coalescing gates and observer tokens.
// Private to AppState; one member per kind of work.
struct AppState::Tasks {
    explicit Tasks(Scheduler& scheduler)
        : runningAppsSoon(scheduler, DelayedRefreshMember::runningAppsSoon)
        , mountedVolumesSoon(scheduler, DelayedRefreshMember::mountedVolumesSoon)
        , trashInfoSoon(scheduler, DelayedRefreshMember::trashInfoSoon)
        , volumeAfterDiskChange(scheduler, DelayedRefreshMember::volumeAfterDiskChange)
        , lifecycleRefresh(scheduler)
        , diaTabs(scheduler.clock(), {AppState::diaTabsRefreshInterval, CoalescedRefresh::WhileRunning::ForcedRunsOnceMore})
        , accessibilityTabs(scheduler.clock(), {AppState::accessibilityTabsRefreshInterval,
                                                CoalescedRefresh::WhileRunning::ForcedRunsOnceMore})
        , browserProgramProbe(scheduler.clock())
        , browserWindowInventorySoon(scheduler, DelayedRefreshPolicy{seconds(0.35), true})
        , chromeTabs(scheduler.clock(), CoalescedRefresh::Policy{AppState::chromeTabsLightRefreshInterval,
                                                                  CoalescedRefresh::WhileRunning::ForcedSupersedes})
    {
    }

    // Refresh loop.
    ScheduledTask refreshTimer;
    // The followed browsers' signs of life looked at while the tick rests.
    ScheduledTask browserSignsOfLife;
    // The listed applications' windows read again after the window list changed.
    ScheduledTask listedWindowsRefresh;

    // Replaceable tasks: a new request cancels the previous one.
    TaskSlot panelDetailRefresh;
    TaskSlot panelRunningAppsRefresh;
    TaskSlot panelNowPlayingRefresh;
    TaskSlot audioTriggeredNowPlaying;
    TaskSlot browserTabObservationRefresh;
    TaskSlot browserTabPreviewStartupObservation;

    // The delayed refreshes of running apps, volumes and the Trash.
    DelayedRefresh runningAppsSoon;
    DelayedRefresh mountedVolumesSoon;
    DelayedRefresh trashInfoSoon;
    DelayedRefresh volumeAfterDiskChange;
    AppLifecycleRefreshCoordinator lifecycleRefresh;

    // One run at a time.
    RefreshGate trash;
    RefreshGate nowPlaying;
    RefreshGate mountedVolumes{RefreshGate::WhileRunning::DropsRequest};
    RefreshGate shadowrocket{RefreshGate::WhileRunning::DropsRequest};
    BrowserWindowInventoryRefreshGate browserWindows;
    bool isRefreshingFullDiskAccess = false;

    // Observers and monitors, installed once.
    QObject observerContext;
    std::vector<QMetaObject::Connection> appLifecycleObservers;
    std::vector<QMetaObject::Connection> volumeObservers;
    std::shared_ptr<platform::DiskSession> diskArbitrationSession; // set once, kept
    std::optional<QMetaObject::Connection> activeApplicationObserver;
    std::optional<platform::EventMonitor::Token> browserTabInteractionMonitor;
    bool panelObserversInstalled = false;

    // The generic tab reads and the pending browser interaction refresh.
    CoalescedRefresh diaTabs;
    CoalescedRefresh accessibilityTabs;
    TaskSlot browserTabInteractionRefresh;
    // Favicon refresh: the delayed passes and expiry check, the generations that make late
    // lookups, folder scans and syncs stale, and the watch on the queued browsers' profiles.
    ScheduledTask browserFaviconRefresh;
    ScheduledTask browserFaviconFallback;
    ScheduledTask browserFaviconExpiry;
    quint64 browserFaviconRefreshGeneration = 0;
    quint64 browserFaviconMonitorGeneration = 0;
    TaskSlot browserTabFaviconSync;
    quint64 browserTabFaviconSyncGeneration = 0;
    std::unique_ptr<BrowserFaviconDirectoryMonitor> browserFaviconDirectoryMonitor; // made on first use
    bool isWatchingBrowserFavicons = false;
    quint64 finishedBrowserFaviconPasses = 0;
    // The browser access probe (one run at a time, one more after a run that saw a request) and
    // the delayed window scan (a burst of requests ends in one scan).
    CoalescedRefresh browserProgramProbe;
    DelayedRefresh browserWindowInventorySoon;
    // Chrome tab reads: one at a time, a forced one supersedes; the coalesced run of the read
    // counted as running.
    CoalescedRefresh chromeTabs;
    quint64 chromeTabsRunningRun = 0;

    // Last, so that it is gone first: its thread stops before anything it posts to.
    TrashDirectoryMonitor trashDirectoryMonitor;
};

} // namespace quaymark
