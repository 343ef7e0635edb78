#include "Simulated/Workspace/SimulatedApplicationBundles.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <QFileInfo>

namespace quaymark::platform {

SimulatedApplicationBundles::SimulatedApplicationBundles(std::weak_ptr<const SimulatedDesktop> desktop)
    : m_desktop(std::move(desktop))
{
}

std::optional<BundleMetadata> SimulatedApplicationBundles::metadata(const QString& bundlePath) const
{
    const auto desktop = m_desktop.lock();
    if (!desktop || bundlePath.isEmpty())
        return std::nullopt;
    const auto guard = desktop->lock();
    const SimulatedApplication* app = desktop->installedApplicationAtPath(bundlePath);
    // The demo catalogue's desktop entries are named by the application's identifier.
    const QFileInfo entry(bundlePath);
    if (!app && entry.suffix() == QStringLiteral("desktop") && entry.isFile())
        app = desktop->installedApplication(entry.completeBaseName());
    if (!app)
        return std::nullopt;
    BundleMetadata metadata;
    if (app->info.hasBundleIdentifier())
        metadata.bundleIdentifier = app->info.bundleIdentifier;
    if (!app->info.name.isEmpty())
        metadata.displayName = app->info.name;
    return metadata;
}

} // namespace quaymark::platform
