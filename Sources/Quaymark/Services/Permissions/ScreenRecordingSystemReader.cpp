#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"

#include <QSet>

#include <mutex>

namespace quaymark {

namespace {

// Clears the cache when a platform announces a change or goes away, hooked once per platform.
void followChanges(const platform::Permissions* permissions)
{
    static std::mutex lock;
    static QSet<const void*> followed;
    {
        const std::lock_guard guard(lock);
        if (followed.contains(permissions))
            return;
        followed.insert(permissions);
    }
    QObject::connect(permissions, &platform::Permissions::permissionsChanged, [] {
        ScreenRecordingSystemReader::statusCache().invalidate();
    });
    QObject::connect(permissions, &QObject::destroyed, [permissions] {
        ScreenRecordingSystemReader::statusCache().invalidate();
        const std::lock_guard guard(lock);
        followed.remove(permissions);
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
