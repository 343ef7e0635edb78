#include "Stores/AppState/AppState.hpp"

#include "Models/Browsers/Generic/AccessibilityTabCloseResult.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserTabShortcutPolicies.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/OffMainThread.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

#include <QPointer>

namespace quaymark {

namespace {

const QString activationChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString activationDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");
const QString activationFinderBundleIdentifier = QStringLiteral("com.apple.finder");

bool activationIsDia(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier && bundleIdentifier->compare(activationDiaBundleIdentifier, Qt::CaseInsensitive) == 0;
}

BrowserInteractionProcessIdentity activationInteractionProcess(const BrowserTabShortcutProcessIdentity& process)
{
    return {process.ownerPID, process.bundleIdentifier, process.launchDate.value_or(QDateTime())};
}

} // namespace

void AppState::prepareForContentActivation()
{
    if (PanelController* panel = PanelController::shared())
        panel->prepareForContentActivation();
}

const RunningAppInfo* AppState::windowOwner(const WindowInfo& window) const
{
    for (const RunningAppInfo& app : m_apps.runningApps)
        for (const WindowInfo& candidate : app.windows)
            if (candidate.id == window.id && candidate.ownerPID == window.ownerPID)
                return &app;
    return nullptr;
}

bool AppState::isListedWindow(const WindowInfo& window) const
{
    return windowOwner(window) != nullptr;
}

std::optional<QString> AppState::chromeWindowIDForActivation(const WindowInfo& window, const QString& appID) const
{
    // The Chrome read pairs every scripted window with its system window.
    for (const ChromeWindowTabsInfo& info : m_tabs.chromeTabsByChromeWindowID)
        if (info.systemWindowID == window.id && !info.chromeWindowID.isEmpty())
            return info.chromeWindowID;
    if (const BrowserWindowRegistry* registry = m_env.browserWindowRegistry.get()) {
        const QString found = registry->chromeWindowIDBySystemWindowID(appID, {window}).value(window.id);
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

void AppState::activate(const WindowInfo& window)
{
    prepareForContentActivation();
    const RunningAppInfo* owner = windowOwner(window);
    if (!owner || !owner->isRunning || owner->bundleIdentifier == activationFinderBundleIdentifier
        || !isTrackedBrowserApp(*owner)) {
        activatePlainWindow(window);
        return;
    }
    const QString appID = owner->id;
    const bool isOnScreen = m_env.browserWindowRegistry && m_env.browserWindowRegistry->isOnScreen(appID, window);
    if (!owner->bundleIdentifier) {
        activateAccessibilityBrowserWindow(window, appID);
        return;
    }
    const bool isChrome = *owner->bundleIdentifier == activationChromeBundleIdentifier;
    if (isChrome && !isOnScreen) {
        if (const auto chromeWindowID = chromeWindowIDForActivation(window, appID)) {
            activateChromeWindow(*chromeWindowID);
            return;
        }
    }
    if (activationIsDia(owner->bundleIdentifier)) {
        activateDiaBrowserWindow(window);
        return;
    }
    if (isChrome) {
        // On screen (or without a scripted window): raised like any window, never by script.
        const QPointer<AppState> self(this);
        runAfterGenericBrowserPermissions(
            AppFeatureName::activateWindow(), PermissionResumePolicy::automaticOnce, {},
            [self, window] { return self && self->isListedWindow(window); }, {},
            [self, window] {
                if (self)
                    self->activatePlainWindow(window);
            });
        return;
    }
    activateAccessibilityBrowserWindow(window, appID);
}

void AppState::activateChromeWindow(const QString& chromeWindowID)
{
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::activateWindow(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, chromeWindowID] {
            if (!self)
                return;
            const std::shared_ptr<ChromeTabsService> service = self->m_env.chromeTabsService;
            if (!service) {
                self->reportChromeAutomationFailure(AppFeatureName::activateWindow(),
                                                    ChromeAutomationFailureContext::browserAction);
                return;
            }
            // The script waits on the browser: off the main thread.
            runOffMainThread([service, chromeWindowID] { return service->activateWindow(chromeWindowID); },
                             [self](bool activated) {
                                 if (!self)
                                     return;
                                 if (!activated)
                                     self->reportChromeAutomationFailure(
                                         AppFeatureName::activateWindow(),
                                         ChromeAutomationFailureContext::browserAction);
                                 self->refreshBrowserWindowInventorySoon();
                             });
        });
}

void AppState::activateAccessibilityBrowserWindow(const WindowInfo& window, const QString& appID)
{
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        AppFeatureName::activateWindow(), PermissionResumePolicy::automaticOnce, {},
        [self, window] { return self && self->isListedWindow(window); }, {},
        [self, window, appID] {
            if (self)
                self->activateAccessibilityBrowserWindowAfterPermission(window, appID);
        });
}

void AppState::activateAccessibilityBrowserWindowAfterPermission(const WindowInfo& window, const QString& appID)
{
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<AccessibilityTabsService> service = m_env.accessibilityTabsService;
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!service || !coordinator) {
        finishAccessibilityBrowserWindowRestore(window, appID, AccessibilityWindowRestoreResult::failed);
        return;
    }
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<AccessibilityTabsService> service, std::shared_ptr<BrowserTabInteractionGenerationGate> gate,
       quint64 generation, WindowInfo window, QString appID) -> QCoro::Task<void> {
        // On the browser process's executor, behind every earlier action on that process.
        auto future = coordinator->serializedFuture(window.ownerPID, [service, gate, generation, window] {
            if (!gate->isCurrent(generation))
                return std::optional<AccessibilityWindowRestoreResult>();
            return std::optional<AccessibilityWindowRestoreResult>(service->restore(window));
        });
        const std::optional<AccessibilityWindowRestoreResult> result = co_await future;
        if (!self || !result || !gate->isCurrent(generation))
            co_return;
        self->finishAccessibilityBrowserWindowRestore(window, appID, *result);
    }(QPointer<AppState>(this), coordinator, service, gate, generation, window, appID);
}

