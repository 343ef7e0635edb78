#include "Services/Permissions/TCCPermissionStatus.hpp"

namespace quaymark {

TCCPermissionStatus toTCCPermissionStatus(platform::PermissionStatus status)
{
    switch (status) {
    case platform::PermissionStatus::Allowed:
        return TCCPermissionStatus::allowed;
    case platform::PermissionStatus::Denied:
        return TCCPermissionStatus::denied;
    case platform::PermissionStatus::NotDetermined:
        return TCCPermissionStatus::notDetermined;
    case platform::PermissionStatus::Unknown:
        break;
    }
    return TCCPermissionStatus::unknown;
}

platform::PermissionStatus toPlatformPermissionStatus(TCCPermissionStatus status)
{
    switch (status) {
    case TCCPermissionStatus::allowed:
        return platform::PermissionStatus::Allowed;
    case TCCPermissionStatus::denied:
        return platform::PermissionStatus::Denied;
    case TCCPermissionStatus::notDetermined:
        return platform::PermissionStatus::NotDetermined;
    case TCCPermissionStatus::unknown:
        break;
    }
    return platform::PermissionStatus::Unknown;
}

} // namespace quaymark

namespace quaymark::TCCPermissionStatuses {

QString statusWord(TCCPermissionStatus status)
{
    switch (status) {
    case TCCPermissionStatus::allowed:
        return QStringLiteral("allowed");
    case TCCPermissionStatus::denied:
        return QStringLiteral("denied");
    case TCCPermissionStatus::notDetermined:
        return QStringLiteral("not_determined");
    case TCCPermissionStatus::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

} // namespace quaymark::TCCPermissionStatuses
