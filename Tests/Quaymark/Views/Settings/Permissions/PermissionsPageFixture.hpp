#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace permissionspagetest {

using namespace quaymark;

// Catches the links handed to the desktop for one scheme while it lives.
class LinkCatcher final : public QObject {
    Q_OBJECT
public:
    explicit LinkCatcher(QString scheme) : m_scheme(std::move(scheme)) { QDesktopServices::setUrlHandler(m_scheme, this, "open"); }
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

private:
    QString m_scheme;
};

// A settings view over a central state on a small simulated desktop with a permission flow
// whose checks the test applies itself.
class PermissionsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = desktopbuilder::make(desktopbuilder::trustedState());
        configuration = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, runtime.get());
        env.configuration = configuration.get();
        env.runtime = runtime.get();
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.trashDirectory = folder.filePath(QStringLiteral("Trash/files"));
        PermissionFlowCoordinator::Dependencies flowDeps;
        flowDeps.scheduler = &scheduler;
        flowDeps.statusReader = [](const QuaymarkPermission&) { return TCCPermissionStatus::denied; };
        env.permissionFlow = std::make_shared<PermissionFlowCoordinator>(std::move(flowDeps));
        state = std::make_unique<AppState>(std::move(env));
    }
    void TearDown() override
    {
        view.reset();
        state.reset();
    }

    void makeView(SettingsPageRegistry registry = {})
    {
        view = std::make_unique<SettingsView>(*state, navigation, std::move(registry));
        view->resize(880, 920);
    }
    PermissionFlowCoordinator& flow() { return *state->permissionFlow(); }

    // Shows a flow for these permissions with the given states (any not named is missing).
    void presentFlow(const QList<QuaymarkPermission>& permissions, const QHash<QString, TCCPermissionStatus>& raw = {},
                     const QString& featureName = QStringLiteral("Tab Search"))
    {
        PermissionActionRequest request;
        request.featureName = featureName;
        request.permissions = permissions;
        request.action = [this] { ++actionRuns; };
        flow().setPendingRequest(request);
        FullDiskAccessSnapshot fullDiskAccess;
        fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::unavailable;
        flow().apply(raw, fullDiskAccess, ScreenRecordingEffectiveState::unavailable, orderedUniquePermissions(permissions),
                     *flow().pendingRequest(), flow().refreshGeneration(), false,
                     PermissionFlowCoordinator::CheckIntent::presentationOnly);
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<AppState> state;
    SettingsNavigationState navigation;
    std::unique_ptr<SettingsView> view;
    int actionRuns = 0;
};

} // namespace permissionspagetest