void AppState::finishAccessibilityBrowserWindowRestore(const WindowInfo& window, const QString& appID,
                                                       AccessibilityWindowRestoreResult result)
{
    switch (result) {
    case AccessibilityWindowRestoreResult::restored:
        break;
    case AccessibilityWindowRestoreResult::windowGone: {
        removeBrowserWindowFromState(window, appID);
        const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                                      [&](const RunningAppInfo& candidate) { return candidate.id == appID; });
        if (app != m_apps.runningApps.cend()) {
            const RunningAppInfo found = *app;
            prepareForContentActivation();
            if (m_env.runningAppsService)
                m_env.runningAppsService->activateLikeDock(found);
            refreshRunningAppsSoon(true, true);
        }
        break;
    }
    case AccessibilityWindowRestoreResult::failed:
        if (isProcessTrusted())
            beep();
        else
            presentGenericBrowserPermissions(AppFeatureName::activateWindow(), {});
        break;
    }
    refreshBrowserWindowInventorySoon();
}

void AppState::activateDiaBrowserWindow(const WindowInfo& window)
{
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        AppFeatureName::activateWindow(), PermissionResumePolicy::automaticOnce, {activationDiaBundleIdentifier},
        [self, window] { return self && self->isListedWindow(window); }, {},
        [self, window] {
            if (self)
                self->activateDiaBrowserWindowAfterPermission(window);
        });
}

void AppState::activateDiaBrowserWindowAfterPermission(const WindowInfo& window)
{
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    if (!dia) {
        // Without Dia's scripting the window is restored like any browser window.
        const RunningAppInfo* owner = windowOwner(window);
        activateAccessibilityBrowserWindowAfterPermission(window, owner ? owner->id : QString());
        return;
    }
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!coordinator) {
        presentGenericBrowserPermissions(AppFeatureName::activateWindow(), {activationDiaBundleIdentifier});
        return;
    }
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<DiaTabsService> dia, std::shared_ptr<BrowserTabInteractionGenerationGate> gate, quint64 generation,
       WindowInfo window) -> QCoro::Task<void> {
        auto future = coordinator->serializedFuture(window.ownerPID, [dia, gate, generation, window] {
            if (!gate->isCurrent(generation))
                return std::optional<bool>();
            return std::optional<bool>(dia->focus(window.ownerPID, window.id, window.title));
        });
        const std::optional<bool> focused = co_await future;
        if (!self || !focused || !gate->isCurrent(generation))
            co_return;
        // Dia refused: its automation permission is the likely cause, so the guidance shows.
        if (!*focused)
            self->presentGenericBrowserPermissions(AppFeatureName::activateWindow(), {activationDiaBundleIdentifier});
        self->refreshBrowserWindowInventorySoon();
    }(QPointer<AppState>(this), coordinator, dia, gate, generation, window);
}

