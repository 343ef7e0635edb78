#pragma once

#include "Foundation/Clock.hpp"

#include <QtGlobal>

namespace quaymark {

// The one-second refresh loop derives every slower schedule from the tick count. These pure
// functions say which work a tick runs; AppState carries the plans out in the order given.
namespace RefreshTickSchedule {

inline constexpr qint64 autoQuitWorkspaceScanInterval = 600;
inline constexpr qint64 browserProgramPermissionRefreshIntervalTicks = 8;
inline constexpr qint64 visibleTrashRefreshTicks = 3;
inline constexpr qint64 hiddenSlowCheckTicks = 30;
inline constexpr qint64 hiddenNowPlayingProbeInterval = 60;
inline constexpr qint64 hiddenBrowserTabPreviewChromeRefreshTicks = 3;
inline constexpr qint64 hiddenBrowserTabPreviewAccessibilityRefreshTicks = 6;
inline constexpr Duration panelScrollRefreshPauseDuration = seconds(1.2);
inline constexpr Duration panelScrollWindowRefreshPauseDuration = seconds(6.0);
inline constexpr Duration runningAppsPeriodicRefreshInterval = seconds(12.0);
inline constexpr Duration panelNowPlayingProbeMinimumInterval = seconds(15.0);

constexpr bool everyTicks(qint64 tick, qint64 interval) { return interval > 0 && tick % interval == 0; }

struct TickInputs {
    qint64 tick = 0; // after the increment
    bool dragActive = false;
    bool panelOrApplicationDrawerShown = false; // panel with a reason and a visible window, or the drawer
    bool hasAutoQuitCountdowns = false;
    bool panelVisibleOnScreen = false;
    bool showPlayer = false;
    // The local single loop, which restarts the playing track at its end, is on.
    bool singleLoopEnabled = false;
    bool tabPreviewFeatureOn = false;
    Duration sinceLastScroll{0};
    Duration sinceLastRunningAppsRefresh{0};
};

struct TickPlan {
    // Always, also during a drag.
    bool panelKeepWarm = true;
    bool syncAutoQuitTimers = false;
    bool checkAutoQuitTimers = true;
    bool sampleDivedViewedThread = false;
    bool stopsForDrag = false;
    // After the drag check.
    bool tickCountdownClock = false;
    bool refreshFullDiskAccess = false;
    bool probeBrowserPermissions = false;
    bool refreshPanelDetails = false;
    bool batchedPanelRefresh = false;
    bool startTabPreviewRecorder = false;
    bool refreshTabPreviewsInBackground = false;
    // Hidden panel: 12 s have passed; the caller still asks whether the process list changed.
    bool runningAppsCheck = false;
    bool refreshTrash = false;
    bool readNowPlaying = false;
    bool restartSingleLoopIfDue = false;

    bool operator==(const TickPlan&) const = default;
};

TickPlan plan(const TickInputs& in);

// The batched refresh of the visible panel (every tick, 1.2 s after the last scroll).
struct BatchInputs {
    qint64 tick = 0;
    bool showPlayer = false;
    Duration sinceLastScroll{0};
    Duration sinceLastRunningAppsRefresh{0};
};

struct BatchPlan {
    bool syncChromePlayerStates = false;
    bool refreshBrowserWindows = false;
    bool runningAppsCheck = false; // the caller still asks whether the process list changed
    bool runningAppsRefreshBadges = false;
    bool refreshVpnState = false;
    bool refreshMountedVolumes = false;
    bool restartSingleLoopIfDue = false;

    bool operator==(const BatchPlan&) const = default;
};

BatchPlan planBatch(const BatchInputs& in);

// The per-tick media read of the visible panel's light refresh.
bool visiblePanelReadsNowPlaying(bool showPlayer, bool dragActive, Duration sinceLastScroll,
                                 Duration sinceLastNowPlayingProbe);

// Background tab observation of the frontmost browser while the panel is hidden.
enum class BrowserRoute { Chrome, Dia, Accessibility };

struct BackgroundTabPlan {
    bool refreshBrowserWindows = false;
    bool refreshChromeTabs = false;
    bool refreshDiaTabs = false;
    bool refreshAccessibilityTabs = false;

    bool operator==(const BackgroundTabPlan&) const = default;
};

BackgroundTabPlan planBackgroundTabs(qint64 tick, BrowserRoute route);
// The first tick after `tick` whose plan reads anything of the frontmost browser.
qint64 nextBackgroundTabReadTick(qint64 tick);

// The first tick after `tick` at which a resting tick has work of its own: the slow checks (unless
// what they look at tells its changes), the media read (where it is read), the auto-quit sync, or
// the keep-warm render `keepWarmDueInTicks` ticks on.
struct RestInputs {
    qint64 tick = 0;
    bool readsNowPlaying = false;
    bool slowChecksFollowEvents = false;
    qint64 keepWarmDueInTicks = 0;
};
qint64 nextHiddenDueTick(const RestInputs& in);

} // namespace RefreshTickSchedule

} // namespace quaymark
