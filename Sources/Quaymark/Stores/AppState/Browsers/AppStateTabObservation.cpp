#include "Stores/AppState/AppState.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Browsers/BrowserTabChangeFollower.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/Browsers/Sessions/BrowserSessionTabLookup.hpp"
#include "Stores/Browsers/Generic/AccessibilityTreelessWindows.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/RefreshTickSchedule.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace {

const QString observationChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
// How long an observation pass waits for a window scan under way: 25 looks, 20 ms apart.
constexpr Duration observationWindowScanPoll = Duration(20);
constexpr int observationWindowScanPolls = 25;
constexpr Duration observationRefreshDelay = Duration(120);

RefreshTickSchedule::BrowserRoute routeFor(const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier == QStringLiteral("com.google.Chrome"))
        return RefreshTickSchedule::BrowserRoute::Chrome;
    if (bundleIdentifier && bundleIdentifier->compare(QStringLiteral("company.thebrowser.dia"), Qt::CaseInsensitive) == 0)
        return RefreshTickSchedule::BrowserRoute::Dia;
    return RefreshTickSchedule::BrowserRoute::Accessibility;
}

// Refreshes one browser family for the given applications, forced.
void observationRefreshFamily(AppState& tabs, RefreshTickSchedule::BrowserRoute route,
                              const QList<RunningAppInfo>& apps, bool preserveUnobservedTabs)
{
    switch (route) {
    case RefreshTickSchedule::BrowserRoute::Chrome:
        tabs.refreshChromeTabs(apps, true, false, preserveUnobservedTabs);
        break;
    case RefreshTickSchedule::BrowserRoute::Dia:
        tabs.refreshDiaTabs(apps, true, preserveUnobservedTabs);
        break;
    case RefreshTickSchedule::BrowserRoute::Accessibility:
        tabs.refreshAccessibilityTabs(apps, true, preserveUnobservedTabs);
        break;
    }
}

} // namespace

QList<BrowserTabPreviewTarget> AppState::browserTabPreviewTargets() const
{
    auto& memo = m_tabPreviewTargetsMemo;
    if (memo && memo->runningApps.isSharedWith(m_apps.runningApps) &&
        memo->chromeTabs.isSharedWith(m_tabs.chromeTabsByChromeWindowID) &&
        memo->genericTabs.isSharedWith(m_tabs.genericTabsByWindowID))
        return memo->targets;
    QList<BrowserTabPreviewTarget> targets = buildBrowserTabPreviewTargets();
    // Equal targets keep the list handed out before: its takers compare it at once.
    if (memo && memo->targets == targets)
        targets = memo->targets;
    memo = TabPreviewTargetsMemo{m_apps.runningApps, m_tabs.chromeTabsByChromeWindowID, m_tabs.genericTabsByWindowID, targets};
    return targets;
}

QList<BrowserTabPreviewTarget> AppState::buildBrowserTabPreviewTargets() const
{
    QList<BrowserTabPreviewTarget> targets;
    const auto chromeApp = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [](const RunningAppInfo& app) {
        return app.bundleIdentifier == observationChromeBundleIdentifier && app.isRunning;
    });
    if (chromeApp != m_apps.runningApps.cend()) {
        QHash<quint32, QRectF> frames;
        for (const WindowInfo& window : chromeApp->windows)
            frames.insert(window.id, window.frame);
        // The maps are unordered: windows go by their ids, so the list is the same on every call.
        QStringList windowIDs = m_tabs.chromeTabsByChromeWindowID.keys();
        std::sort(windowIDs.begin(), windowIDs.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString& windowID : std::as_const(windowIDs)) {
            const ChromeWindowTabsInfo& window = m_tabs.chromeTabsByChromeWindowID[windowID];
            const QRectF frame = frames.value(window.systemWindowID);
            for (const ChromeTabInfo& tab : window.tabs)
                targets.append(BrowserTabPreviewTarget::chrome(tab, window, chromeApp->pid, frame));
        }
    }
    QList<quint32> genericIDs = m_tabs.genericTabsByWindowID.keys();
    std::sort(genericIDs.begin(), genericIDs.end());
    for (const quint32 windowID : std::as_const(genericIDs)) {
        const GenericWindowTabsInfo& window = m_tabs.genericTabsByWindowID[windowID];
        const QList<GenericTabInfo> tabs = window.tabs.isEmpty() && window.singleTab ? QList{*window.singleTab} : window.tabs;
        for (const GenericTabInfo& tab : tabs) {
            targets.append(BrowserTabPreviewTarget::accessibility(tab));
            // A browser that does not answer has no tab known to be in front: none is taken, and
            // its tab in front is taken anew once it answers.
            if (window.isStale)
                targets.last().isActive = false;
        }
    }
    QSet<BrowserTabPreviewKey> seen;
    targets.removeIf([&](const BrowserTabPreviewTarget& target) {
        if (seen.contains(target.key))
            return true;
        seen.insert(target.key);
        return false;
    });
    return targets;
}

