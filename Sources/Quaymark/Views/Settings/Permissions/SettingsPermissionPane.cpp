#include "Views/Settings/Permissions/SettingsPermissionPane.hpp"

#include "Platform/System/SettingsPanes.hpp"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

namespace quaymark {

QString SettingsPermissionPanes::anchor(SettingsPermissionPane pane)
{
    switch (pane) {
    case SettingsPermissionPane::accessibility: return QStringLiteral("Privacy_Accessibility");
    case SettingsPermissionPane::screenRecording: return QStringLiteral("Privacy_ScreenCapture");
    case SettingsPermissionPane::fullDiskAccess: return QStringLiteral("Privacy_AllFiles");
    case SettingsPermissionPane::automation: return QStringLiteral("Privacy_Automation");
    }
    return {};
}

QString SettingsPermissionPanes::settingsID(SettingsPermissionPane pane)
{
    return securityPrefix + anchor(pane);
}

void SettingsPermissionPanes::open(SettingsPermissionPane pane, const std::shared_ptr<platform::SettingsPanes>& panes)
{
    if (!panes)
        return;
    // The panes object outlives the call: the task holds it.
    QCoro::connect(panes->open(settingsID(pane)), QCoreApplication::instance(),
                   [panes](const std::optional<QString>&) {});
}

} // namespace quaymark
