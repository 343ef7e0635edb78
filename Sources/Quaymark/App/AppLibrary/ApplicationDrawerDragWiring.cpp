#include "App/AppLibrary/ApplicationDrawerDragWiring.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"

namespace quaymark {

void ApplicationDrawerDragWiring::install(QObject* context, NotificationCenter& notifications)
{
    AppNameTooltipEnvironment environment = AppNameTooltipEnvironment::current();
    environment.dragInProgress = [earlier = environment.dragInProgress] {
        return IconDragController::isDragging() || (earlier && earlier());
    };
    AppNameTooltipEnvironment::install(std::move(environment));
    notifications.observe(PanelController::didHideNotification, context,
                          [](const Notification&) { IconDragController::shared().cancelImmediately(); });
}

} // namespace quaymark