void AppState::ingestBrowserTabPreviewTargets(BrowserTabPreviewSnapshotSource source, std::optional<qint32> browserProcess)
{
    // The recorder comes with the tab previews; until it is installed nobody takes the targets.
    const auto& recorder = m_env.seams.tabPreviews;
    if (!recorder)
        return;
    BrowserTabPreviewSnapshot snapshot;
    snapshot.targets = browserTabPreviewTargets();
    snapshot.completeness = BrowserTabPreviewSnapshotCompleteness::partial;
    snapshot.browserProcess = browserProcess;
    snapshot.observedAt = now();
    snapshot.source = source;
    recorder->ingest(snapshot);
}

QCoro::Task<void> AppState::refreshBrowserTabPreviewObservationPass(TaskSlot::Token token)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    const bool panelVisible = isPanelShown();
    const auto frontmost = m_env.workspace ? m_env.workspace->frontmostApplication() : std::nullopt;
    if (!frontmost)
        co_return;
    const qint32 frontmostPID = frontmost->pid;
    const auto findCandidate = [this, frontmostPID]() -> std::optional<RunningAppInfo> {
        for (const RunningAppInfo& app : std::as_const(m_apps.runningApps))
            if (app.pid == frontmostPID && isTrackedBrowserApp(app))
                return app;
        return std::nullopt;
    };
    const std::optional<RunningAppInfo> candidate = findCandidate();
    if (!panelVisible && !candidate)
        co_return;
    refreshBrowserWindowInventory(true, panelVisible ? std::nullopt : std::optional<QString>(candidate->id));
    for (int look = 0; look < observationWindowScanPolls && m_tasks->browserWindows.isRefreshing(); ++look) {
        co_await scheduler.delay(observationWindowScanPoll);
        if (!self || token.isCancelled())
            co_return;
    }
    refreshRunningApps(false, false);
    if (panelVisible) {
        const QList<RunningAppInfo> apps = m_apps.runningApps;
        refreshChromeTabs(apps, true, false, false);
        refreshDiaTabs(apps, true, false);
        refreshAccessibilityTabs(apps, true, false);
    } else if (const auto refreshed = findCandidate()) {
        observationRefreshFamily(*this, routeFor(refreshed->bundleIdentifier), {*refreshed}, true);
    }
    ingestBrowserTabPreviewTargets(BrowserTabPreviewSnapshotSource::lifecycle, frontmostPID);
}

void AppState::scheduleBrowserTabPreviewStartupObservation()
{
    runStartupObservation(m_tasks->browserTabPreviewStartupObservation.start());
}

QCoro::Task<void> AppState::runStartupObservation(TaskSlot::Token token)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    const Duration gaps[] = {Duration(0), Duration(450), Duration(1200)};
    for (const Duration gap : gaps) {
        if (gap.count() > 0) {
            co_await scheduler.delay(gap);
        }
        if (token.isCancelled() || !self || !isTabPreviewFeatureOn())
            co_return;
        auto pass = refreshBrowserTabPreviewObservationPass(token);
        co_await pass;
        if (token.isCancelled() || !self)
            co_return;
    }
    m_tasks->browserTabPreviewStartupObservation.clear(token);
}

void AppState::scheduleBrowserTabObservationRefresh(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier || !isTabPreviewFeatureOn())
        return;
    const RunningAppInfo* target = nullptr;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning) {
            target = &app;
            break;
        }
    }
    // A browser or an AI-assistant program, as far as already known.
    if (!target || !browserProgramKind(*target))
        return;
    const TaskSlot::Token token = m_tasks->browserTabObservationRefresh.start();
    const QString bundleID = *bundleIdentifier;
    QPointer<AppState> self(this);
    m_env.scheduler->after(observationRefreshDelay, this, [self, token, bundleID] {
        if (!self || token.isCancelled() || !self->isTabPreviewFeatureOn())
            return;
        // Only while that browser is still in front.
        const auto frontmost = self->m_env.workspace ? self->m_env.workspace->frontmostApplication() : std::nullopt;
        const std::optional<QString> frontBundle = frontmost && frontmost->hasBundleIdentifier()
            ? std::optional<QString>(frontmost->bundleIdentifier)
            : std::nullopt;
        if (frontBundle != bundleID)
            return;
        self->refreshObservedBrowser(bundleID);
        self->m_tasks->browserTabObservationRefresh.clear(token);
    });
}

