#include "Services/BrowserTabPreviewDrawerController.hpp"

#include <algorithm>

namespace quaymark {

HoverDrawerController::Configuration
BrowserTabPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = 260;
    c.width = [](double available) { return std::min(available, 260.0); };
    c.minWidth = 260;
    c.minHeight = 1;
    c.defersFrameUpdatesWhileOpening = true;
    c.framePolicy = HoverDrawerFramePolicy::externallyManaged;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::anchored;
    c.closeDelay = 0.18;
    c.cornerRadius = 18;
    c.preservesTextInputFocus = false;
    c.makesKeyOnShow = false;
    c.didShowNotification = didShowNotification;
    c.didFinishCloseNotification = didFinishCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

BrowserTabPreviewDrawerController::BrowserTabPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment,
                                                                     QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] { return holdsOpen; };
    // Its own transit test: the visible preview grown by the tolerance, or the hovered row.
    registerTransitTest([this](QPointF mouse) {
        const HoverDrawerController& d = drawer();
        if (!d.isVisible() || d.isClosing())
            return false;
        const double o = d.configuration().hoverOutset;
        if (AppKitRect::contains(AppKitRect::grown(d.frame(), o), mouse))
            return true;
        const auto anchor = d.anchorFrame();
        return anchor && AppKitRect::contains(AppKitRect::grown(*anchor, o), mouse);
    });
}

void BrowserTabPreviewDrawerController::closeDrawer()
{
    hoverTask.cancel();
    drawer().hidePanel(true, true);
}

void BrowserTabPreviewDrawerController::closeWithMainPanel()
{
    hoverTask.cancel();
    holdsOpen = false;
    drawer().hidePanel(true, false);
}

} // namespace quaymark
