#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/BrowserTabChangeFollower.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/RefreshTickSchedule.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

void AppState::notePanelScrollActivity()
{
    m_panel.lastPanelScrollActivityAt = now();
}

void AppState::refreshPeriodic()
{
    ++m_loop.refreshTick;
    ++m_loop.ticksRun;
    m_loop.lastTickAt = m_env.scheduler->clock().monotonic();
    RefreshTickSchedule::TickInputs in;
    in.tick = m_loop.refreshTick;
    in.dragActive = isDragActive();
    const auto& panel = m_env.seams.panel;
    in.panelOrApplicationDrawerShown = isPanelShown() || (panel && panel->isApplicationDrawerVisible());
    in.hasAutoQuitCountdowns = !m_autoQuit.autoQuitStartedAtByAppKey.isEmpty();
    in.panelVisibleOnScreen = isPanelVisibleOnScreen();
    in.showPlayer = m_panel.settings.showPlayer;
    in.singleLoopEnabled = m_players.isLocalSingleLoopEnabled;
    in.sinceLastScroll = since(m_panel.lastPanelScrollActivityAt);
    in.sinceLastRunningAppsRefresh = since(m_apps.lastRunningAppsRefreshAt);
    // Read under the configuration lock only when the panel is hidden, where it is used.
    in.tabPreviewFeatureOn = !in.panelVisibleOnScreen && isTabPreviewFeatureOn();
    const RefreshTickSchedule::TickPlan plan = RefreshTickSchedule::plan(in);

    if (panel)
        panel->keepWarmTick();
    if (plan.syncAutoQuitTimers)
        syncAutoQuitTimers(m_apps.runningApps, std::nullopt);
    checkAutoQuitTimers();
    const auto& autoQuit = m_env.seams.autoQuit;
    if (plan.sampleDivedViewedThread)
        sampleDivedViewedThread();
    if (plan.stopsForDrag)
        return;
    if (plan.tickCountdownClock) {
        m_autoQuitClock.advance();
        if (autoQuit)
            autoQuit->tickCountdownClock();
    }

    if (in.panelVisibleOnScreen) {
        refreshFullDiskAccessInBackgroundIfNeeded();
        if (plan.probeBrowserPermissions)
            refreshBrowserProgramAccess(m_apps.runningApps, false);
        if (plan.refreshTrash)
            refreshTrashInfo();
        refreshVisiblePanelDetails();
        if (plan.batchedPanelRefresh && !isDragActive()) {
            refreshVisiblePanelInSmallBatches();
            restRefreshTickIfNothingDue(m_panel.settings.showPlayer && m_players.isLocalSingleLoopEnabled, false);
            return;
        }
        if (plan.restartSingleLoopIfDue || (plan.batchedPanelRefresh && m_panel.settings.showPlayer))
            restartCurrentTrackForLocalSingleLoopIfNeeded();
        return;
    }

    if (plan.refreshFullDiskAccess)
        refreshFullDiskAccessInBackgroundIfNeeded();
    if (plan.startTabPreviewRecorder && m_env.seams.tabPreviews)
        m_env.seams.tabPreviews->startRecorder();
    refreshBrowserTabPreviewsInBackgroundIfNeeded();
    if (plan.runningAppsCheck && runningAppProcessListChanged())
        refreshRunningApps(false, true);
    if (plan.refreshTrash)
        refreshTrashInfo();
    if (plan.readNowPlaying)
        refreshNowPlaying();
    else if (plan.restartSingleLoopIfDue)
        restartCurrentTrackForLocalSingleLoopIfNeeded();
    if (!in.dragActive && !in.panelOrApplicationDrawerShown)
        restRefreshTickIfNothingDue(in.showPlayer && in.singleLoopEnabled, in.tabPreviewFeatureOn);
}

