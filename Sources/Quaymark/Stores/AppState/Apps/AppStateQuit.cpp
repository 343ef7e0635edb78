#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"

#include <QPointer>

#include <array>

namespace quaymark {

AppState& AppStateWindows::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateWindows::appState() const
{
    return static_cast<const AppState&>(*this);
}

namespace {

const QString quitFinderBundleIdentifier = QStringLiteral("com.apple.finder");
const QString quitChromeBundleIdentifier = QStringLiteral("com.google.Chrome");

// The passes of the saved-state wipe after a force quit, each counted from the end of the one before.
constexpr std::array<Duration, 3> forceQuitCleanupDelays{Duration(200), Duration(800), Duration(1600)};

} // namespace

void AppStateWindows::dropForceQuitRequest(const QString& appID)
{
    m_programAccess.forceQuitRequestTokens.remove(appID);
    if (m_apps.forceQuitRequestedAppIDs.remove(appID))
        Q_EMIT changed();
}

void AppStateWindows::quit(const RunningAppInfo& app)
{
    if (!app.isRunning)
        return;
    forgetAutoQuitStart(autoQuitKey(app.bundleIdentifier, app.bundleURL));
    dropForceQuitRequest(app.id);

    const QPointer<AppState> self(&appState());
    if (app.bundleIdentifier == quitFinderBundleIdentifier) {
        // Finder closes its windows instead; it takes no token and no re-check.
        runAfterFinderAutomationPermission(
            QuaymarkL10n::string(QStringLiteral("feature.quitFinder"), QStringLiteral("Quit Finder")),
            PermissionResumePolicy::manualRetry, [] { return true; }, {}, [self, app] {
                if (!self)
                    return;
                if (self->m_env.runningAppsService)
                    self->m_env.runningAppsService->quit(app);
                self->refreshRunningAppsSoon(false, true);
            });
        return;
    }

    const QUuid token = QUuid::createUuid();
    m_programAccess.forceQuitRequestTokens.insert(app.id, token);
    if (m_env.runningAppsService)
        m_env.runningAppsService->quit(app);
    if (m_env.scheduler) {
        m_env.scheduler->after(quitRecheckDelay, this, [self, app, token] {
            if (self)
                self->recheckQuit(app, token);
        });
    }
    appState().refreshRunningAppsSoon(false, true);
}

void AppStateWindows::recheckQuit(const RunningAppInfo& app, const QUuid& token)
{
    // A newer quit, a force quit or a finished re-check replaced or removed the token.
    const auto stored = m_programAccess.forceQuitRequestTokens.constFind(app.id);
    if (stored == m_programAccess.forceQuitRequestTokens.cend() || *stored != token)
        return;
    const bool stillRuns =
        m_env.runningAppsService && !m_env.runningAppsService->matchingRunningApplications(app).isEmpty();
    if (!stillRuns) {
        dropForceQuitRequest(app.id);
        return;
    }
    if (!m_apps.forceQuitRequestedAppIDs.contains(app.id)) {
        m_apps.forceQuitRequestedAppIDs.insert(app.id);
        Q_EMIT changed();
    }
}

void AppStateWindows::forceQuit(const RunningAppInfo& app)
{
    dropForceQuitRequest(app.id);
    if (!app.isRunning)
        return;

    const QPointer<AppState> self(&appState());
    if (app.bundleIdentifier == quitFinderBundleIdentifier) {
        runAfterFinderAutomationPermission(
            QuaymarkL10n::string(QStringLiteral("feature.forceQuitFinder"), QStringLiteral("Force Quit Finder")),
            PermissionResumePolicy::manualRetry, [] { return true; }, {}, [self, app] {
                if (!self)
                    return;
                if (self->m_env.runningAppsService)
                    self->m_env.runningAppsService->forceQuit(app);
                self->forgetAutoQuitStart(self->autoQuitKey(app.bundleIdentifier, app.bundleURL));
                self->refreshRunningAppsSoon(false, true);
            });
        return;
    }

    if (m_env.runningAppsService) {
        m_env.runningAppsService->forceQuit(app);
        // A process that outlives the force quit keeps the request, so the same control offers
        // Force Quit again until the running-app refresh sees the application gone.
        if (!m_env.runningAppsService->matchingRunningApplications(app).isEmpty())
            appState().recordForceQuitRequest(app.id);
    }
    forgetAutoQuitStart(autoQuitKey(app.bundleIdentifier, app.bundleURL));
    appState().refreshRunningAppsSoon(false, true);
    clearSavedStateWhileDying(app, 0);
}

void AppStateWindows::clearSavedStateWhileDying(const RunningAppInfo& app, int pass)
{
    if (!m_env.scheduler)
        return;
    const QPointer<AppState> self(&appState());
    // The dying process may write its window state again: it is deleted once more after each wait.
    m_env.scheduler->after(forceQuitCleanupDelays[std::size_t(pass)], this, [self, app, pass] {
        if (!self)
            return;
        if (self->m_env.runningAppsService)
            self->m_env.runningAppsService->clearSavedApplicationState(app);
        if (pass + 1 < int(forceQuitCleanupDelays.size()))
            self->clearSavedStateWhileDying(app, pass + 1);
        else
            self->refreshRunningApps(false, true);
    });
}

void AppStateWindows::relaunch(const RunningAppInfo& app)
{
    if (app.bundleIdentifier == quitChromeBundleIdentifier) {
        relaunchChrome(app);
        return;
    }
    if (m_env.runningAppsService)
        m_env.runningAppsService->relaunch(app, {});
    appState().refreshRunningApps(true, true);
    if (!m_env.scheduler)
        return;
    const QPointer<AppState> self(&appState());
    m_env.scheduler->after(relaunchRefreshDelay, this, [self] {
        if (self)
            self->refreshRunningApps(true, true);
    });
}

void AppStateWindows::relaunchChrome(const RunningAppInfo& app)
{
    if (m_env.runningAppsService)
        m_env.runningAppsService->relaunch(app, {QStringLiteral("--restore-last-session")});
    appState().refreshRunningApps(true, true);
    if (!m_env.scheduler)
        return;
    const QPointer<AppState> self(&appState());
    m_env.scheduler->after(chromeRelaunchRefreshDelay, this, [self] {
        if (!self)
            return;
        self->refreshRunningApps(true, true);
        self->refreshChromeTabs(self->m_apps.runningApps, true, false, false);
    });
}

} // namespace quaymark
