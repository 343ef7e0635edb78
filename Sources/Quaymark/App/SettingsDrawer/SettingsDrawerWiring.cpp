#include "App/SettingsDrawer/SettingsDrawerWiring.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/SessionCommands.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalogEnvironment.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include <QPointer>

namespace quaymark {

SettingsDrawerRecentUseTracker* SettingsDrawerWiring::install(SettingsDrawerController& controller, QObject* owner,
                                                              Dependencies dependencies)
{
    SettingsDrawerCatalog::Environment catalogEnvironment = settingsDrawerCatalogEnvironment(dependencies.settingsPanes, dependencies.preferences);
    if (const std::shared_ptr<platform::SessionCommands> commands = dependencies.sessionCommands) {
        catalogEnvironment.offersLockScreen = [commands] { return commands->offers(platform::SessionCommand::lockScreen); };
        catalogEnvironment.offersMachineCommand = [commands](platform::SessionCommand command) { return commands->offers(command); };
    }
    SettingsDrawerCatalog::installEnvironment(std::move(catalogEnvironment));
    SettingsDrawerRecentUseTracker::Dependencies history;
    history.runtimeStore = dependencies.runtimeStore ? dependencies.runtimeStore : &QuaymarkRuntimeStore::shared();
    history.notifications = dependencies.notifications;
    history.clock = dependencies.clock;
    // The history keeps uses of every known tile: one missing at this launch keeps its uses.
    history.validItemIDs = dependencies.validItemIDs ? std::move(dependencies.validItemIDs) : [] {
        QSet<QString> ids;
        for (const SettingsDrawerItem& item : SettingsDrawerCatalog::items())
            ids.insert(item.id);
        return std::optional<QSet<QString>>(ids);
    };
    auto* tracker = new SettingsDrawerRecentUseTracker(std::move(history), owner);
    tracker->setObjectName(QStringLiteral("settingsDrawerRecentUse"));

    const QPointer<SettingsDrawerController> drawer(&controller);
    const QPointer<SettingsDrawerRecentUseTracker> recent(tracker);
    const QPointer<QObject> actionsOwner(owner);
    controller.setContentFactory([drawer, recent, actionsOwner, scheduler = dependencies.scheduler,
                                  notifications = dependencies.notifications] {
        SettingsDrawerViewEnvironment environment;
        environment.scheduler = scheduler;
        environment.notifications = notifications;
        environment.recentUse = recent;
        if (actionsOwner)
            environment.actions =
                actionsOwner->findChild<SettingsDrawerActions*>(QStringLiteral("settingsDrawerActions"), Qt::FindDirectChildrenOnly);
        environment.closeDrawer = [drawer] {
            if (drawer)
                drawer->hidePanel(true, true);
        };
        return new SettingsDrawerView(std::move(environment));
    });
    return tracker;
}

} // namespace quaymark
