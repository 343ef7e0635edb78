#include "Stores/AppState/AppState.hpp"

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/OffMainThread.hpp"

#include <QPointer>

namespace quaymark {

namespace {

const QString windowsChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString windowsDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");
const QString windowsFinderBundleIdentifier = QStringLiteral("com.apple.finder");

bool listsWindow(const RunningAppInfo& app, const WindowInfo& window)
{
    for (const WindowInfo& candidate : app.windows)
        if (candidate.id == window.id && candidate.ownerPID == window.ownerPID)
            return true;
    return false;
}

QSet<quint32> windowIDsOf(const RunningAppInfo& app)
{
    QSet<quint32> ids;
    for (const WindowInfo& window : app.windows)
        ids.insert(window.id);
    return ids;
}

} // namespace

// ---- Closing windows -----------------------------------------------------------------------------

bool AppStateWindows::qualifiesForBrowserWindowClose(const RunningAppInfo& app) const
{
    return app.isRunning && app.bundleIdentifier != windowsFinderBundleIdentifier
        && VerticalRunningAppPolicy::allows(app.bundleIdentifier, app.bundleURL) && !appState().isConversationApp(app);
}

void AppState::close(const WindowInfo& window)
{
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (qualifiesForBrowserWindowClose(app) && listsWindow(app, window)) {
            closeBrowserWindow(window, RunningAppInfo(app));
            return;
        }
    }
    const QPointer<AppState> self(&appState());
    runAfterAccessibilityPermission(
        AppFeatureName::closeWindow(), PermissionResumePolicy::manualRetry,
        [self, window] { return self && self->isListedWindow(window); }, {},
        [self, window] {
            if (self)
                self->closeWindowAfterPermission(window);
        });
}

void AppStateWindows::closeWindowAfterPermission(const WindowInfo& window)
{
    if (m_env.workspace && m_env.workspace->application(window.ownerPID))
        m_env.workspace->activate(window.ownerPID, platform::ActivationOption::None);
    if (m_env.accessibilityService)
        m_env.accessibilityService->close(window);
    appState().refreshRunningApps(false, true);
    appState().refreshRunningAppsSoon(true, true);
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (qualifiesForBrowserWindowClose(app) && listsWindow(app, window)) {
            appState().refreshBrowserWindowInventorySoon();
            break;
        }
    }
}

void AppStateWindows::closeBrowserWindow(const WindowInfo& window, const RunningAppInfo& app)
{
    const QPointer<AppState> self(&appState());
    const QString appID = app.id;
    const auto isStillValid = [self, window, appID] {
        if (!self)
            return false;
        for (const RunningAppInfo& candidate : self->m_apps.runningApps)
            if (candidate.id == appID)
                return listsWindow(candidate, window);
        return false;
    };

    if (app.bundleIdentifier == windowsChromeBundleIdentifier) {
        QString chromeWindowID = m_chromeTabs.chromeWindowIDBySystemWindowID.value(window.id);
        if (chromeWindowID.isEmpty() && m_env.browserWindowRegistry)
            chromeWindowID = m_env.browserWindowRegistry->chromeWindowIDBySystemWindowID(appID, {window}).value(window.id);
        if (!chromeWindowID.isEmpty()) {
            // The gate beeps while a Chrome failure check runs and skips itself on the fast path.
            runAfterChromeAutomationPermission(AppFeatureName::closeWindow(), true, PermissionResumePolicy::manualRetry,
                                               isStillValid, {}, [self, window, appID, chromeWindowID] {
                                                   if (self)
                                                       self->closeChromeWindow(window, appID, chromeWindowID);
                                               });
            return;
        }
    }

    const bool isDia = app.bundleIdentifier
        && app.bundleIdentifier->compare(windowsDiaBundleIdentifier, Qt::CaseInsensitive) == 0;
    runAfterGenericBrowserPermissions(AppFeatureName::closeWindow(), PermissionResumePolicy::manualRetry,
                                      isDia ? QStringList{windowsDiaBundleIdentifier} : QStringList{}, isStillValid, {},
                                      [self, window, appID, isDia] {
                                          if (self)
                                              self->closeGenericBrowserWindowAfterPermission(window, appID, isDia);
                                      });
}

