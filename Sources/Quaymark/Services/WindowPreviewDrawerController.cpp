#include "Services/WindowPreviewDrawerController.hpp"

#include <algorithm>

namespace quaymark {

HoverDrawerController::Configuration WindowPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = 260;
    c.width = [](double available) { return std::min(available, 260.0); };
    c.minWidth = 260;
    c.minHeight = 1;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::externallyManaged;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::anchored;
    c.closeDelay = 0.18;
    c.cornerRadius = 18;
    c.preservesTextInputFocus = false;
    c.makesKeyOnShow = false;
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
