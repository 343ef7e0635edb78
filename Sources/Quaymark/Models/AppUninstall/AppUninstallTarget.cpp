#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include "Models/StandardizedPath.hpp"

namespace quaymark {

bool isPackageManaged(AppUninstallInstallKind kind)
{
    return kind == AppUninstallInstallKind::dpkg || kind == AppUninstallInstallKind::flatpak
        || kind == AppUninstallInstallKind::snap;
}

AppUninstallTarget::AppUninstallTarget(const LaunchpadAppInfo& app)
    : id(standardizedPath(app.appURL)), name(app.name), appURL(standardizedFileURL(app.appURL))
{
    if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty())
        bundleIdentifier = app.bundleIdentifier;
    movedPaths = {id};
}

} // namespace quaymark
