#include "App/SettingsDrawer/SettingsDrawerActionsWiring.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Platform.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"

#include <QMessageBox>
#include <QPointer>

namespace quaymark {

SettingsDrawerActions* SettingsDrawerActionsWiring::install(Dependencies dependencies, QObject* owner)
{
    SettingsDrawerActions::Dependencies actions;
    actions.veroVavoroes = VeroVavoroService::shared();
    actions.recentUse = dependencies.recentUse;
    actions.permissionFlow = dependencies.state.permissionFlow().get();
    actions.settingsPanes = dependencies.platform.settingsPanes;
    actions.sessionCommands = dependencies.platform.sessionCommands;
    actions.workspace = dependencies.platform.workspace;
    actions.openDefaultAppEditor = [](double panelFontSize) {
        if (FinderDrawerDefaultAppWindowService* editor = FinderDrawerDefaultAppWindowService::shared())
            editor->openEditor(std::nullopt, panelFontSize, [](const std::optional<QString>&) {});
    };
    actions.openMotionSettings = [](double panelFontSize) {
        if (SystemMotionEffectsSettingsWindowService* motion = SystemMotionEffectsSettingsWindowService::shared())
            motion->open(panelFontSize);
    };
    actions.openBackgroundSoundsPicker = [](double panelFontSize) {
        if (BackgroundSoundsPickerWindowService* picker = BackgroundSoundsPickerWindowService::shared())
            picker->open(panelFontSize);
    };
    actions.runAlert = [state = &dependencies.state](QMessageBox& alert) { return state->runAlert(alert); };
    actions.panelFontSize = [store = &dependencies.configuration] { return store->configuration().appearance.panelFontSize; };
    actions.scheduler = &dependencies.scheduler;
    auto* result = new SettingsDrawerActions(std::move(actions), owner);
    result->setObjectName(QStringLiteral("settingsDrawerActions"));
    result->setCloseDrawer([controller = QPointer<SettingsDrawerController>(&dependencies.controller)] {
        if (controller)
            controller->hidePanel(true, true);
    });
    return result;
}

} // namespace quaymark
