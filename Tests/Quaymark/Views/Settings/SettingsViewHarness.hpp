#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

namespace quaymark::settings_view_test {

// A settings view without pages over a central state of its own, whose configuration is the
// harness's store.
struct SettingsViewHarness {
    SettingsViewHarness()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        view = std::make_unique<SettingsView>(*state, navigation, SettingsPageRegistry{});
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    SettingsNavigationState navigation;
    std::unique_ptr<AppState> state;
    std::unique_ptr<SettingsView> view;
};

} // namespace quaymark::settings_view_test
