#pragma once

#include <QString>

#include <memory>

namespace quaymark {

namespace platform {
class SettingsPanes;
}

// The privacy pages of the desktop's settings program the permission rows open.
enum class SettingsPermissionPane { accessibility, screenRecording, fullDiskAccess, automation };

namespace SettingsPermissionPanes {
inline const QString securityPrefix = QStringLiteral("com.apple.preference.security?");
// "Privacy_Accessibility", "Privacy_ScreenCapture", "Privacy_AllFiles", "Privacy_Automation".
QString anchor(SettingsPermissionPane pane);
// The settings id of the pane: the security page followed by the anchor.
QString settingsID(SettingsPermissionPane pane);
// Opens the pane without waiting; a failure, or no settings program, opens nothing and says
// nothing.
void open(SettingsPermissionPane pane, const std::shared_ptr<platform::SettingsPanes>& panes);
} // namespace SettingsPermissionPanes

} // namespace quaymark
