#include "Stores/AppState.hpp"

#include "Platform/Accessibility.hpp"
#include "Platform/Workspace.hpp"
#include "Services/BrowserWindowInventoryService.hpp"
#include "Services/BrowserWindowRegistry.hpp"
#include "Services/RunningAppsService.hpp"
#include "Services/VerticalRunningAppPolicy.hpp"
#include "Stores/AppStateTasks.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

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
    const auto& tabs = m_env.seams.browserTabs;
    in.isRefreshingAccessibilityTabs = tabs && tabs->isRefreshingAccessibilityTabs();
    in.isAccessibilityTrusted = m_env.accessibility && m_env.accessibility->isProcessTrusted();
    return in;
}

BrowserWindowScanRequest AppState::ownBrowserWindowScanTargets(const std::optional<QString>& onlyAppID) const
{
    QList<platform::RunningApplication> processes;
    if (m_env.workspace)
        processes = m_env.workspace->runningApplications();
    BrowserWindowScanRequest request;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if ((onlyAppID && app.id != *onlyAppID) || !isTrackedBrowserApp(app))
            continue;
        BrowserWindowScanTarget target{app.id, app.name, app.bundleIdentifier, {}, {}};
        for (const platform::RunningApplication& process : std::as_const(processes)) {
            if (RunningAppsService::appID(process) != app.id)
                continue;
            target.processIDs.insert(process.pid);
            if (process.isHidden)
                target.hiddenProcessIDs.insert(process.pid);
        }
        if (target.processIDs.isEmpty())
            target.processIDs.insert(app.pid);
        request.targets.append(std::move(target));
    }
    return request;
}

std::optional<QList<RunningAppInfo>> AppState::mergeThroughBrowserWindowRegistry(const BrowserWindowInventorySnapshot& snapshot)
{
    BrowserWindowRegistry& registry = *m_env.browserWindowRegistry;
    QList<RunningAppInfo> apps = m_apps.runningApps;
    bool changed = false;
    for (const BrowserWindowInventoryAppSnapshot& scanned : snapshot.apps) {
        for (RunningAppInfo& app : apps) {
            if (app.id != scanned.appID || !app.isRunning || app.bundleIdentifier == QStringLiteral("com.apple.finder"))
                continue;
            QList<WindowInfo> windows = registry.apply(app.id, scanned);
            restoreChromeWindowMappingIfNeeded(app, windows);
            if (BrowserWindowPresentationPolicy::needsUpdate(app.windows, windows)) {
                app.windows = std::move(windows);
                changed = true;
            }
        }
    }
    if (!changed)
        return std::nullopt;
    return apps;
}

QList<RunningAppInfo> AppState::withRegisteredBrowserWindows(QList<RunningAppInfo> apps) const
{
    const BrowserWindowRegistry* registry = m_env.browserWindowRegistry.get();
    if (!registry)
        return apps;
    for (RunningAppInfo& app : apps) {
        if (!isTrackedBrowserApp(app))
            continue;
        QList<WindowInfo> windows = registry->cachedWindows(app.id);
        if (!windows.isEmpty())
            app.windows = std::move(windows);
    }
    return apps;
}

void AppState::refreshBrowserWindowInventory(bool force, const std::optional<QString>& onlyAppID)
{
    Q_UNUSED(force);
    const auto tabs = m_env.seams.browserTabs;
    const auto service = m_env.browserWindowInventory;
    if (!tabs && !(service && m_env.browserWindowRegistry))
        return;
    BrowserWindowScanRequest request;
    const auto decision = m_tasks->browserWindows.request(browserWindowRefreshInputs(), [&] {
        request = tabs ? tabs->browserWindowScanTargets(onlyAppID) : ownBrowserWindowScanTargets(onlyAppID);
        return !request.targets.isEmpty();
    });
    using Decision = BrowserWindowInventoryRefreshGate::Decision;
    if (decision == Decision::refreshProgramAccess) {
        // The access entries the targets come from predate the loss of trust: re-evaluate them.
        refreshBrowserProgramAccess(m_apps.runningApps, false);
        return;
    }
    if (decision != Decision::startScan)
        return;

    const qint64 generation = m_tasks->browserWindows.generation();
    const QPointer<AppState> self(this);
    BrowserTabsSeam::BrowserWindowScanner scanner;
    if (service)
        scanner = [copy = *service](const QList<BrowserWindowScanTarget>& targets) { return copy.snapshot(targets); };
    else
        scanner = tabs->browserWindowScanner();
    QThreadPool::globalInstance()->start(
        [self, scanner = std::move(scanner), request = std::move(request), generation] {
            BrowserWindowInventorySnapshot snapshot = scanner ? scanner(request.targets) : BrowserWindowInventorySnapshot{};
            // The central state may be gone by now: the application object receives the result
            // and the weak reference decides on the main thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, snapshot = std::move(snapshot), tokens = request.scanTokensByAppID, generation] {
                    if (self)
                        self->finishBrowserWindowScan(generation, snapshot, tokens);
                },
                Qt::QueuedConnection);
        },
        /*priority*/ -1);
}

void AppState::finishBrowserWindowScan(qint64 generation, const BrowserWindowInventorySnapshot& snapshot,
                                       const QHash<QString, BrowserProgramScanToken>& scanTokensByAppID)
{
    BrowserWindowInventoryRefreshGate& gate = m_tasks->browserWindows;
    if (!gate.finish(generation))
        return;
    // A drag, a scroll or a hidden panel that came meanwhile: the result is not applied now.
    if (BrowserWindowInventoryRefreshGate::guardsHold(browserWindowRefreshInputs())) {
        gate.markNeedsRefreshAfterCurrentRun(isPanelShown());
        return;
    }
    if (m_env.browserWindowRegistry) {
        if (auto merged = mergeThroughBrowserWindowRegistry(snapshot))
            publishRunningApps(std::move(*merged));
    } else if (const auto& tabs = m_env.seams.browserTabs) {
        if (auto merged = tabs->mergeBrowserWindowInventory(m_apps.runningApps, snapshot, scanTokensByAppID))
            publishRunningApps(std::move(*merged));
    }
    if (gate.needsRefreshAfterCurrentRun())
        refreshBrowserWindowInventory(false, std::nullopt);
}

void AppState::accessibilityTabScanDidEnd()
{
    if (m_tasks->browserWindows.consumeRefreshAfterAccessibilityTabs())
        refreshBrowserWindowInventory(false, std::nullopt);
}

} // namespace quaymark
