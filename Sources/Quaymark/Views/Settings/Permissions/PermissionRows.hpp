#pragma once

#include "Models/Permissions/PermissionEffectiveState.hpp"
#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quaymark {

class SettingsDesignToggle;
class SettingsView;

// The parts of one permission row: the switch, the Authorize button and the restart variant.
namespace PermissionRows {

// On for a permission in force or waiting for a restart.
bool toggleIsOn(PermissionDisplayStatus status);
// The Authorize button shows in task mode on a row not yet granted whose permission the flow
// still misses (not one waiting for a restart, not one outside the flow).
bool showsAuthorize(bool isTaskMode, PermissionDisplayStatus status, std::optional<PermissionEffectiveState> flowState);

// The flow's state of the permission with the id; none when no flow shows or it leaves the permission out.
std::optional<PermissionEffectiveState> flowState(const std::optional<PermissionFlowPresentation>& presentation,
                                                  const QString& id);

// The row switch: shows the status; a click either way calls `action` and changes nothing itself.
SettingsDesignToggle* toggle(PermissionDisplayStatus status, const QString& accessibilityLabel, std::function<void()> action);

// The Authorize button (named "permissionAuthorizeButton") when due, then the switch.
QWidget* actionAccessory(SettingsView& view, const QuaymarkPermission& permission, PermissionDisplayStatus status,
                         const QString& accessibilityLabel, std::function<void()> action);
QAbstractButton* authorizeButton(std::function<void()> action);

// A row whose permission waits for a restart: icon, title with the restart capsule (named
// "permissionRestartButton", calling `restart`), the summary under it, and the switch (on).
QWidget* restartRow(const QString& icon, const QString& title, QWidget* summary, bool showsDivider,
                    std::function<void()> action, std::function<void()> restart);

} // namespace PermissionRows

} // namespace quaymark
