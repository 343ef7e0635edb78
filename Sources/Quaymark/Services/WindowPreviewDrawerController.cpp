#include "Services/WindowPreviewDrawerController.hpp"

namespace quaymark {

HoverDrawerController::Configuration WindowPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = anchoredPreviewConfiguration();
    c.drawerID = drawerID;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.didFinishCloseNotification = didFinishCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

WindowPreviewDrawerController::WindowPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] { return holdsOpen; };
    // The previews and the row they came from keep the drawer; no corridor, no key window.
    drawer().hoverProtection = [this](const QPointF& mouse, const QRectF& windowFrame) {
        const double o = drawer().configuration().hoverOutset;
        if (AppKitRect::contains(AppKitRect::grown(windowFrame, o), mouse))
            return true;
        const auto anchor = drawer().anchorFrame();
        return anchor && AppKitRect::contains(AppKitRect::grown(*anchor, o), mouse);
    };
}

void WindowPreviewDrawerController::closeDrawer(bool immediately)
{
    drawer().hidePanel(true, !immediately);
}

} // namespace quaymark