void AppState::activatePlainWindow(const WindowInfo& window)
{
    // Gated on Accessibility only, and only while the window is still listed.
    const QPointer<AppState> self(this);
    const auto raise = [self, window] {
        if (!self)
            return;
        if (self->m_env.accessibilityService)
            self->m_env.accessibilityService->raise(window);
        if (self->m_env.workspace && self->m_env.workspace->application(window.ownerPID))
            self->m_env.workspace->activate(window.ownerPID, platform::ActivationOption::None);
        if (self->m_env.accessibilityService)
            self->m_env.accessibilityService->raise(window);
        self->refreshRunningApps(false, true);
    };
    const RunningAppInfo* owner = windowOwner(window);
    const bool viaBrowserGate = owner && owner->bundleIdentifier == activationChromeBundleIdentifier
        && isTrackedBrowserApp(*owner);
    if (viaBrowserGate) {
        raise();
        return;
    }
    runAfterAccessibilityPermission(
        AppFeatureName::activateWindow(), PermissionResumePolicy::automaticOnce,
        [self, window] { return self && self->isListedWindow(window); }, {}, raise);
}

// --- Generic tabs ----------------------------------------------------------------------------------

bool AppState::isCurrentGenericTab(const GenericTabInfo& tab) const
{
    const auto window = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    return window != m_tabs.genericTabsByWindowID.constEnd() && window->ownerPID == tab.ownerPID
        && BrowserTabShortcutTargetLivenessPolicy::contains(tab, *window);
}

void AppState::select(const GenericTabInfo& genericTab)
{
    prepareForContentActivation();
    if (isBrowserTabMoveInProgress())
        return;
    const QString featureName = AppFeatureName::switchBrowserTab();
    QStringList bundleIdentifiers;
    if (genericTab.bundleIdentifier)
        bundleIdentifiers.append(*genericTab.bundleIdentifier);
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        featureName, PermissionResumePolicy::automaticOnce, bundleIdentifiers,
        [self, genericTab] { return self && self->isCurrentGenericTab(genericTab); }, {},
        [self, genericTab, featureName] {
            if (self)
                self->activateGenericTabAfterPermission(genericTab, true, featureName);
        });
}

void AppState::activateGenericTabAfterPermission(const GenericTabInfo& tab, bool keepsShortcutTarget,
                                                 const QString& featureName)
{
    const std::optional<BrowserTabShortcutProcessIdentity> process =
        m_env.workspace ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, tab.ownerPID, tab.bundleIdentifier)
                        : std::nullopt;
    if (!process) {
        beep();
        return;
    }
    const quint64 generation = keepsShortcutTarget
        ? selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::generic(tab, *process))
        : clearBrowserTabShortcutTargetNow();
    selectGenericTabInCache(tab);
    activateGenericTab(tab, *process, generation, featureName);
}

void AppState::selectGenericTabInCache(const GenericTabInfo& tab)
{
    const auto found = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    if (found == m_tabs.genericTabsByWindowID.constEnd())
        return;
    GenericWindowTabsInfo window = *found;
    const auto mark = [&](GenericTabInfo& candidate) {
        candidate.isSelected = candidate.id == tab.id;
        candidate.iconIsFallback = false;
    };
    for (GenericTabInfo& candidate : window.tabs)
        mark(candidate);
    if (window.singleTab)
        mark(*window.singleTab);
    QHash<quint32, GenericWindowTabsInfo> tabs = m_tabs.genericTabsByWindowID;
    tabs.insert(tab.windowID, std::move(window));
    setGenericTabsByWindowID(std::move(tabs));
}

void AppState::activateGenericTab(const GenericTabInfo& tab, const BrowserTabShortcutProcessIdentity& process,
                                  quint64 generation, const QString& featureName)
{
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!coordinator) {
        finishGenericTabActivation(generation, BrowserInteractionResult::browserUnavailable, featureName);
        return;
    }
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, AccessibilityBrowserTabTarget target,
       quint64 generation, QString featureName) -> QCoro::Task<void> {
        // Built outside the awaited expression: GCC 12 destroys temporaries of an awaited
        // expression twice, and this one holds the gate.
        BrowserInteractionCoordinator::ShouldContinue shouldContinue = [gate, generation] {
            return gate->isCurrent(generation);
        };
        auto selection = coordinator->selectTab(std::move(target), true, std::move(shouldContinue));
        const BrowserInteractionResult result = co_await selection;
        if (self)
            self->finishGenericTabActivation(generation, result, featureName);
    }(QPointer<AppState>(this), coordinator, gate, AccessibilityBrowserTabTarget{tab, activationInteractionProcess(process)},
      generation, featureName);
}

