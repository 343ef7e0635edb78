#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

#include <algorithm>
#include <map>

namespace quaymark {

namespace generic_tab_refresh_detail {

const QString genericTabRefreshChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString diaBundleIdentifier = QStringLiteral("company.thebrowser.dia");

// Programs whose windows are never read as browser tab strips.
bool isExcludedFromGenericTabScan(const QString& bundleIdentifier)
{
    static const QSet<QString> excluded{genericTabRefreshChromeBundleIdentifier,
                                        QStringLiteral("com.apple.finder"),
                                        QStringLiteral("com.openai.dived"),
                                        QStringLiteral("com.anthropic.claudefordesktop"),
                                        QStringLiteral("com.tencent.workbuddy.mac"),
                                        QStringLiteral("com.deepseek.dsh")};
    return excluded.contains(bundleIdentifier);
}

// A settled Dia read holds no longer than a fallback icon is given before it is looked for again.
static_assert(AppState::diaSettledReadLifetime == GenericTabIconService::defaultFallbackRetryInterval);

// The loading marks after a read: the read's own for the windows it read, the earlier ones of
// the tabs of windows it did not.
QSet<QString> loadingAfterRead(const QHash<quint32, GenericWindowTabsInfo>& windows, const QSet<QString>& before,
                               const QSet<quint32>& readWindowIDs, const QSet<QString>& readLoading)
{
    QSet<QString> loading = readLoading;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (readWindowIDs.contains(it.key()))
            continue;
        for (const GenericTabInfo& tab : it->allTabs())
            if (before.contains(tab.id))
                loading.insert(tab.id);
    }
    return loading;
}

bool isDia(const RunningAppInfo& app)
{
    return app.bundleIdentifier && app.bundleIdentifier->compare(diaBundleIdentifier, Qt::CaseInsensitive) == 0;
}

} // namespace generic_tab_refresh_detail

using namespace generic_tab_refresh_detail;

bool AppState::genericTabRefreshGatesPass(bool force) const
{
    if (isBrowserTabMoveInProgress())
        return false;
    if (!force && !isPanelShown())
        return false;
    if (isDragActive())
        return false;
    // Forced requests wait out the scroll pause too: the list's own motion comes first.
    return since(m_panel.lastPanelScrollActivityAt) >= panelScrollRefreshPauseDuration;
}

bool AppState::canReadGenericTabs(const RunningAppInfo& app) const
{
    if (app.bundleIdentifier && *app.bundleIdentifier == genericTabRefreshChromeBundleIdentifier)
        return false;
    // The access lookup before the classification: most programs have no unlocked access.
    if (!isDia(app)) {
        const auto snapshot = browserProgramAccessSnapshot(app);
        if (!snapshot || snapshot->state != BrowserProgramAccessState::unlocked)
            return false;
    }
    return isTrackedBrowserApp(app);
}

QSet<quint32> AppState::currentGenericTabWindowIDs(const QList<RunningAppInfo>& apps) const
{
    QSet<quint32> ids;
    for (const RunningAppInfo& app : apps) {
        if (!canReadGenericTabs(app))
            continue;
        for (const WindowInfo& window : app.windows)
            ids.insert(window.id);
    }
    return ids;
}

