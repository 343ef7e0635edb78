#include "App/SettingsDrawer/SettingsDrawerWiring.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Views/SettingsDrawer/SettingsDrawerPlaceholderView.hpp"

namespace quaymark {

SettingsDrawerRecentUseTracker* SettingsDrawerWiring::install(SettingsDrawerController& controller, QObject* owner,
                                                              Dependencies dependencies)
{
    SettingsDrawerRecentUseTracker::Dependencies history;
    history.runtimeStore = dependencies.runtimeStore ? dependencies.runtimeStore : &QuaymarkRuntimeStore::shared();
    history.notifications = dependencies.notifications;
    history.clock = dependencies.clock;
    history.validItemIDs = std::move(dependencies.validItemIDs);
    auto* tracker = new SettingsDrawerRecentUseTracker(std::move(history), owner);
    tracker->setObjectName(QStringLiteral("settingsDrawerRecentUse"));
    controller.setContentFactory([] { return new SettingsDrawerPlaceholderView; });
    return tracker;
}

} // namespace quaymark
