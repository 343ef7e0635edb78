#include "Services/FinderDrawerController.hpp"

#include <algorithm>

namespace quaymark {

HoverDrawerController::Configuration FinderDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment,
                                                                           const double* preferredWidth)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = kDefaultWidth;
    c.width = [preferredWidth](double available) { return std::min(available, preferredWidth ? *preferredWidth : kDefaultWidth); };
    c.minWidth = 240;
    c.minHeight = 320;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.18;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = true;
    c.makesKeyOnShow = true;
    c.willShowNotification = willShowNotification;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

FinderDrawerController::FinderDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment, &preferredWidth), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] {
        return externalWindowPresentationCount > 0 || focusedResizeProtectionFrame.has_value();
    };
}

void FinderDrawerController::closeDrawer()
{
    focusedResizeProtectionFrame.reset();
    drawer().hidePanel(true, true);
}

void FinderDrawerController::closeWithMainPanel(const QPointF& pointer)
{
    if (externalWindowPresentationCount != 0)
        return;
    if (focusedResizeProtectionFrame && AppKitRect::contains(*focusedResizeProtectionFrame, pointer))
        return;
    closeDrawer();
}

} // namespace quaymark
