#include "Services/Permissions/FullDiskAccessSystemReader.hpp"

#include "Platform/System/Permissions.hpp"

namespace quaymark {

TCCPermissionStatus FullDiskAccessSystemReader::currentStatus(const platform::Permissions* permissions)
{
    if (!permissions)
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(permissions->status(platform::PrivacyPermission::FullDiskAccess));
}

} // namespace quaymark
