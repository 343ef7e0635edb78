#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Apps/RegularRunningApps.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Models/StandardizedPath.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/Apps/RunningAppProcessList.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

void AppState::publishRunningApps(QList<RunningAppInfo> apps)
{
    QList<RunningAppSignature> signature = RunningAppSignature::of(apps);
    if (signature == m_apps.runningAppsSignature)
        return;
    m_apps.runningAppsSignature = std::move(signature);
    m_apps.runningApps = std::move(apps);
    Q_EMIT runningAppsChanged();
}

void AppState::refreshBadges()
{
    if (!m_env.badgeService)
        return;
    QPointer<AppState> self(this);
    m_env.badgeService->refresh(m_background.fullDiskAccessSnapshot, [self] {
        if (self)
            self->applyMenuBarBadgeCounts();
    });
}

void AppState::refreshRunningApps(bool refreshBadges, bool refreshPanelDetails)
{
    m_apps.lastRunningAppsRefreshAt = now();
    // A rebuild may change what counts as a tracked browser without changing the list.
    m_apps.backgroundTabPreviewMiss.reset();
    if (refreshBadges)
        this->refreshBadges();
    if (!m_env.runningAppsService)
        return;

    QList<RunningAppInfo> apps =
        m_env.runningAppsService->snapshot(m_apps.activeBundleIdentifier, m_env.badgeService.get(), m_apps.keptApps);
    ++m_apps.rebuildCount;
    apps = mergingStableBrowserWindows(std::move(apps));
    prewarmVerticalRunningAppPolicy(apps);
    const bool accessChanged = reconcileBrowserProgramAccess(apps);
    syncAutoQuitTimers(apps, std::nullopt);
    pruneForceQuitRequests(apps);
    preserveChromeWindowMapping(apps);
    publishRunningApps(apps);

    prefetchBrowserHistoryMenus(apps);
    if (accessChanged)
        refreshBrowserProgramAccess(apps, false);
    if (refreshPanelDetails) {
        refreshChromeTabs(apps, false, std::nullopt, false);
        refreshDiaTabs(apps, false, false);
        refreshAccessibilityTabs(apps, false, false);
        refreshAllSidebars(apps, false);
    }
}

void AppState::prewarmVerticalRunningAppPolicy(const QList<RunningAppInfo>& apps)
{
    QList<QUrl> bundles;
    for (const RunningAppInfo& app : apps) {
        // Known browsers and assistants are classified by their identifier alone.
        if (!app.bundleURL || BrowserProgramAccessPolicy::kind(app.bundleIdentifier, false))
            continue;
        const QString path = VerticalRunningAppPolicy::standardizedBundlePath(*app.bundleURL);
        if (path.isEmpty() || m_apps.prewarmedVerticalRunningAppPaths.contains(path))
            continue;
        m_apps.prewarmedVerticalRunningAppPaths.insert(path);
        bundles.append(QUrl::fromLocalFile(path));
    }
    if (bundles.isEmpty())
        return;
    const QPointer<AppState> self(this);
    SerialQueue::runConcurrently(
        [self, bundles] {
            if (!VerticalRunningAppPolicy::prewarmChromiumBrowserCache(bundles))
                return;
            // The newly recognised browsers get their child lists and access entries.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->refreshRunningApps(false, false);
                },
                Qt::QueuedConnection);
        },
        /*priority*/ -1);
}

void AppState::refreshRunningAppsSoon(bool refreshBadges, bool refreshPanelDetails)
{
    m_tasks->runningAppsSoon.request(
        [this, refreshBadges, refreshPanelDetails] { refreshRunningApps(refreshBadges, refreshPanelDetails); });
}

bool AppState::runningAppProcessListChanged()
{
    if (!m_env.regularRunningApps)
        return false;
    const QList<RegularRunningApps::Entry> regular = m_env.regularRunningApps->current();
    if (const auto& last = m_apps.lastProcessListComparison;
        last && last->apps.isSharedWith(m_apps.runningApps) && last->processes.isSharedWith(regular))
        return last->changed;
    ++m_apps.processListComparisons;
    QSet<QString> running;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (app.isRunning)
            running.insert(app.id);
    }
    QList<RunningAppProcessList::Process> processes;
    for (const RegularRunningApps::Entry& entry : regular) {
        RunningAppProcessList::Process p;
        p.pid = entry.processID;
        p.bundleIdentifier = entry.bundleIdentifier;
        if (entry.bundleURL)
            p.bundlePath = standardizedPath(*entry.bundleURL);
        p.name = entry.name;
        processes.append(std::move(p));
    }
    const bool changed = RunningAppProcessList::changed(running, processes);
    m_apps.lastProcessListComparison = AppStateRunningAppsValues::ProcessListComparison{m_apps.runningApps, regular, changed};
    return changed;
}

