#include "Services/ScreenRecordingSystemReader.hpp"

#include "Platform/Permissions.hpp"

namespace quaymark {

TCCPermissionStatus ScreenRecordingSystemReader::currentStatus(const platform::Permissions* permissions)
{
    if (!permissions)
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(permissions->status(platform::PrivacyPermission::ScreenRecording));
}

} // namespace quaymark
