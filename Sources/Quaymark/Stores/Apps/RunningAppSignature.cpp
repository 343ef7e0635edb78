#include "Stores/Apps/RunningAppSignature.hpp"

#include "Models/StandardizedPath.hpp"

namespace quaymark {

RunningAppSignature::RunningAppSignature(const RunningAppInfo& app)
    : id(app.id)
    , pid(app.pid)
    , name(app.name)
    , bundleIdentifier(app.bundleIdentifier)
    , isActive(app.isActive)
    , isRunning(app.isRunning)
    , isKeptInDock(app.isKeptInDock)
    , notificationBadgeCount(app.notificationBadgeCount)
{
    if (app.bundleURL)
        bundlePath = standardizedPath(*app.bundleURL);
    windows.reserve(app.windows.size());
    for (const WindowInfo& w : app.windows)
        windows.append(WindowSignature{w.id, w.ownerPID, w.title});
}

QList<RunningAppSignature> RunningAppSignature::of(const QList<RunningAppInfo>& apps)
{
    QList<RunningAppSignature> result;
    result.reserve(apps.size());
    for (const RunningAppInfo& app : apps)
        result.append(RunningAppSignature(app));
    return result;
}

} // namespace quaymark
