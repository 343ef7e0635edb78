#include "Services/Trash/TrashDrawerController.hpp"

#include <algorithm>

namespace quaymark {

HoverDrawerController::Configuration TrashDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment,
                                                                          const double* modelWidth)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = kDefaultWidth;
    c.width = [modelWidth](double available) { return std::min(available, modelWidth ? *modelWidth : kDefaultWidth); };
    c.minWidth = 300;
    c.minHeight = 360;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.35;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = false;
    c.makesKeyOnShow = false;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

TrashDrawerController::TrashDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment, &modelWidth), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] { return holdsOpen; };
    connect(&drawer(), &HoverDrawerController::shown, this, [this] { m_modelPaused = false; });
}

void TrashDrawerController::pauseAndHide()
{
    m_modelPaused = true;
    if (pauseModel)
        pauseModel();
    drawer().hidePanel(true, true);
}

} // namespace quaymark