void AppState::refreshObservedBrowser(const QString& bundleIdentifier)
{
    refreshRunningApps(false, false);
    std::optional<QString> onlyAppID;
    bool readHolds = false;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning) {
            onlyAppID = app.id;
            readHolds = followedBrowserReadHolds(app.pid);
            break;
        }
    }
    refreshBrowserWindowInventory(true, onlyAppID);
    // Come to the front with no sign of a tab change since its last read: its tabs are as read.
    if (readHolds && routeFor(bundleIdentifier) == RefreshTickSchedule::BrowserRoute::Accessibility)
        return;
    observationRefreshFamily(*this, routeFor(bundleIdentifier), m_apps.runningApps, false);
}

void AppState::refreshBrowserTabPreviewsInBackgroundIfNeeded()
{
    if (!m_env.workspace || !isTabPreviewFeatureOn() || isBrowserTabMoveInProgress())
        return;
    const auto frontmost = m_env.workspace->frontmostApplication();
    if (!frontmost)
        return;
    const qint32 pid = frontmost->pid;
    // The same frontmost process in the same list, and no process came or went: still no target.
    if (const auto& miss = m_apps.backgroundTabPreviewMiss;
        miss && miss->pid == pid && miss->apps.isSharedWith(m_apps.runningApps) && !runningAppProcessListChanged())
        return;
    const auto findTarget = [&]() -> std::optional<RunningAppInfo> {
        for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
            if (app.pid == pid && app.isRunning && isTrackedBrowserApp(app))
                return app;
        }
        return std::nullopt;
    };
    std::optional<RunningAppInfo> target = findTarget();
    if (!target && runningAppProcessListChanged()) {
        refreshRunningApps(false, false);
        target = findTarget();
    }
    if (!target) {
        m_apps.backgroundTabPreviewMiss = AppStateRunningAppsValues::FrontmostMiss{pid, m_apps.runningApps};
        return;
    }
    m_apps.backgroundTabPreviewMiss.reset();
    // A tick due for other work reads nothing of a browser whose last read still holds.
    const auto plan = backgroundTabReadHolds(pid)
        ? RefreshTickSchedule::BackgroundTabPlan{}
        : RefreshTickSchedule::planBackgroundTabs(m_loop.refreshTick, routeFor(target->bundleIdentifier));
    // A read of the tabs themselves (the windows alone are read on more ticks than some routes' tabs).
    if (plan.refreshChromeTabs || plan.refreshDiaTabs || plan.refreshAccessibilityTabs)
        m_loop.lastBackgroundTabRead = AppStateRefreshLoopValues::BackgroundTabRead{pid, m_loop.windowListChanges};
    if (plan.refreshBrowserWindows)
        refreshBrowserWindowInventory(false, target->id);
    // The one application's list only on a tick that reads it.
    if (plan.refreshChromeTabs || plan.refreshDiaTabs || plan.refreshAccessibilityTabs) {
        const QList<RunningAppInfo> only{*target};
        if (plan.refreshChromeTabs)
            refreshChromeTabs(only, true, false, true);
        if (plan.refreshDiaTabs)
            refreshDiaTabs(only, true, true);
        if (plan.refreshAccessibilityTabs)
            refreshAccessibilityTabs(only, true, true);
    }
    ingestBrowserTabPreviewTargets(BrowserTabPreviewSnapshotSource::background, pid);
}

