#include "Services/AppLibrary/Pinning/ApplicationDrawerRecentUse.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

namespace quaymark::ApplicationDrawerRecentUse {

std::optional<LaunchpadAppInfo> matchedApp(const QList<LaunchpadAppInfo>& apps, const platform::RunningApplication& running)
{
    const std::optional<QString> path =
        running.bundlePath.isEmpty() ? std::nullopt : std::optional<QString>(standardizedPath(running.bundlePath));
    const bool byIdentifier =
        running.activationPolicy == platform::ActivationPolicy::Regular && running.hasBundleIdentifier();
    for (const LaunchpadAppInfo& app : apps) {
        if (path && standardizedPath(app.appURL) == *path)
            return app;
        if (byIdentifier && app.bundleIdentifier && !app.bundleIdentifier->isEmpty() &&
            *app.bundleIdentifier == running.bundleIdentifier)
            return app;
    }
    return std::nullopt;
}

bool record(ApplicationLibraryService& library, QuaymarkRuntimeStore* history, const platform::RunningApplication& running,
            const QDateTime& now)
{
    const std::optional<LaunchpadAppInfo> app = matchedApp(library.apps(), running);
    if (!app)
        return false;
    if (history)
        ApplicationLaunchHistory::recordLaunch(*history, app->bundleIdentifier, app->appURL, now);
    library.updateLastUsedAt(*app);
    return true;
}

} // namespace quaymark::ApplicationDrawerRecentUse
