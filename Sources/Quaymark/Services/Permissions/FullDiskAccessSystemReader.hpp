#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"

namespace quaymark {

namespace platform {
class Permissions;
}

// The FullDiskAccess state as this process reads it, from the platform's stored permissions.
class FullDiskAccessSystemReader {
public:
    // Unknown without a platform to ask.
    static TCCPermissionStatus currentStatus(const platform::Permissions* permissions);
};

} // namespace quaymark