AppState::GenericTabScanTargets AppState::accessibilityTabScanTargets(const QList<RunningAppInfo>& apps,
                                                                      bool includeAccessibilityTargets,
                                                                      bool includeDiaTargets)
{
    // A few kept icons against the list: no set of every program's id is built.
    auto& fallbackIcons = m_tabs.genericTabFallbackIconDataByAppID;
    const auto given = [&](const QString& id) {
        return std::any_of(apps.cbegin(), apps.cend(), [&](const RunningAppInfo& app) { return app.id == id; });
    };
    bool stale = false;
    for (auto it = fallbackIcons.cbegin(); it != fallbackIcons.cend() && !stale; ++it)
        stale = !given(it.key());
    if (stale)
        fallbackIcons.removeIf([&](const auto& entry) { return !given(entry.key()); });

    GenericTabScanTargets result;
    const BrowserWindowRegistry* registry = m_env.browserWindowRegistry.get();
    for (const RunningAppInfo& app : apps) {
        if (!app.isRunning || app.windows.isEmpty())
            continue;
        // The cheap lookups first: most programs have no unlocked access and end here.
        const auto access = m_tabs.browserProgramAccessByID.constFind(app.id);
        if (access == m_tabs.browserProgramAccessByID.constEnd() || access->processID != app.pid
            || access->state != BrowserProgramAccessState::unlocked)
            continue;
        if (!(isDia(app) ? includeDiaTargets : includeAccessibilityTargets))
            continue;
        if (!VerticalRunningAppPolicy::allows(app.bundleIdentifier, app.bundleURL))
            continue;
        if (app.bundleIdentifier && isExcludedFromGenericTabScan(*app.bundleIdentifier))
            continue;
        const GenericTabIconContext context = genericTabIconContext(app);

        // Per process, in ascending order; each process's windows keep their order.
        std::map<qint32, QList<WindowInfo>> windowsByProcess;
        for (const WindowInfo& window : app.windows) {
            // Without a registry every window counts as seen on screen.
            const bool onScreen = !registry || registry->isOnScreen(app.id, window);
            // An off-screen window that already has tabs keeps them without being read again.
            if (onScreen || !m_tabs.genericTabsByWindowID.contains(window.id))
                windowsByProcess[window.ownerPID].append(window);
        }
        const BrowserProgramScanToken token{access->programID, access->processID, access->accessGeneration};
        for (auto& [pid, windows] : windowsByProcess) {
            for (const WindowInfo& window : std::as_const(windows))
                result.scanTokensByWindowID.insert(window.id, token);
            if (isDia(app))
                result.diaTargets.append(DiaTabScanTarget{pid, std::move(windows), context.fallbackIconData, context});
            else
                result.targets.append(AccessibilityTabScanTarget{pid, std::move(windows), context, true});
        }
    }
    return result;
}

bool AppState::isRefreshingDiaTabs() const
{
    return m_tasks->diaTabs.isRunning();
}

quint64 AppState::diaTabsRefreshGeneration() const
{
    return m_tasks->diaTabs.generation();
}

quint64 AppState::accessibilityTabsRefreshGeneration() const
{
    return m_tasks->accessibilityTabs.generation();
}

void AppState::refreshDiaTabs(const QList<RunningAppInfo>& apps, bool force, bool preserveUnobservedTabs)
{
    if (!genericTabRefreshGatesPass(force))
        return;
    CoalescedRefresh& gate = m_tasks->diaTabs;
    if (gate.isRunning()) {
        if (force)
            gate.requestRerun();
        return;
    }
    if (!force && gate.lastStart() && m_env.scheduler->clock().monotonic() - *gate.lastStart() < diaTabsRefreshInterval)
        return;

    GenericTabScanTargets scan = accessibilityTabScanTargets(apps, false, true);
    if (scan.diaTargets.isEmpty())
        return;
    const std::shared_ptr<DiaTabsService> service = m_env.diaTabsService;
    if (!service)
        return;
    const bool fullDiskAccessEffective =
        m_background.fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    if (!fullDiskAccessEffective || !isProcessTrusted()) {
        QuaymarkDiagnostics::debug(QStringLiteral("dia_tabs_refresh_skipped reason=%1")
                                       .arg(fullDiskAccessEffective ? QStringLiteral("accessibility")
                                                                    : QStringLiteral("full_disk_access")));
        refreshBrowserProgramAccess(m_apps.runningApps, false);
        return;
    }
    // The same listing of the same windows would leave every map as it is: no read.
    const std::optional<quint64> listingGeneration = service->listingGeneration();
    if (isDiaTabReadSettled(scan, listingGeneration, preserveUnobservedTabs)) {
        ++m_genericTabs.settledDiaReadsSkipped;
        return;
    }
    if (gate.request(true) != CoalescedRefresh::Decision::Start)
        return;
    const quint64 generation = gate.generation();
    std::optional<GenericTabInventoryValues::SettledDiaRead> settled;
    if (listingGeneration) {
        settled = GenericTabInventoryValues::SettledDiaRead{};
        settled->listingGeneration = *listingGeneration;
        settled->startedAt = m_env.scheduler->clock().monotonic();
        settled->targets = scan.diaTargets;
        settled->tokens = scan.scanTokensByWindowID;
        settled->preserveUnobservedTabs = preserveUnobservedTabs;
    }
    CoalescedRefresh::runDetached(
        this, [reader = *service, targets = std::move(scan.diaTargets)] { return reader.snapshot(targets); },
        [this, generation, tokens = std::move(scan.scanTokensByWindowID), preserveUnobservedTabs,
         settled = std::move(settled)](DiaTabsSnapshot snapshot) {
            finishDiaTabRead(generation, snapshot, tokens, preserveUnobservedTabs, settled);
        },
        /*priority*/ -1);
}