void AppStateWindows::closeChromeWindow(const WindowInfo& window, const QString& appID, const QString& chromeWindowID)
{
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const QPointer<AppState> self(&appState());
    const auto finish = [self, window, appID](bool closed) {
        if (!self)
            return;
        if (closed)
            self->removeBrowserWindowFromState(window, appID);
        else
            self->reportChromeAutomationFailure(AppFeatureName::closeWindow(), ChromeAutomationFailureContext::browserAction);
        self->refreshBrowserWindowInventorySoon();
    };
    if (!service) {
        finish(false);
        return;
    }
    // The script waits on the browser: off the main thread.
    runOffMainThread([service, chromeWindowID] { return service->closeWindow(chromeWindowID); }, finish);
}

void AppStateWindows::closeGenericBrowserWindowAfterPermission(const WindowInfo& window, const QString& appID, bool isDia)
{
    const quint64 generation = appState().clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    const std::shared_ptr<DiaTabsService> dia = isDia ? m_env.diaTabsService : nullptr;
    const std::shared_ptr<AccessibilityTabsService> tabs = isDia ? nullptr : m_env.accessibilityTabsService;
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;

    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<DiaTabsService> dia, std::shared_ptr<AccessibilityTabsService> tabs,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, quint64 generation, WindowInfo window, QString appID,
       bool isDia) -> QCoro::Task<void> {
        std::optional<bool> closed;
        if (coordinator && (dia || tabs)) {
            // On the browser process's executor, behind every earlier action on that process; a
            // newer tab interaction skips the close.
            auto future = coordinator->serializedFuture(window.ownerPID, [dia, tabs, gate, generation, window] {
                if (!gate->isCurrent(generation))
                    return std::optional<bool>();
                return std::optional<bool>(dia ? dia->close(window) : tabs->close(window));
            });
            closed = co_await future;
            if (!closed)
                co_return;
        } else {
            closed = false;
        }
        if (!self)
            co_return;
        if (*closed) {
            self->removeBrowserWindowFromState(window, appID);
        } else if (isDia) {
            self->presentGenericBrowserPermissions(AppFeatureName::closeWindow(), {windowsDiaBundleIdentifier});
        } else if (self->isProcessTrusted()) {
            self->beep();
        } else {
            self->presentGenericBrowserPermissions(AppFeatureName::closeWindow(), {});
        }
        self->refreshBrowserWindowInventorySoon();
    }(QPointer<AppState>(&appState()), coordinator, dia, tabs, gate, generation, window, appID, isDia);
}

// ---- New windows ---------------------------------------------------------------------------------

const RunningAppInfo* AppStateWindows::runningEntry(const QString& appID) const
{
    for (const RunningAppInfo& app : m_apps.runningApps)
        if (app.id == appID && app.isRunning)
            return &app;
    return nullptr;
}

void AppStateWindows::newWindow(const RunningAppInfo& given, std::function<void()> onWindowCreated)
{
    const RunningAppInfo* entry = runningEntry(given.id);
    const RunningAppInfo app = entry ? *entry : given;
    if (app.isRunning && m_env.workspace) {
        const auto process = m_env.workspace->application(app.pid);
        if (process && process->activationPolicy != platform::ActivationPolicy::Regular)
            return;
    }
    if (app.bundleIdentifier && NewWindowActionPolicy::unsupportedBundleIdentifiers().contains(*app.bundleIdentifier))
        return;
    if (!app.isRunning) {
        newWindowAfterPermission(app, std::move(onWindowCreated));
        return;
    }
    const QPointer<AppState> self(&appState());
    const auto action = [self, app, onWindowCreated] {
        if (self)
            self->newWindowAfterPermission(app, onWindowCreated);
    };
    if (app.bundleIdentifier == windowsFinderBundleIdentifier) {
        runAfterFinderAutomationPermission(AppFeatureName::newWindow(), PermissionResumePolicy::automaticOnce,
                                           [] { return true; }, {}, action);
        return;
    }
    const QString appID = app.id;
    runAfterAccessibilityPermission(
        AppFeatureName::newWindow(), PermissionResumePolicy::automaticOnce,
        [self, appID] { return self && self->runningEntry(appID) != nullptr; }, {}, action);
}