void AppState::handleBrowserTabsAnnounced(qint32 pid, bool treeJoined)
{
    // A window's change (a title, a window come or gone, one raised) may be any browser's. A tree
    // come onto the bus is read whether or not the browser's signs bring reads yet: a read under
    // way that began before it came is read again once it ends.
    QList<RunningAppInfo> browsers;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        const bool its = pid == 0 || app.pid == pid
                         || std::any_of(app.windows.cbegin(), app.windows.cend(),
                                        [pid](const WindowInfo& window) { return window.ownerPID == pid; });
        if (app.isRunning && its && (browserTabSignsBringReads(app) || (treeJoined && pid != 0 && browserProgramKind(app))))
            browsers.append(app);
    }
    if (browsers.isEmpty())
        return;
    if (pid == 0) {
        // Of the window server's changes, only the browsers' windows, their order and titles
        // tell of tabs (a dialog opening or closing among them).
        QList<std::pair<quint32, QString>> windows = followedBrowserWindows();
        if (windows == m_genericTabs.followedBrowserWindows)
            return;
        m_genericTabs.followedBrowserWindows = std::move(windows);
    }
    ++m_genericTabs.browserTabAnnouncements;
    if (pid != 0)
        ++m_loop.windowListChanges;
    if (!isPanelShown()) {
        // The frontmost browser's previews: the tick reads it.
        if (m_loop.restsForTabPreviews)
            wakeRefreshTick();
        return;
    }
    // That browser's tabs alone, the others' kept as they are; a window's change also brings the
    // tick back, which lists the browsers' windows and rests again once every read is whole.
    refreshAccessibilityTabs(pid == 0 ? m_apps.runningApps : browsers, true, pid != 0);
    if (pid == 0)
        wakeRefreshTick();
}

void AppState::handleBrowserTabRenamed(qint32 pid, const QString& element, const QString& name)
{
    // A tab's new name that differs from the one listed only in what the browser adds to it (its
    // memory use, a sleep state) shows as before: nothing is read. An element without identity
    // names no tab (every tab listed without one would match it): the browser is read.
    if (element.isEmpty()) {
        handleBrowserTabsAnnounced(pid);
        return;
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        for (const GenericTabInfo& tab : window.allTabs()) {
            if (tab.element != element)
                continue;
            if (GenericTabDisplayTitle::cleaned(tab.title) == GenericTabDisplayTitle::cleaned(name)) {
                ++m_genericTabs.tabRenamesWithoutChange;
                return;
            }
            handleBrowserTabsAnnounced(pid);
            return;
        }
    }
    // None of the process's tabs, each listed with its identity and address: another element's
    // new name (a button's, as a window coming to the front brings), which changes no tab. Where a
    // tab has no address yet, the name may be its page's, loaded since: the tabs are read. While a
    // read is under way, the name may be that of a tab it found and has not listed yet (a new tab's
    // page title coming in place of its address): that read is made again.
    bool listed = false;
    bool known = true;
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        if (window.ownerPID != pid)
            continue;
        for (const GenericTabInfo& tab : window.allTabs()) {
            listed = true;
            known = known && !tab.element.isEmpty() && tab.url && !tab.url->isEmpty();
        }
    }
    if (listed && known && !m_tasks->accessibilityTabs.isRunning()) {
        ++m_genericTabs.tabRenamesWithoutChange;
        return;
    }
    handleBrowserTabsAnnounced(pid);
}

void AppState::handleBrowserSessionWritten(qint32 pid)
{
    auto& values = m_genericTabs;
    const auto& service = m_env.accessibilityTabsService;
    const std::shared_ptr<BrowserSessionTabLookup> sessions = service ? service->sessionTabs() : nullptr;
    const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [pid](const RunningAppInfo& a) {
        return a.isRunning && (a.pid == pid || std::any_of(a.windows.cbegin(), a.windows.cend(),
                                                           [pid](const WindowInfo& window) { return window.ownerPID == pid; }));
    });
    if (!sessions || app == m_apps.runningApps.cend()) {
        handleBrowserTabsAnnounced(pid);
        return;
    }
    if (values.sessionDecodesRunning.contains(pid)) {
        values.sessionDecodesAgain.insert(pid);
        return;
    }
    values.sessionDecodesRunning.insert(pid);
    // The file decoded off the main thread: a write that leaves every tab as it was (the browser
    // rewrites its session every few seconds at rest) walks no tree.
    CoalescedRefresh::runDetached(
        this, [sessions, pid, bundle = app->bundleIdentifier] { return sessions->windows(pid, bundle); },
        [this, pid, hasWindows = !app->windows.isEmpty()](QList<BrowserSessionWindow> windows) {
            auto& values = m_genericTabs;
            values.sessionDecodesRunning.remove(pid);
            // None while the process has windows: the file read between its removal and its new
            // copy's renaming (the browser's way of writing it), told by the next event.
            if (windows.isEmpty() && hasWindows) {
                ++values.sessionWritesWithoutChange;
                if (values.sessionDecodesAgain.remove(pid))
                    handleBrowserSessionWritten(pid);
                return;
            }
            const auto before = values.sessionWindowsByPID.constFind(pid);
            const bool unchanged = before != values.sessionWindowsByPID.cend() && *before == windows;
            values.sessionWindowsByPID.insert(pid, std::move(windows));
            if (unchanged)
                ++values.sessionWritesWithoutChange;
            else
                handleBrowserTabsAnnounced(pid);
            if (values.sessionDecodesAgain.remove(pid))
                handleBrowserSessionWritten(pid);
        },
        /*priority*/ -1);
}

