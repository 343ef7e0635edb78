#include "Services/AppLibrary/ApplicationDrawerController.hpp"

namespace quaymark {

HoverDrawerController::Configuration ApplicationDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = quickConfiguration();
    c.drawerID = drawerID;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettingsFromApplicationDrawer;
    return c;
}

ApplicationDrawerController::ApplicationDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] {
        return isGesturePinnedOpen || isSettingsPreviewActive || !externalWindowPresentationReasons.isEmpty();
    };
}

void ApplicationDrawerController::hidePanel(bool postsCloseNotification)
{
    isGesturePinnedOpen = false;
    drawer().hidePanel(postsCloseNotification, true);
}

void ApplicationDrawerController::closeWithMainPanel()
{
    isGesturePinnedOpen = false;
    isSettingsPreviewActive = false;
    drawer().hidePanel(true, false);
}

void ApplicationDrawerController::showFromGesture(const QPointF& anchor)
{
    drawer().show(anchor, true, true);
    applyGestureLevel();
}

void ApplicationDrawerController::showForSettingsPreview(const QPointF& anchor)
{
    isSettingsPreviewActive = true;
    drawer().show(anchor, true, false);
    applyGestureLevel();
}

void ApplicationDrawerController::applyGestureLevel()
{
    HoverDrawerWindow* window = drawer().panel();
    if (!window)
        return;
    const bool low = isSettingsPreviewActive || !externalWindowPresentationReasons.isEmpty();
    window->setLevel(low ? HoverDrawerWindow::kNormalLevel : HoverDrawerWindow::kFloatingLevel);
}

} // namespace quaymark