void AppStateWindows::newWindowAfterPermission(const RunningAppInfo& given, std::function<void()> onWindowCreated)
{
    const RunningAppInfo* entry = runningEntry(given.id);
    const RunningAppInfo app = entry ? *entry : given;
    std::optional<NewWindowCreationConfirmation> confirmation;
    if (app.isRunning)
        confirmation = NewWindowCreationConfirmation{windowIDsOf(app)};
    if (m_env.runningAppsService)
        m_env.runningAppsService->activate(app);
    runNewWindowCommand(app, std::move(confirmation), std::move(onWindowCreated));
}

QCoro::Task<void> AppStateWindows::runNewWindowCommand(RunningAppInfo app, std::optional<NewWindowCreationConfirmation> confirmation,
                                                std::function<void()> onWindowCreated)
{
    const QPointer<AppState> self(&appState());
    if (!m_env.scheduler || !m_env.runningAppsService)
        co_return;
    Scheduler& scheduler = *m_env.scheduler;
    const std::shared_ptr<RunningAppsService> service = m_env.runningAppsService;
    co_await scheduler.delay(newWindowCommandDelay);
    if (!self)
        co_return;
    const bool succeeded = co_await service->newWindow(app);
    if (!self)
        co_return;
    if (!succeeded) {
        if (isProcessTrusted()) {
            beep();
        } else if (m_env.permissionFlow) {
            // Only the guidance: nothing runs once the permission is granted.
            m_env.permissionFlow->setPendingRequest(permissionGatedRequest(
                AppFeatureName::newWindow(), {QuaymarkPermission::accessibility()}, PermissionResumePolicy::automaticOnce,
                [] { return true; }, {}, [] {}));
            m_env.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
        }
        co_return;
    }
    if (onWindowCreated)
        onWindowCreated();
    appState().refreshRunningAppsSoon(true, true);
    if (appState().isTrackedBrowserApp(app))
        appState().refreshBrowserWindowInventorySoon();
    co_await scheduler.delay(newWindowRefreshDelay);
    if (!self)
        co_return;
    service->windowListService().clearTitleCache(app.pid);
    appState().refreshRunningApps(false, true);
    co_await confirmNewWindowCreationIfNeeded(app.id, std::move(confirmation));
}

QCoro::Task<void> AppStateWindows::confirmNewWindowCreationIfNeeded(QString appID,
                                                             std::optional<NewWindowCreationConfirmation> confirmation)
{
    if (!confirmation || !m_env.scheduler)
        co_return;
    const auto hasNoNewWindow = [this, &appID, &confirmation] {
        const RunningAppInfo* entry = nullptr;
        for (const RunningAppInfo& app : m_apps.runningApps)
            if (app.id == appID) {
                entry = &app;
                break;
            }
        return entry ? windowIDsOf(*entry).subtract(confirmation->existingWindowIDs).isEmpty() : true;
    };
    if (!hasNoNewWindow())
        co_return;
    const QPointer<AppState> self(&appState());
    co_await m_env.scheduler->delay(newWindowConfirmationDelay);
    if (!self)
        co_return;
    appState().refreshRunningApps(false, true);
    // An application that quit meanwhile gives no beep.
    if (runningEntry(appID) && hasNoNewWindow())
        beep();
}

} // namespace quaymark