bool AppState::browserHasNoTree(const RunningAppInfo& app) const
{
    const auto& treeFree = m_genericTabs.treeFreeReadsByWindowID;
    const AccessibilityTreelessWindows& treeless = AccessibilityTreelessWindows::shared();
    return !app.windows.isEmpty() && std::all_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
        return treeFree.value(window.id) >= AccessibilityTreelessWindows::emptyReadsToCount || treeless.isTreeless(window.id);
    });
}

void AppState::noteWholeBrowserReads(const AccessibilityTabsSnapshot& read, const QHash<quint32, BrowserProgramScanToken>& tokens)
{
    auto& whole = m_genericTabs.wholeBrowserWindowsByAppID;
    auto& treeFree = m_genericTabs.treeFreeReadsByWindowID;
    if (!read.isAccessibilityTrusted) {
        whole.clear();
        treeFree.clear();
        return;
    }
    QSet<QString> running;
    QSet<quint32> browserWindows;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.isRunning || !browserProgramKind(app))
            continue;
        running.insert(app.id);
        const auto asked = [&](const WindowInfo& window) { return tokens.contains(window.id); };
        for (const WindowInfo& window : app.windows) {
            browserWindows.insert(window.id);
            if (!asked(window) || !isBrowserProgramScanTokenCurrent(tokens.value(window.id)))
                continue;
            if (read.treeFreeWindowIDs.contains(window.id))
                treeFree[window.id] = std::min(treeFree.value(window.id) + 1, AccessibilityTreelessWindows::emptyReadsToCount);
            else
                treeFree.remove(window.id);
        }
        if (std::none_of(app.windows.cbegin(), app.windows.cend(), asked))
            continue; // not read this time: as the last read left it
        // Each window read with its tree and tabs, none loading, no dialog over it, the browser
        // answering; a window this read did not ask for is whole where its kept tabs are.
        const bool complete = std::all_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
            const auto held = m_tabs.genericTabsByWindowID.constFind(window.id);
            if (held == m_tabs.genericTabsByWindowID.cend() || held->isStale || held->isBehindDialog)
                return false;
            if (!asked(window))
                return true;
            const auto tabs = read.tabsByWindowID.constFind(window.id);
            if (!isBrowserProgramScanTokenCurrent(tokens.value(window.id)) || !read.observedWindowIDs.contains(window.id)
                || tabs == read.tabsByWindowID.cend() || (!tabs->singleTab && tabs->tabs.isEmpty())
                || read.childlessWindowIDs.contains(window.id) || read.tablessWindowIDs.contains(window.id)
                || read.unansweredWindowIDs.contains(window.id))
                return false;
            // The tab in front without its address (its page not joined yet): read again.
            const QList<GenericTabInfo> all = tabs->allTabs();
            return std::none_of(all.cbegin(), all.cend(), [&](const GenericTabInfo& tab) {
                return read.loadingTabIDs.contains(tab.id) || (tab.isSelected && !tab.url);
            });
        });
        if (!complete) {
            whole.remove(app.id);
            continue;
        }
        QSet<quint32> windows;
        for (const WindowInfo& window : app.windows)
            windows.insert(window.id);
        whole.insert(app.id, std::move(windows));
    }
    whole.removeIf([&](const auto& entry) { return !running.contains(entry.key()); });
    treeFree.removeIf([&](const auto& entry) { return !browserWindows.contains(entry.key()); });
}

