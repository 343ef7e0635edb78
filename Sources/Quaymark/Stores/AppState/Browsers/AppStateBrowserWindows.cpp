#include "Stores/AppState/AppState.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Foundation/CoalescedRefresh.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

bool AppState::isTrackedBrowserApp(const RunningAppInfo& app) const
{
    return BrowserProgramClassification::isTrackedBrowserApp(app, &VerticalRunningAppPolicy::allows);
}

namespace {

// What the Chromium-browser cache already knows of a bundle; nothing is examined here.
std::optional<bool> cachedChromiumAnswer(const QUrl& bundleURL)
{
    return VerticalRunningAppPolicy::chromiumBrowserCache().result(VerticalRunningAppPolicy::standardizedBundlePath(bundleURL));
}

} // namespace

std::optional<BrowserProgramKind> AppState::browserProgramKind(const RunningAppInfo& app) const
{
    const bool isChromium = app.bundleURL && cachedChromiumAnswer(*app.bundleURL).value_or(false);
    return BrowserProgramAccessPolicy::kind(app.bundleIdentifier, isChromium);
}

QList<BrowserProgramDescriptor> AppState::browserProgramDescriptors(const QList<RunningAppInfo>& apps) const
{
    return BrowserProgramClassification::browserProgramDescriptors(apps, &BrowserProgramAccessPolicy::kind,
                                                                   &cachedChromiumAnswer);
}

const BrowserWindowInventoryRefreshGate& AppState::browserWindowInventoryState() const
{
    return m_tasks->browserWindows;
}

BrowserWindowInventoryRefreshGate::Inputs AppState::browserWindowRefreshInputs() const
{
    BrowserWindowInventoryRefreshGate::Inputs in;
    in.isDragActive = isDragActive();
    in.secondsSinceScroll = std::chrono::duration<double>(since(m_panel.lastPanelScrollActivityAt)).count();
    in.isPanelShown = isPanelShown();
    if (!in.isPanelShown) {
        // Only a hidden panel looks at the options, read together under the store's lock.
        const auto options = m_env.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
            return std::pair(c.appearance.browserTabPreviewEnabled, c.appearance.browserModuleEnabled);
        });
        in.browserTabPreviewEnabled = options.first;
        in.browserModuleEnabled = options.second;
    }
    in.isRefreshingAccessibilityTabs = isRefreshingAccessibilityTabs();
    in.isAccessibilityTrusted = m_env.accessibility && m_env.accessibility->isProcessTrusted();
    return in;
}

bool AppState::isVerticalListApp(const RunningAppInfo& app) const
{
    return app.isRunning && app.bundleIdentifier != QStringLiteral("com.apple.finder")
        && VerticalRunningAppPolicy::allows(app.bundleIdentifier, app.bundleURL);
}

namespace {

// Same windows and owners in the same order, and pairwise equal titles.
bool accessBrowserWindowListsAgree(const QList<WindowInfo>& current, const QList<WindowInfo>& remembered)
{
    if (current.size() != remembered.size())
        return false;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].id != remembered[i].id || current[i].ownerPID != remembered[i].ownerPID
            || current[i].title != remembered[i].title)
            return false;
    }
    return true;
}

} // namespace

QList<RunningAppInfo> AppState::mergingStableBrowserWindows(QList<RunningAppInfo> apps) const
{
    const BrowserWindowRegistry* registry = m_env.browserWindowRegistry.get();
    if (!registry)
        return apps;
    for (RunningAppInfo& app : apps) {
        if (!isVerticalListApp(app))
            continue;
        QList<WindowInfo> remembered = registry->cachedWindows(app.id);
        // Agreeing lists keep the current frames; an app the registry does not know shows no
        // windows until a scan has covered it.
        if (!accessBrowserWindowListsAgree(app.windows, remembered))
            app.windows = std::move(remembered);
    }
    return apps;
}