qint64 AppState::hiddenTickNextNeeded(bool tabPreviewFeatureOn)
{
    const qint64 next = m_loop.refreshTick + 1;
    if (!m_autoQuit.autoQuitStartedAtByAppKey.isEmpty())
        return next;
    if (m_players.isLocalSingleLoopEnabled && m_players.nowPlaying.isPlaying)
        return next;
    if (isDivedViewedThreadSampleable())
        return next;
    // Tab previews: a frontmost application already found to be no browser, in the same lists.
    if (!tabPreviewFeatureOn || !m_env.workspace)
        return 0;
    if (isBrowserTabMoveInProgress())
        return next;
    const auto frontmost = m_env.workspace->frontmostApplication();
    if (!frontmost)
        return 0;
    const auto& miss = m_apps.backgroundTabPreviewMiss;
    if (miss && miss->pid == frontmost->pid && miss->apps.isSharedWith(m_apps.runningApps) && !runningAppProcessListChanged())
        return 0;
    // A read in flight: the next tick hands what it brings to the recorder.
    const auto& tasks = *m_tasks;
    if (tasks.chromeTabs.isRunning() || tasks.diaTabs.isRunning() || tasks.accessibilityTabs.isRunning()
        || tasks.browserWindows.isRefreshing())
        return next;
    // A browser in front: the ticks between its reads would only hand the recorder the same tabs
    // again, which matters when another of its windows comes to the front; the window list says so.
    // Where the window list also reports every change of its tabs, a read that saw the last change
    // holds until the next one.
    if (!m_apps.backgroundTabPreviewMiss && !runningAppProcessListChanged()) {
        if (backgroundTabReadHolds(frontmost->pid))
            return untilWindowListChanges;
        return RefreshTickSchedule::nextBackgroundTabReadTick(m_loop.refreshTick);
    }
    return next;
}

bool AppState::followedBrowserReadHolds(qint32 pid) const
{
    const auto& read = m_genericTabs.announcementsAtReadByAppID;
    return std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& app) {
        const auto at = read.constFind(app.id);
        return app.pid == pid && app.isRunning && at != read.cend() && *at == m_genericTabs.browserTabAnnouncements
               && browserTabsFollowed(app);
    });
}

bool AppState::backgroundTabReadHolds(qint32 pid) const
{
    if (followedBrowserReadHolds(pid))
        return true;
    const auto& read = m_loop.lastBackgroundTabRead;
    if (!read || read->pid != pid || read->windowListChanges != m_loop.windowListChanges)
        return false;
    if (m_env.windowServer && m_env.windowServer->reportsBrowserTabChanges())
        return true;
    return std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                       [&](const RunningAppInfo& app) { return app.pid == pid && app.isRunning && browserTabsFollowed(app); });
}

bool AppState::browserTabsFollowed(const RunningAppInfo& app) const
{
    const auto& follower = m_env.browserTabChanges;
    if (!follower)
        return false;
    // A browser found not answering is read by the tick until it answers, whatever its tree
    // showed meanwhile: a stopped browser's reads come back empty, as a treeless one's do.
    if (std::any_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
            const auto tabs = m_tabs.genericTabsByWindowID.constFind(window.id);
            return tabs != m_tabs.genericTabsByWindowID.cend() && tabs->isStale;
        }))
        return false;
    // Nothing to walk: its windows' titles, their coming and going and its session files tell.
    if (browserHasNoTree(app))
        return true;
    // A page still loading ends with no sign the follower hears: the tick reads on until then.
    if (!m_tabs.diaLoadingTabIDs.isEmpty())
        return false;
    // Its last read found every window whole, and its windows are still those: a window come since,
    // one without its tree, one behind a dialog or a browser not answering is read by the tick.
    const auto whole = m_genericTabs.wholeBrowserWindowsByAppID.constFind(app.id);
    if (whole == m_genericTabs.wholeBrowserWindowsByAppID.cend() || whole->size() != app.windows.size())
        return false;
    return std::all_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
        const auto tabs = m_tabs.genericTabsByWindowID.constFind(window.id);
        return whole->contains(window.id) && follower->follows(window.ownerPID > 0 ? window.ownerPID : app.pid)
               && tabs != m_tabs.genericTabsByWindowID.cend() && !tabs->isStale && !tabs->isBehindDialog;
    });
}

