#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include "Platform/System/Permissions.hpp"

namespace quaymark {

TCCPermissionStatus ScreenRecordingSystemReader::currentStatus(const platform::Permissions* permissions)
{
    if (!permissions)
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(permissions->status(platform::PrivacyPermission::ScreenRecording));
}

} // namespace quaymark
