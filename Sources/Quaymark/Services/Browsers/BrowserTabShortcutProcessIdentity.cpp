#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"

#include "Platform/Workspace/Workspace.hpp"

namespace quaymark::BrowserTabShortcutProcessIdentityReader {

std::optional<BrowserTabShortcutProcessIdentity> current(const platform::Workspace& workspace, qint32 ownerPID,
                                                         const std::optional<QString>& expectedBundleIdentifier)
{
    // A terminated process is no longer among the running applications.
    const auto app = workspace.application(ownerPID);
    if (!app || !app->hasBundleIdentifier() || !app->launchDate)
        return std::nullopt;
    if (expectedBundleIdentifier && *expectedBundleIdentifier != app->bundleIdentifier)
        return std::nullopt;
    return BrowserTabShortcutProcessIdentity{ownerPID, app->bundleIdentifier, app->launchDate};
}

bool isCurrent(const platform::Workspace& workspace, const BrowserTabShortcutProcessIdentity& identity)
{
    if (!identity.launchDate)
        return false;
    const auto app = workspace.application(identity.ownerPID);
    if (!app || !app->hasBundleIdentifier() || app->bundleIdentifier != identity.bundleIdentifier)
        return false;
    return app->launchDate && *app->launchDate == *identity.launchDate;
}

} // namespace quaymark::BrowserTabShortcutProcessIdentityReader
