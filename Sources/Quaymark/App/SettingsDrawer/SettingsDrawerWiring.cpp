#include "App/SettingsDrawer/SettingsDrawerWiring.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include <QPointer>

namespace quaymark {

SettingsDrawerWiring::Installed SettingsDrawerWiring::install(SettingsDrawerController& controller, QObject* owner,
                                                              Dependencies dependencies)
{
    SettingsDrawerRecentUseTracker::Dependencies history;
    history.runtimeStore = dependencies.runtimeStore ? dependencies.runtimeStore : &QuaymarkRuntimeStore::shared();
    history.notifications = dependencies.notifications;
    history.clock = dependencies.clock;
    history.validItemIDs = dependencies.validItemIDs ? std::move(dependencies.validItemIDs) : [] {
        QSet<QString> ids;
        for (const SettingsDrawerItem& item : SettingsDrawerCatalog::availableItems())
            ids.insert(item.id);
        return std::optional<QSet<QString>>(ids);
    };
    auto* tracker = new SettingsDrawerRecentUseTracker(std::move(history), owner);
    tracker->setObjectName(QStringLiteral("settingsDrawerRecentUse"));

    SettingsDrawerActions::Dependencies actionDependencies;
    actionDependencies.veroVavoroes = VeroVavoroService::shared();
    actionDependencies.recentUse = tracker;
    actionDependencies.permissionFlow = dependencies.permissionFlow;
    actionDependencies.settingsPanes = dependencies.settingsPanes;
    actionDependencies.sessionCommands = dependencies.sessionCommands;
    actionDependencies.workspace = dependencies.workspace;
    actionDependencies.scheduler = dependencies.scheduler;
    actionDependencies.panelFontSize = [] { return QuaymarkSetting<double>(QStringLiteral("Quaymark.panelFontSize"), 14.0).value(); };
    actionDependencies.openMotionSettings = [](double fontSize) {
        if (SystemMotionEffectsSettingsWindowService* motion = SystemMotionEffectsSettingsWindowService::shared())
            motion->open(fontSize);
    };
    actionDependencies.openBackgroundSoundsPicker = [](double fontSize) {
        if (BackgroundSoundsPickerWindowService* picker = BackgroundSoundsPickerWindowService::shared())
            picker->open(fontSize);
    };
    actionDependencies.openDefaultAppEditor = [](double fontSize) {
        if (FinderDrawerDefaultAppWindowService* editor = FinderDrawerDefaultAppWindowService::shared())
            editor->openEditor(std::nullopt, fontSize, {});
    };
    auto* actions = new SettingsDrawerActions(std::move(actionDependencies), owner);
    actions->setObjectName(QStringLiteral("settingsDrawerActions"));

    const QPointer<SettingsDrawerController> drawer(&controller);
    const QPointer<SettingsDrawerRecentUseTracker> recent(tracker);
    const QPointer<SettingsDrawerActions> tileActions(actions);
    controller.setContentFactory([drawer, recent, tileActions, dependencies] {
        SettingsDrawerViewEnvironment environment;
        environment.scheduler = dependencies.scheduler;
        environment.notifications = dependencies.notifications;
        environment.recentUse = recent;
        environment.actions = tileActions;
        environment.closeDrawer = [drawer] {
            if (drawer)
                drawer->hidePanel(true, true);
        };
        return new SettingsDrawerView(std::move(environment));
    });
    return {tracker, actions};
}

} // namespace quaymark