void AppState::restRefreshTickIfNothingDue(bool readsNowPlaying, bool tabPreviewFeatureOn)
{
    if (!m_tasks->refreshTimer.isPending() || isDragActive())
        return;
    bool slowChecksFollowEvents = false;
    bool followsBrowsers = false;
    if (isPanelShown()) {
        // Shown: the tick rests only where no running program has windows, tabs or
        // conversations to read (browsers and assistants, read every few ticks; a browser whose
        // own signs tell its tab changes is read when they come), nothing plays
        // and the panel was not scrolled lately; a program starting or quitting, a change of the
        // options, the music or the panel wakes it.
        if (m_players.nowPlaying.isPlaying || !m_autoQuit.autoQuitStartedAtByAppKey.isEmpty()
            || since(m_panel.lastPanelScrollActivityAt) < RefreshTickSchedule::panelScrollWindowRefreshPauseDuration)
            return;
        const auto& tasks = *m_tasks;
        if (tasks.chromeTabs.isRunning() || tasks.diaTabs.isRunning() || tasks.accessibilityTabs.isRunning()
            || tasks.browserWindows.isRefreshing())
            return;
        for (const RunningAppInfo& app : m_apps.runningApps) {
            if (!app.isRunning || !(isVerticalListApp(app) || browserProgramKind(app)))
                continue;
            if (!browserTabsFollowed(app))
                return;
            followsBrowsers = true;
        }
        tabPreviewFeatureOn = false;
        slowChecksFollowEvents = shownSlowChecksFollowEvents();
    }
    const qint64 needed = hiddenTickNextNeeded(tabPreviewFeatureOn);
    constexpr Duration second{1000};
    const qint64 tick = m_loop.refreshTick;
    if (needed == tick + 1)
        return;
    qint64 keepWarmTicks = RefreshTickSchedule::autoQuitWorkspaceScanInterval;
    if (const auto& panel = m_env.seams.panel) {
        const Duration dueIn = panel->keepWarmDueIn();
        if (dueIn < keepWarmTicks * second)
            keepWarmTicks = (dueIn.count() + second.count() - 1) / second.count();
    }
    qint64 next = RefreshTickSchedule::nextHiddenDueTick({tick, readsNowPlaying, slowChecksFollowEvents, keepWarmTicks});
    // Resting until the window list changes, the tick keeps only the due tick of its own work.
    const bool forTabPreviews = needed == untilWindowListChanges || (needed != 0 && needed < next);
    if (forTabPreviews && needed != untilWindowListChanges)
        next = needed;
    if (next - tick <= 1)
        return;
    // A browser that stops answering at rest gives no sign: a look at its signs of life finds it.
    if (followsBrowsers)
        keepLookingAtBrowserSignsOfLife();
    m_loop.restsUntilTick = next;
    m_loop.restsForTabPreviews = forTabPreviews;
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    // Whole seconds, as the one-second timer: the due tick falls where it would have.
    m_tasks->refreshTimer = ScheduledTask(&scheduler, scheduler.everyCoarse((next - tick) * second, this, [self, next] {
        if (self)
            self->resumeRefreshTickAt(next);
    }));
}

bool AppState::shownSlowChecksFollowEvents() const
{
    // The shown tick's slow checks read the Trash, Full Disk Access and the players; the
    // players' changes reach hookSystemPlayerChanges, the Trash's its monitor.
    const auto& reads = m_env.seams.backgroundReads;
    if (reads && !reads->answersWithoutLooking())
        return false;
    const auto& player = m_env.seams.player;
    return !m_panel.settings.showPlayer || !player || player->announcesSystemChanges();
}

void AppState::wakeRefreshTick()
{
    if (m_loop.restsUntilTick == 0)
        return;
    constexpr Duration second{1000};
    const Duration now = m_env.scheduler->clock().monotonic();
    const qint64 sinceTick = std::max<qint64>(0, (now - m_loop.lastTickAt).count());
    const qint64 passed = std::clamp<qint64>((sinceTick + second.count() - 1) / second.count(), 1,
                                             m_loop.restsUntilTick - m_loop.refreshTick);
    const qint64 tick = m_loop.refreshTick + passed;
    m_loop.restsUntilTick = 0;
    m_loop.restsForTabPreviews = false;
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    m_tasks->refreshTimer = ScheduledTask(&scheduler, scheduler.after(m_loop.lastTickAt + passed * second - now, this, [self, tick] {
        if (self)
            self->resumeRefreshTickAt(tick);
    }));
}

