#pragma once

#include <QString>

#include <optional>

namespace quaymark::platform {

// The stored state of one privacy permission.
enum class PermissionStatus { Allowed, Denied, NotDetermined, Unknown };

QString toRaw(PermissionStatus status);
std::optional<PermissionStatus> permissionStatusFromRaw(const QString& raw);

enum class PrivacyPermission { FullDiskAccess, ScreenRecording, Accessibility };

} // namespace quaymark::platform