BrowserWindowScanRequest AppState::browserWindowScanTargets(const std::optional<QString>& onlyAppID) const
{
    BrowserWindowScanRequest request;
    QList<const RunningAppInfo*> chosen;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if ((onlyAppID && app.id != *onlyAppID) || !isVerticalListApp(app))
            continue;
        const auto token = browserProgramScanToken(app);
        if (!token)
            continue;
        request.scanTokensByAppID.insert(app.id, *token);
        chosen.append(&app);
    }
    // The workspace's processes are grouped only for a request that has targets.
    if (chosen.isEmpty())
        return request;
    QHash<QString, QSet<qint32>> processIDsByAppID;
    QHash<QString, QSet<qint32>> hiddenProcessIDsByAppID;
    if (m_env.workspace) {
        for (const platform::RunningApplication& process : m_env.workspace->runningApplications()) {
            if (process.activationPolicy != platform::ActivationPolicy::Regular)
                continue;
            const QString appID = RunningAppsService::appID(process);
            processIDsByAppID[appID].insert(process.pid);
            if (process.isHidden)
                hiddenProcessIDsByAppID[appID].insert(process.pid);
        }
    }
    for (const RunningAppInfo* app : std::as_const(chosen)) {
        BrowserWindowScanTarget target{app->id, app->name, app->bundleIdentifier, processIDsByAppID.value(app->id),
                                       hiddenProcessIDsByAppID.value(app->id)};
        target.processIDs.insert(app->pid);
        request.targets.append(std::move(target));
    }
    return request;
}

bool AppState::applyBrowserWindowInventory(const BrowserWindowInventorySnapshot& snapshot)
{
    BrowserWindowRegistry* registry = m_env.browserWindowRegistry.get();
    if (!registry || m_apps.runningApps.isEmpty())
        return false;
    QHash<QString, const BrowserWindowInventoryAppSnapshot*> entries;
    for (const BrowserWindowInventoryAppSnapshot& entry : snapshot.apps)
        entries.insert(entry.appID, &entry);
    QList<RunningAppInfo> apps = m_apps.runningApps;
    bool changed = false;
    for (RunningAppInfo& app : apps) {
        const auto entry = entries.constFind(app.id);
        if (entry == entries.constEnd() || !isVerticalListApp(app))
            continue;
        QList<WindowInfo> windows = registry->apply(app.id, **entry);
        restoreChromeWindowMappingIfNeeded(app, windows);
        if (BrowserWindowPresentationPolicy::needsUpdate(app.windows, windows)) {
            app.windows = std::move(windows);
            changed = true;
        }
    }
    if (!changed)
        return false;
    publishRunningApps(std::move(apps));
    return true;
}

void AppState::refreshBrowserWindowInventory(bool force, const std::optional<QString>& onlyAppID)
{
    Q_UNUSED(force);
    const auto service = m_env.browserWindowInventory;
    if (!service || !m_env.browserWindowRegistry)
        return;
    BrowserWindowScanRequest request;
    const auto decision = m_tasks->browserWindows.request(browserWindowRefreshInputs(), [&] {
        request = browserWindowScanTargets(onlyAppID);
        return !request.targets.isEmpty();
    });
    using Decision = BrowserWindowInventoryRefreshGate::Decision;
    if (decision == Decision::refreshProgramAccess) {
        // Without trust no window can be read: the probe shows the programs as locked.
        refreshBrowserProgramAccess(m_apps.runningApps, false);
        return;
    }
    if (decision != Decision::startScan)
        return;

    const qint64 generation = m_tasks->browserWindows.generation();
    const QPointer<AppState> self(this);
    CoalescedRefresh::runDetached(
        this, [copy = *service, targets = request.targets] { return copy.snapshot(targets); },
        [self, tokens = request.scanTokensByAppID, generation](BrowserWindowInventorySnapshot snapshot) {
            if (self)
                self->finishBrowserWindowScan(generation, snapshot, tokens);
        },
        /*priority*/ -1);
}

bool AppState::mayApplyBrowserWindowScan() const
{
    return !BrowserWindowInventoryRefreshGate::guardsHold(browserWindowRefreshInputs());
}

void AppState::forceTabRefreshesAfterBrowserWindows(bool chrome, bool others)
{
    if (chrome)
        refreshChromeTabs(m_apps.runningApps, true, false, false);
    if (others) {
        refreshDiaTabs(m_apps.runningApps, true, false);
        refreshAccessibilityTabs(m_apps.runningApps, true, false);
    }
}