void AppState::resumeRefreshTickAt(qint64 tick)
{
    m_loop.restsUntilTick = 0;
    m_loop.restsForTabPreviews = false;
    m_loop.refreshTick = tick - 1;
    installRefreshTimer();
    refreshPeriodic();
}

void AppState::refreshAllSidebars(const QList<RunningAppInfo>& apps, bool force)
{
    for (const Assistant a : {Assistant::Dived, Assistant::Claude, Assistant::WorkBuddy, Assistant::DSH})
        refreshSidebar(a, apps, force);
}

void AppState::refreshVisiblePanelDetails()
{
    refreshShadowrocketInfo(false);
    refreshChromeTabs(m_apps.runningApps, false, std::nullopt, false);
    refreshDiaTabs(m_apps.runningApps, false, false);
    refreshAccessibilityTabs(m_apps.runningApps, false, false);
    refreshAllSidebars(m_apps.runningApps, false);
    if (const auto& conversations = m_env.seams.conversations) {
        QSet<QString> watched;
        for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
            if (app.isRunning && app.bundleIdentifier && browserProgramScanToken(app))
                watched.insert(*app.bundleIdentifier);
        }
        conversations->watch(watched);
    }
    if (RefreshTickSchedule::visiblePanelReadsNowPlaying(m_panel.settings.showPlayer, isDragActive(),
                                                         since(m_panel.lastPanelScrollActivityAt),
                                                         since(m_players.lastNowPlayingProbeStartedAt)))
        refreshNowPlaying();
}

void AppState::refreshVisiblePanelInSmallBatches()
{
    RefreshTickSchedule::BatchInputs in;
    in.tick = m_loop.refreshTick;
    in.showPlayer = m_panel.settings.showPlayer;
    in.sinceLastScroll = since(m_panel.lastPanelScrollActivityAt);
    in.sinceLastRunningAppsRefresh = since(m_apps.lastRunningAppsRefreshAt);
    const RefreshTickSchedule::BatchPlan plan = RefreshTickSchedule::planBatch(in);
    if (plan.syncChromePlayerStates)
        syncChromePlayerStates();
    if (plan.refreshBrowserWindows)
        refreshBrowserWindowInventory(false, std::nullopt);
    if (plan.runningAppsCheck && runningAppProcessListChanged())
        refreshRunningApps(plan.runningAppsRefreshBadges, true);
    if (plan.refreshVpnState)
        refreshShadowrocketInfo(false);
    if (plan.refreshMountedVolumes)
        refreshMountedVolumes();
    if (plan.restartSingleLoopIfDue)
        restartCurrentTrackForLocalSingleLoopIfNeeded();
}

void AppState::refreshPanelDetailsSoon()
{
    runPanelDetailTask(m_tasks->panelDetailRefresh.start());
}

QCoro::Task<void> AppState::runPanelDetailTask(TaskSlot::Token token)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    const auto stillWanted = [&] { return !token.isCancelled() && self && self->isPanelShown(); };

    co_await scheduler.delay(Duration(80));
    if (!stillWanted())
        co_return;
    refreshChromeTabs(m_apps.runningApps, true, false, false);
    refreshDiaTabs(m_apps.runningApps, true, false);
    refreshAccessibilityTabs(m_apps.runningApps, true, false);

    co_await scheduler.delay(Duration(170));
    if (!stillWanted())
        co_return;
    refreshRunningApps(false, false);
    refreshAllSidebars(m_apps.runningApps, true);

    co_await scheduler.delay(Duration(1500));
    if (!stillWanted())
        co_return;
    refreshChromeTabs(m_apps.runningApps, true, false, false);
}

} // namespace quaymark
