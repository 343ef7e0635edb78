#include "Services/SettingsDrawer/SettingsDrawerController.hpp"

namespace quaymark {

HoverDrawerController::Configuration SettingsDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = quickConfiguration();
    c.drawerID = drawerID;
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

void SettingsDrawerController::contentHostCreated(QWidget* host)
{
    if (m_contentFactory)
        fillContentHost(host, m_contentFactory());
}

} // namespace quaymark
