#include "Services/SettingsDrawerController.hpp"

#include <algorithm>

namespace quaymark {

HoverDrawerController::Configuration SettingsDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = 780;
    c.width = [](double available) { return std::min(available, 780.0); };
    c.minWidth = 360;
    c.minHeight = 320;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::followsMainPanel;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.18;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = true;
    c.makesKeyOnShow = true;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

// The settings drawer sets no veto of its own.
SettingsDrawerController::SettingsDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent)
{
}

} // namespace quaymark
