#include "Services/AppLibrary/Drawer/ApplicationDrawerNewAppPolicy.hpp"

namespace quaymark {

bool ApplicationDrawerNewAppPolicy::isNew(const LaunchpadAppInfo& app, const QDateTime& now)
{
    if (app.bundleIdentifier && app.bundleIdentifier->startsWith(QLatin1String("com.apple.")))
        return false;
    if (app.appURL.path().startsWith(QLatin1String("/System/")))
        return false;
    if (app.lastUsedAt)
        return false;
    if (!app.installedAt || !app.installedAt->isValid())
        return false;
    return app.installedAt->msecsTo(now) < kNewForSeconds * 1000;
}

} // namespace quaymark