void AppState::finishBrowserWindowScan(qint64 generation, const BrowserWindowInventorySnapshot& snapshot,
                                       const QHash<QString, BrowserProgramScanToken>& scanTokensByAppID)
{
    BrowserWindowInventoryRefreshGate& gate = m_tasks->browserWindows;
    if (!gate.finish(generation))
        return;
    // A drag, a scroll or a hidden panel that came meanwhile: the result is not applied now.
    if (!mayApplyBrowserWindowScan()) {
        gate.markNeedsRefreshAfterCurrentRun(isPanelShown());
        return;
    }
    // Programs that lost their access state during the scan keep what they had.
    QHash<QString, BrowserProgramScanToken> kept;
    for (auto it = scanTokensByAppID.cbegin(); it != scanTokensByAppID.cend(); ++it) {
        if (isBrowserProgramScanTokenCurrent(it.value()))
            kept.insert(it.key(), it.value());
    }
    BrowserWindowInventorySnapshot current;
    for (const BrowserWindowInventoryAppSnapshot& entry : snapshot.apps) {
        if (kept.contains(entry.appID))
            current.apps.append(entry);
    }
    const bool changed = applyBrowserWindowInventory(current);
    // A completed recovery has already forced the tab and conversation reads.
    if (!completePendingBrowserProgramRecoveries(kept)) {
        const bool chrome = changed || m_tabs.chromeTabsByChromeWindowID.isEmpty();
        const bool deferredTabScan = gate.consumeAccessibilityTabRefreshAfterCurrentRun();
        forceTabRefreshesAfterBrowserWindows(chrome, changed || deferredTabScan);
    }
    if (gate.needsRefreshAfterCurrentRun())
        refreshBrowserWindowInventory(false, std::nullopt);
}

void AppState::refreshBrowserWindowInventorySoon()
{
    m_tasks->browserWindowInventorySoon.request([this] { refreshBrowserWindowInventory(false, std::nullopt); });
}

void AppState::deferAccessibilityTabRefreshUntilBrowserWindows()
{
    m_tasks->browserWindows.markAccessibilityTabRefreshAfterCurrentRun();
}

void AppState::removeBrowserWindowFromState(const WindowInfo& window, const QString& appID)
{
    if (!m_env.browserWindowRegistry)
        return;
    QList<WindowInfo> remaining = m_env.browserWindowRegistry->remove(window, appID);
    QList<RunningAppInfo> apps = m_apps.runningApps;
    const auto app = std::find_if(apps.begin(), apps.end(), [&](const RunningAppInfo& a) { return a.id == appID; });
    if (app == apps.end())
        return;
    app->windows = std::move(remaining);

    QHash<QString, ChromeWindowTabsInfo> chromeTabs = m_tabs.chromeTabsByChromeWindowID;
    chromeTabs.removeIf([&](const auto& entry) { return entry.value().systemWindowID == window.id; });
    setChromeTabsByChromeWindowID(std::move(chromeTabs));
    QHash<quint32, GenericWindowTabsInfo> genericTabs = m_tabs.genericTabsByWindowID;
    genericTabs.remove(window.id);
    setGenericTabsByWindowID(std::move(genericTabs));
    publishRunningApps(std::move(apps));
}

void AppState::prefetchBrowserHistoryMenus(const QList<RunningAppInfo>& apps)
{
    const auto& menus = m_env.seams.historyMenus;
    if (!menus)
        return;
    QSet<QString> appIDs;
    for (const RunningAppInfo& app : apps)
        appIDs.insert(app.id);
    menus->prune(appIDs);
    const bool trusted = m_env.accessibility && m_env.accessibility->isProcessTrusted();
    const Duration now = m_env.scheduler->clock().monotonic();
    for (const RunningAppInfo& app : apps) {
        if (!trusted || !app.isRunning || !browserProgramScanToken(app)
            || !menus->supports(app.bundleIdentifier, app.bundleURL))
            continue;
        // A snapshot loaded less than 2 s ago is still warm.
        if (const auto loaded = menus->lastLoadedAt(app.id, app.pid); loaded && now - *loaded < seconds(2.0))
            continue;
        menus->request(app.id, app.pid);
    }
}

void AppState::accessibilityTabScanDidEnd()
{
    if (m_tasks->browserWindows.consumeRefreshAfterAccessibilityTabs())
        refreshBrowserWindowInventory(false, std::nullopt);
}

} // namespace quaymark