void AppState::finishGenericTabActivation(quint64 generation, BrowserInteractionResult result, const QString& featureName)
{
    if (!m_tabActions.browserTabInteractionGenerationGate->isCurrent(generation))
        return;
    switch (result) {
    case BrowserInteractionResult::success:
    case BrowserInteractionResult::cancelled:
        break;
    case BrowserInteractionResult::targetStale:
    case BrowserInteractionResult::browserUnavailable:
        clearBrowserTabShortcutTarget(generation);
        beep();
        break;
    case BrowserInteractionResult::permissionRequired:
        presentGenericBrowserPermissions(featureName, {});
        break;
    case BrowserInteractionResult::commandUnavailable:
    case BrowserInteractionResult::commandDisabled:
    case BrowserInteractionResult::invocationFailed:
    case BrowserInteractionResult::timedOut:
        beep();
        break;
    }
    refreshDiaTabs(m_apps.runningApps, true, false);
    refreshAccessibilityTabs(m_apps.runningApps, true, false);
}

// --- New tab ---------------------------------------------------------------------------------------

void AppState::newBrowserTab(const RunningAppInfo& app)
{
    if (!app.isRunning || app.bundleIdentifier == activationFinderBundleIdentifier)
        return;
    if (!isTrackedBrowserApp(app))
        return;
    const std::optional<BrowserProgramAccessSnapshot> snapshot = browserProgramAccessSnapshot(app);
    if (!snapshot)
        return;
    const QString appID = app.id;
    const qint32 pid = app.pid;
    const bool isChrome = snapshot->kind == BrowserProgramKind::chrome;
    const QPointer<AppState> self(this);
    submitPermissionGatedAction(
        AppFeatureName::newBrowserTab(), snapshot->permissions, PermissionResumePolicy::automaticOnce,
        [self, appID, pid] {
            return self
                && std::any_of(self->m_apps.runningApps.cbegin(), self->m_apps.runningApps.cend(),
                               [&](const RunningAppInfo& candidate) {
                                   return candidate.id == appID && candidate.pid == pid && candidate.isRunning;
                               });
        },
        [self, isChrome] {
            if (self && isChrome)
                self->m_tabActions.chromeAutomationPermissionCache.isConfirmed = false;
        },
        [self, appID, pid] {
            if (self)
                self->newBrowserTabAfterPermission(appID, pid);
        });
}

void AppState::newBrowserTabAfterPermission(const QString& appID, qint32 processID)
{
    const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& c) {
        return c.id == appID && c.pid == processID && c.isRunning;
    });
    if (app == m_apps.runningApps.cend()) {
        beep();
        return;
    }
    const RunningAppInfo found = *app;
    const std::optional<BrowserTabShortcutProcessIdentity> process =
        m_env.workspace ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, processID, found.bundleIdentifier)
                        : std::nullopt;
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!process || !coordinator) {
        beep();
        return;
    }
    if (m_env.runningAppsService)
        m_env.runningAppsService->activate(found);
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    const std::shared_ptr<platform::Workspace> workspace = m_env.workspace;
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, std::shared_ptr<platform::Workspace> workspace,
       quint64 generation, BrowserTabShortcutProcessIdentity process) -> QCoro::Task<void> {
        auto future = coordinator->serializedFuture(process.ownerPID, [coordinator, gate, workspace, generation, process] {
            if (!gate->isCurrent(generation) || !BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, process))
                return std::optional<BrowserInteractionResult>();
            return std::optional<BrowserInteractionResult>(
                coordinator->backend().perform(BrowserInteractionCommand::newTab, process.ownerPID));
        });
        const std::optional<BrowserInteractionResult> result = co_await future;
        if (!self || !result)
            co_return;
        self->finishNewBrowserTab(process, *result);
    }(QPointer<AppState>(this), coordinator, gate, workspace, generation, *process);
}

void AppState::answerNewBrowserTabResult(BrowserInteractionResult result)
{
    switch (result) {
    case BrowserInteractionResult::success:
    case BrowserInteractionResult::cancelled:
        break;
    case BrowserInteractionResult::permissionRequired:
        presentGenericBrowserPermissions(AppFeatureName::newBrowserTab(), {});
        break;
    case BrowserInteractionResult::targetStale:
    case BrowserInteractionResult::browserUnavailable:
    case BrowserInteractionResult::commandUnavailable:
    case BrowserInteractionResult::commandDisabled:
    case BrowserInteractionResult::invocationFailed:
    case BrowserInteractionResult::timedOut:
        beep();
        break;
    }
}

void AppState::finishNewBrowserTab(const BrowserTabShortcutProcessIdentity& process, BrowserInteractionResult result)
{
    answerNewBrowserTabResult(result);
    // That browser's windows and tabs are read again.
    refreshObservedBrowser(process.bundleIdentifier);
}

} // namespace quaymark