void AppState::followRunningBrowsersTabChanges()
{
    const auto& follower = m_env.browserTabChanges;
    if (!follower)
        return;
    const auto& service = m_env.accessibilityTabsService;
    const std::shared_ptr<BrowserSessionTabLookup> sessions = service ? service->sessionTabs() : nullptr;
    QSet<qint32> running;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.isRunning || app.pid <= 0 || !browserProgramKind(app))
            continue;
        // Each process of the browser with windows, as each has a tree of its own.
        QSet<qint32> processes{app.pid};
        for (const WindowInfo& window : app.windows)
            if (window.ownerPID > 0)
                processes.insert(window.ownerPID);
        for (const qint32 process : std::as_const(processes)) {
            running.insert(process);
            follower->follow(process, sessions ? sessions->sessionFolders(process) : QStringList{});
        }
    }
    follower->keepOnly(running);
    m_genericTabs.sessionWindowsByPID.removeIf([&](const auto& entry) { return !running.contains(entry.key()); });
    // The windows as this read saw them.
    m_genericTabs.followedBrowserWindows = followedBrowserWindows();
}

void AppState::keepLookingAtBrowserSignsOfLife()
{
    if (m_tasks->browserSignsOfLife.isPending())
        return;
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    m_tasks->browserSignsOfLife = ScheduledTask(&scheduler, scheduler.everyCoarse(followedTabsRefreshInterval, this, [self] {
        if (self)
            self->lookAtBrowserSignsOfLife();
    }));
}

void AppState::lookAtBrowserSignsOfLife()
{
    // Each process of the followed browsers, as each has a tree of its own.
    QList<qint32> processes;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.isRunning || !browserProgramKind(app) || !browserTabsFollowed(app))
            continue;
        if (!processes.contains(app.pid))
            processes.append(app.pid);
        for (const WindowInfo& window : app.windows)
            if (window.ownerPID > 0 && !processes.contains(window.ownerPID))
                processes.append(window.ownerPID);
    }
    const std::shared_ptr<AccessibilityTabsService> service = m_env.accessibilityTabsService;
    // Hidden, or no browser followed: the tick reads what there is, and a rest looks again.
    if (!isPanelShown() || processes.isEmpty() || !service) {
        m_tasks->browserSignsOfLife.cancel();
        m_genericTabs.browserSignsOfLife.clear();
        return;
    }
    if (m_genericTabs.browserSignsOfLifeLooking)
        return;
    m_genericTabs.browserSignsOfLifeLooking = true;
    CoalescedRefresh::runDetached(
        this, [reader = *service, processes] { return reader.signsOfLife(processes); },
        [this](QHash<qint32, AccessibilityTabsService::LifeSign> signs) {
            m_genericTabs.browserSignsOfLifeLooking = false;
            ++m_genericTabs.browserSignsOfLifeLooks;
            bool differs = false;
            for (auto it = signs.cbegin(); it != signs.cend(); ++it) {
                const auto before = m_genericTabs.browserSignsOfLife.constFind(it.key());
                differs = differs || !it->answers() || (before != m_genericTabs.browserSignsOfLife.cend() && *before != *it);
            }
            m_genericTabs.browserSignsOfLife = std::move(signs);
            // A whole read finds the browser as it is now (not answering: its rows marked so).
            if (differs)
                refreshAccessibilityTabs(m_apps.runningApps, true, false);
        },
        /*priority*/ -1);
}

bool AppState::browserTabSignsBringReads(const RunningAppInfo& app) const
{
    if (browserTabsFollowed(app))
        return true;
    // Behind its dialog the tick reads it, and the dialog's closing brings a read at once.
    const auto& follower = m_env.browserTabChanges;
    return follower && !app.windows.isEmpty() && std::all_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
        return follower->follows(window.ownerPID > 0 ? window.ownerPID : app.pid);
    }) && std::any_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
        const auto tabs = m_tabs.genericTabsByWindowID.constFind(window.id);
        return tabs != m_tabs.genericTabsByWindowID.cend() && tabs->isBehindDialog && !tabs->isStale;
    });
}

QList<std::pair<quint32, QString>> AppState::followedBrowserWindows() const
{
    QSet<qint32> followed;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.isRunning || !browserTabSignsBringReads(app))
            continue;
        followed.insert(app.pid);
        for (const WindowInfo& window : app.windows)
            followed.insert(window.ownerPID);
    }
    QList<std::pair<quint32, QString>> windows;
    if (followed.isEmpty())
        return windows;
    const auto list = m_env.windowServer ? m_env.windowServer->windowList(platform::WindowListOption::None) : std::nullopt;
    for (const platform::WindowServerWindow& window : list.value_or(QList<platform::WindowServerWindow>{}))
        if (window.ownerPid > 0 && followed.contains(window.ownerPid))
            windows.append({window.number, window.title.value_or(QString())});
    return windows;
}

} // namespace quaymark