bool AppState::isDiaTabReadSettled(const GenericTabScanTargets& scan, std::optional<quint64> listingGeneration,
                                   bool preserveUnobservedTabs) const
{
    const auto& settled = m_genericTabs.settledDiaRead;
    if (!settled || !listingGeneration || *listingGeneration != settled->listingGeneration)
        return false;
    if (m_env.scheduler->clock().monotonic() - settled->startedAt >= diaSettledReadLifetime)
        return false;
    // A read that kept unobserved tabs says nothing of one that drops them.
    if (settled->preserveUnobservedTabs && !preserveUnobservedTabs)
        return false;
    // Other windows, access, tabs, loading marks or a pending edit of the map: read again.
    return settled->targets == scan.diaTargets && settled->tokens == scan.scanTokensByWindowID
           && (settled->tabs.isSharedWith(m_tabs.genericTabsByWindowID) || settled->tabs == m_tabs.genericTabsByWindowID)
           && settled->loadingTabIDs == m_tabs.diaLoadingTabIDs && m_genericTabs.pendingClosedGenericTabIDs.isEmpty()
           && !m_tabActions.pendingGenericTabMovePresentation
           && (preserveUnobservedTabs || settled->currentWindowIDs == currentGenericTabWindowIDs(m_apps.runningApps));
}

void AppState::finishDiaTabRead(quint64 generation, const DiaTabsSnapshot& snapshot,
                                const QHash<quint32, BrowserProgramScanToken>& tokens, bool preserveUnobservedTabs,
                                std::optional<GenericTabInventoryValues::SettledDiaRead> settled)
{
    CoalescedRefresh& gate = m_tasks->diaTabs;
    if (!gate.isCurrent(generation))
        return;
    const bool again = gate.finish(generation);
    m_genericTabs.settledDiaRead.reset();

    // Windows the read did not visit keep the loading marks they had.
    QSet<QString> loading = m_tabs.diaLoadingTabIDs;
    if (snapshot.succeeded)
        loading = generic_tab_refresh_detail::loadingAfterRead(m_tabs.genericTabsByWindowID, loading,
                                                               snapshot.scannedWindowIDs, snapshot.loadingTabIDs);
    AccessibilityTabsSnapshot read{snapshot.succeeded, snapshot.scannedWindowIDs, snapshot.tabsByWindowID};
    const QSet<quint32> currentWindowIDs = currentGenericTabWindowIDs(m_apps.runningApps);
    updateGenericTabs(restrictedToCurrentScanTokens(std::move(read), tokens), currentWindowIDs, preserveUnobservedTabs,
                      loading);

    // Only a whole read: every window asked for listed with its tabs under current access, and
    // nothing pending that a read would change.
    bool whole = settled && !again && snapshot.succeeded && m_genericTabs.pendingClosedGenericTabIDs.isEmpty()
                 && !m_tabActions.pendingGenericTabMovePresentation;
    for (auto it = tokens.cbegin(); whole && it != tokens.cend(); ++it)
        whole = isBrowserProgramScanTokenCurrent(it.value()) && snapshot.scannedWindowIDs.contains(it.key())
                && snapshot.tabsByWindowID.contains(it.key());
    if (whole) {
        settled->currentWindowIDs = currentWindowIDs;
        settled->tabs = m_tabs.genericTabsByWindowID;
        settled->loadingTabIDs = m_tabs.diaLoadingTabIDs;
        m_genericTabs.settledDiaRead = std::move(settled);
    }
    if (again)
        refreshDiaTabs(m_apps.runningApps, true, false);
}

bool AppState::isRefreshingAccessibilityTabs() const
{
    return m_tasks->accessibilityTabs.isRunning();
}

void AppState::invalidateAccessibilityTabRefresh()
{
    m_tasks->accessibilityTabs.abandon();
}