void AppState::updateActiveApplication(const std::optional<QString>& bundleIdentifier)
{
    const QDateTime stamp = now();
    struct Viewed {
        const char* bundleID;
        QDateTime ConversationValues::*lastViewed;
    };
    static constexpr Viewed viewed[] = {
        {"com.anthropic.claudefordesktop", &ConversationValues::claudeLastViewedAt},
        {"com.tencent.workbuddy.mac", &ConversationValues::workBuddyLastViewedAt},
        {"com.deepseek.dsh", &ConversationValues::dshLastViewedAt},
    };
    for (const Viewed& v : viewed) {
        const QString id = QString::fromLatin1(v.bundleID);
        if (m_apps.activeBundleIdentifier == id && bundleIdentifier != id)
            m_conversations.*(v.lastViewed) = stamp;
    }
    m_apps.activeBundleIdentifier = bundleIdentifier;
    Q_EMIT activeBundleIdentifierChanged();
    if (const auto& history = m_env.seams.tabHistory)
        history->noteFocusedTabs(focusedTabRecentKeys(), stamp);

    QList<RunningAppInfo> apps = m_apps.runningApps;
    for (RunningAppInfo& app : apps)
        app.isActive = app.bundleIdentifier && bundleIdentifier && *app.bundleIdentifier == *bundleIdentifier;
    publishRunningApps(std::move(apps));
}

void AppState::resetAutoQuitTimerForActiveApp()
{
    if (!m_apps.activeBundleIdentifier)
        return;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (app.bundleIdentifier != m_apps.activeBundleIdentifier)
            continue;
        const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
        if (!key)
            return;
        QHash<QString, QDateTime> startedAt = m_autoQuit.autoQuitStartedAtByAppKey;
        startedAt.remove(*key);
        setAutoQuitStartedAtByAppKey(std::move(startedAt));
        return;
    }
}

void AppState::refreshBadgesForMenuBar()
{
    const FullDiskAccessSnapshot snapshot = m_background.fullDiskAccessSnapshot;
    refreshFullDiskAccessInBackgroundIfNeeded();
    if (!m_env.badgeService)
        return;
    QPointer<AppState> self(this);
    m_env.badgeService->refresh(snapshot, [self] {
        if (self)
            self->applyMenuBarBadgeCounts();
    });
}

void AppState::scheduleRunningAppsRefreshAfterLifecycleChange(Duration delay)
{
    m_apps.lastRunningAppsRefreshAt = now();
    QPointer<AppState> self(this);
    m_tasks->lifecycleRefresh.schedule(delay, [self] {
        if (self)
            self->refreshRunningApps(false, false);
    });
}

void AppState::refreshListedWindowsSoon()
{
    if (m_tasks->listedWindowsRefresh.isPending() || !isPanelShown())
        return;
    QPointer<AppState> self(this);
    m_tasks->listedWindowsRefresh = ScheduledTask(m_env.scheduler, m_env.scheduler->after(listedWindowsRefreshDelay, this, [self] {
        if (self)
            self->refreshListedWindows();
    }));
}

void AppState::refreshListedWindows()
{
    if (!m_env.runningAppsService || !isPanelShown() || m_apps.runningApps.isEmpty())
        return;
    const QList<RunningAppInfo> fresh =
        m_env.runningAppsService->snapshot(m_apps.activeBundleIdentifier, m_env.badgeService.get(), m_apps.keptApps);
    QHash<QString, const RunningAppInfo*> byID;
    byID.reserve(fresh.size());
    for (const RunningAppInfo& app : fresh)
        byID.insert(app.id, &app);
    QList<RunningAppInfo> apps = m_apps.runningApps;
    bool changed = false;
    for (RunningAppInfo& app : apps) {
        // Browsers and assistants list their own windows; a process that changed waits for its refresh.
        const RunningAppInfo* now = byID.value(app.id);
        if (!app.isRunning || !now || now->pid != app.pid || VerticalRunningAppPolicy::allows(app.bundleIdentifier, app.bundleURL))
            continue;
        if (now->windows == app.windows)
            continue;
        app.windows = now->windows;
        changed = true;
    }
    if (!changed)
        return;
    syncAutoQuitTimers(apps, std::nullopt);
    publishRunningApps(std::move(apps));
}

void AppState::refreshRunningAppsAfterPanelSettles()
{
    runPanelSettleTask(m_tasks->panelRunningAppsRefresh.start());
}

QCoro::Task<void> AppState::runPanelSettleTask(TaskSlot::Token token)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    const auto stillWanted = [&] { return !token.isCancelled() && self && self->isPanelShown(); };
    for (const Duration wait : {Duration(250), Duration(650)}) {
        co_await scheduler.delay(wait);
        if (!stillWanted())
            co_return;
        refreshRunningApps(false, false);
        refreshBrowserWindowInventory(false, std::nullopt);
        for (int polls = 0; polls < 20 && m_tasks->browserWindows.isRefreshing(); ++polls) {
            co_await scheduler.delay(Duration(20));
            if (!stillWanted())
                co_return;
        }
        refreshRunningApps(false, false);
        refreshChromeTabs(m_apps.runningApps, true, false, false);
        refreshDiaTabs(m_apps.runningApps, true, false);
        refreshAccessibilityTabs(m_apps.runningApps, true, false);
    }
}

} // namespace quaymark
