#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"

namespace quaymark {

namespace platform {
class Permissions;
}

class ScreenRecordingStatusCache;

// The screen-picture permission as this process reads it, from the platform's permissions.
class ScreenRecordingSystemReader {
public:
    // Kept for a second in the process-wide cache; forgotten at once when the platform announces
    // a change. Unknown without a platform to ask. Any thread.
    static TCCPermissionStatus currentStatus(const platform::Permissions* permissions);
    // The platform's answer now, without the cache.
    static TCCPermissionStatus uncachedStatus(const platform::Permissions* permissions);
    static ScreenRecordingStatusCache& statusCache();
};

} // namespace quaymark