void AppState::refreshAccessibilityTabs(const QList<RunningAppInfo>& apps, bool force, bool preserveUnobservedTabs)
{
    ++m_genericTabs.accessibilityRefreshRequests;
    if (!genericTabRefreshGatesPass(force))
        return;
    CoalescedRefresh& gate = m_tasks->accessibilityTabs;
    const bool windowsListing = m_tasks->browserWindows.isRefreshing();
    if (gate.isRunning() && !windowsListing) {
        if (force)
            gate.requestRerun();
        return;
    }
    const Duration now = m_env.scheduler->clock().monotonic();
    const auto& skippedAt = m_genericTabs.lastSettledAccessibilityReadSkippedAt;
    // Browsers whose own signs tell every change are read on those signs, never by the tick.
    bool followed = !force && m_env.browserTabChanges;
    bool anyBrowser = false;
    for (const RunningAppInfo& app : apps) {
        const bool browser = app.isRunning && browserProgramKind(app);
        anyBrowser = anyBrowser || browser;
        followed = followed && (!browser || browserTabsFollowed(app));
    }
    if (followed && anyBrowser) {
        keepLookingAtBrowserSignsOfLife();
        return;
    }
    const Duration interval = followed ? followedTabsRefreshInterval : accessibilityTabsRefreshInterval;
    if (!force && ((gate.lastStart() && now - *gate.lastStart() < interval) || (skippedAt && now - *skippedAt < interval)))
        return;
    // A read that would be made waits for the browsers' windows being listed; one that would not
    // (the browsers tell their changes, or the last read is recent) is not made after them either.
    if (windowsListing) {
        deferAccessibilityTabRefreshUntilBrowserWindows();
        return;
    }

    GenericTabScanTargets scan = accessibilityTabScanTargets(apps, true, false);
    if (scan.targets.isEmpty()) {
        m_genericTabs.pendingClosedGenericTabIDs.clear();
        return;
    }
    const QSet<quint32> currentWindowIDs = currentGenericTabWindowIDs(apps);
    const std::shared_ptr<AccessibilityTabsService> service = m_env.accessibilityTabsService;
    const bool fullDiskAccessEffective =
        m_background.fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    if (!service || !fullDiskAccessEffective || !isProcessTrusted()) {
        m_genericTabs.pendingClosedGenericTabIDs.clear();
        QuaymarkDiagnostics::debug(QStringLiteral("accessibility_tabs_refresh_skipped reason=%1")
                                       .arg(fullDiskAccessEffective ? QStringLiteral("accessibility")
                                                                    : QStringLiteral("full_disk_access")));
        refreshBrowserProgramAccess(m_apps.runningApps, false);
        return;
    }
    if (!preserveUnobservedTabs)
        pruneGenericTabs(currentWindowIDs);
    // The same inputs and the same windows would leave every map as it is: no read.
    std::optional<AccessibilityTabsService::ReadInputs> inputs = service->readInputs(scan.targets);
    if (isAccessibilityTabReadSettled(scan, inputs, currentWindowIDs, preserveUnobservedTabs)) {
        ++m_genericTabs.settledAccessibilityReadsSkipped;
        m_genericTabs.lastSettledAccessibilityReadSkippedAt = now;
        return;
    }

    if (gate.request(true) != CoalescedRefresh::Decision::Start)
        return;
    ++m_genericTabs.accessibilityReadsStarted;
    for (const RunningAppInfo& app : apps)
        if (app.isRunning && browserProgramKind(app))
            m_genericTabs.announcementsAtReadByAppID.insert(app.id, m_genericTabs.browserTabAnnouncements);
    const quint64 generation = gate.generation();
    std::optional<GenericTabInventoryValues::SettledAccessibilityRead> settled;
    if (inputs) {
        settled = GenericTabInventoryValues::SettledAccessibilityRead{};
        settled->inputs = std::move(*inputs);
        settled->targets = scan.targets;
        settled->tokens = scan.scanTokensByWindowID;
        settled->preserveUnobservedTabs = preserveUnobservedTabs;
    }
    CoalescedRefresh::runDetached(
        this,
        [reader = *service, targets = std::move(scan.targets), fullDiskAccess = m_background.fullDiskAccessSnapshot] {
            return reader.snapshot(targets, fullDiskAccess);
        },
        [this, generation, tokens = std::move(scan.scanTokensByWindowID), preserveUnobservedTabs,
         settled = std::move(settled)](AccessibilityTabsSnapshot snapshot) mutable {
            finishAccessibilityTabRead(generation, std::move(snapshot), tokens, preserveUnobservedTabs, std::move(settled));
        },
        /*priority*/ -1);
}

bool AppState::isAccessibilityTabReadSettled(const GenericTabScanTargets& scan,
                                             const std::optional<AccessibilityTabsService::ReadInputs>& inputs,
                                             const QSet<quint32>& currentWindowIDs, bool preserveUnobservedTabs) const
{
    const auto& settled = m_genericTabs.settledAccessibilityRead;
    if (!settled || !inputs || *inputs != settled->inputs)
        return false;
    // A read that kept unobserved tabs says nothing of one that drops them.
    if (settled->preserveUnobservedTabs && !preserveUnobservedTabs)
        return false;
    // Other windows, access, tabs or a pending edit of the map: read again.
    return settled->targets == scan.targets && settled->tokens == scan.scanTokensByWindowID
           && (settled->tabs.isSharedWith(m_tabs.genericTabsByWindowID) || settled->tabs == m_tabs.genericTabsByWindowID)
           && m_genericTabs.pendingClosedGenericTabIDs.isEmpty() && !m_tabActions.pendingGenericTabMovePresentation
           && settled->currentWindowIDs == currentWindowIDs;
}

