#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace quaymark::settings_view_test {

// A settings view over a central state of its own, with one configuration store for both (the
// view's settings find it through their host), a permission flow whose statuses the test sets,
// and the manual scheduler for the view's delayed work.
struct SettingsViewFixture : ::testing::Test {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    QHash<QString, TCCPermissionStatus> statuses;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    std::unique_ptr<AppState> state;
    SettingsNavigationState navigation;
    QWidget host;
    SettingsPageRegistry registry;
    SettingsView::Services services;
    SettingsView* view = nullptr;

    void SetUp() override
    {
        QuaymarkConfigurationStoreEnvironment::install(&host, &configuration);
        PermissionFlowCoordinator::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.statusReader = [this](const QuaymarkPermission& p) { return statuses.value(p.id(), TCCPermissionStatus::denied); };
        flow = std::make_shared<PermissionFlowCoordinator>(std::move(deps));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.permissionFlow = flow;
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        services.scheduler = &scheduler;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        host.resize(880, 700);
    }
    void TearDown() override
    {
        delete view;
        view = nullptr;
    }

    // The view with the registry and hooks set so far, shown.
    SettingsView& makeView(bool show = true)
    {
        auto hooks = services;
        registry.attachments.insert(registry.attachments.begin(), [hooks](SettingsView& v) { v.setServices(hooks); });
        view = new SettingsView(*state, navigation, registry, &host);
        host.layout()->addWidget(view);
        if (show)
            host.show();
        QCoreApplication::processEvents();
        return *view;
    }
    void advance(std::chrono::milliseconds by)
    {
        for (auto done = std::chrono::milliseconds(0); done < by; done += std::chrono::milliseconds(10)) {
            scheduler.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
        }
    }
    // A flow blocked on Accessibility: its presentation shows on the Permissions page.
    void blockOnAccessibility()
    {
        PermissionActionRequest request;
        request.featureName = QStringLiteral("Window Layout");
        request.permissions = {QuaymarkPermission::accessibility()};
        request.action = [] {};
        flow->setPendingRequest(request);
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
        for (int i = 0; i < 100 && !flow->presentation(); ++i)
            advance(std::chrono::milliseconds(10));
    }
};

} // namespace quaymark::settings_view_test
