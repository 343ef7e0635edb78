#pragma once

#include "Platform/System/PermissionStatus.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// What a permission reader reports for one privacy permission.
enum class TCCPermissionStatus { allowed, denied, notDetermined, unknown };

TCCPermissionStatus toTCCPermissionStatus(platform::PermissionStatus status);
platform::PermissionStatus toPlatformPermissionStatus(TCCPermissionStatus status);

namespace TCCPermissionStatuses {
// The status word of logs and exports: "allowed", "denied", "not_determined", "unknown".
QString statusWord(TCCPermissionStatus status);
} // namespace TCCPermissionStatuses

} // namespace quaymark