AccessibilityTabsSnapshot AppState::restrictedToCurrentScanTokens(AccessibilityTabsSnapshot snapshot,
                                                                 const QHash<quint32, BrowserProgramScanToken>& tokens) const
{
    QSet<quint32> valid;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        if (isBrowserProgramScanTokenCurrent(it.value()))
            valid.insert(it.key());
    snapshot.observedWindowIDs.intersect(valid);
    snapshot.tablessWindowIDs.intersect(valid);
    snapshot.tabsByWindowID.removeIf([&](const auto& entry) { return !valid.contains(entry.key()); });
    QSet<QString> kept;
    for (const GenericWindowTabsInfo& window : std::as_const(snapshot.tabsByWindowID))
        for (const GenericTabInfo& tab : window.allTabs())
            if (snapshot.loadingTabIDs.contains(tab.id))
                kept.insert(tab.id);
    snapshot.loadingTabIDs = std::move(kept);
    return snapshot;
}

void AppState::finishAccessibilityTabRead(quint64 generation, AccessibilityTabsSnapshot snapshot,
                                          const QHash<quint32, BrowserProgramScanToken>& tokens, bool preserveUnobservedTabs,
                                          std::optional<GenericTabInventoryValues::SettledAccessibilityRead> settled)
{
    CoalescedRefresh& gate = m_tasks->accessibilityTabs;
    // A newer read, or a tab action, owns the flags now.
    if (!gate.isCurrent(generation))
        return;
    const bool again = gate.finish(generation);
    m_genericTabs.settledAccessibilityRead.reset();
    // Only a whole read: every window asked for read with tabs under current access (a window
    // without any counts a miss at each read), nothing taken from session files, and nothing
    // pending that a read would change.
    // A page still loading changes without a change of its tabs: such a read is never settled.
    bool whole = settled && !again && snapshot.isAccessibilityTrusted && !snapshot.readSessionFiles
                 && snapshot.loadingTabIDs.isEmpty();
    for (auto it = tokens.cbegin(); whole && it != tokens.cend(); ++it) {
        const auto read = snapshot.tabsByWindowID.constFind(it.key());
        whole = isBrowserProgramScanTokenCurrent(it.value()) && snapshot.observedWindowIDs.contains(it.key())
                && read != snapshot.tabsByWindowID.cend() && (read->singleTab || !read->tabs.isEmpty());
    }
    const QSet<quint32> currentWindowIDs = currentGenericTabWindowIDs(m_apps.runningApps);
    AccessibilityTabsSnapshot read = restrictedToCurrentScanTokens(std::move(snapshot), tokens);
    std::optional<QSet<QString>> loading;
    if (read.isAccessibilityTrusted)
        loading = generic_tab_refresh_detail::loadingAfterRead(m_tabs.genericTabsByWindowID, m_tabs.diaLoadingTabIDs,
                                                               read.observedWindowIDs - read.tablessWindowIDs,
                                                               read.loadingTabIDs);
    updateGenericTabs(read, currentWindowIDs, preserveUnobservedTabs, loading);
    if (whole && m_genericTabs.pendingClosedGenericTabIDs.isEmpty() && !m_tabActions.pendingGenericTabMovePresentation) {
        settled->currentWindowIDs = currentWindowIDs;
        settled->tabs = m_tabs.genericTabsByWindowID;
        m_genericTabs.settledAccessibilityRead = std::move(settled);
    }
    noteWholeBrowserReads(read, tokens);
    followRunningBrowsersTabChanges();
    // The shown tick rests only while every browser tells its own changes: one this read found
    // otherwise (not answering, a window without its tree) is read by the tick again from now on.
    if (m_loop.restsUntilTick != 0 && isPanelShown()
        && std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& app) {
               return app.isRunning && browserProgramKind(app) && !browserTabsFollowed(app);
           }))
        wakeRefreshTick();
    // A window scan held back while this read ran.
    accessibilityTabScanDidEnd();
    if (again)
        refreshAccessibilityTabs(m_apps.runningApps, true, false);
}

} // namespace quaymark
