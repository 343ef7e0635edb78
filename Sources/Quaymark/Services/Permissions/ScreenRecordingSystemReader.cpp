#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"

#include <QSet>

#include <mutex>

namespace quaymark {

namespace {

// The platforms followed, by address. Never destroyed: a platform that goes while the process
// ends (a static of a test, say) still finds it.
struct FollowedPlatforms {
    std::mutex lock;
    QSet<const void*> addresses;
};

FollowedPlatforms& followedPlatforms()
{
    static auto* followed = new FollowedPlatforms;
    return *followed;
}

// Clears the cache when a platform announces a change or goes away, hooked once per platform.
void followChanges(const platform::Permissions* permissions)
{
    FollowedPlatforms& followed = followedPlatforms();
    {
        const std::lock_guard guard(followed.lock);
        if (followed.addresses.contains(permissions))
            return;
        followed.addresses.insert(permissions);
    }
    QObject::connect(permissions, &platform::Permissions::permissionsChanged, permissions, [] {
        ScreenRecordingSystemReader::statusCache().invalidate();
    });
    QObject::connect(permissions, &QObject::destroyed, permissions, [permissions] {
        ScreenRecordingSystemReader::statusCache().invalidate();
        FollowedPlatforms& followed = followedPlatforms();
        const std::lock_guard guard(followed.lock);
        followed.addresses.remove(permissions);
    });
}

} // namespace

ScreenRecordingStatusCache& ScreenRecordingSystemReader::statusCache()
{
    // Never destroyed: a pool thread may still ask while the process ends.
    static auto* cache = new ScreenRecordingStatusCache(SystemClock::shared());
    return *cache;
}

TCCPermissionStatus ScreenRecordingSystemReader::uncachedStatus(const platform::Permissions* permissions)
{
    if (!permissions)
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(permissions->status(platform::PrivacyPermission::ScreenRecording));
}

TCCPermissionStatus ScreenRecordingSystemReader::currentStatus(const platform::Permissions* permissions)
{
    if (!permissions)
        return TCCPermissionStatus::unknown;
    followChanges(permissions);
    return statusCache().status(permissions, [permissions] { return uncachedStatus(permissions); });
}

} // namespace quaymark
