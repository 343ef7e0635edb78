#include "App/AutoQuit/AutoQuitSettingsWiring.hpp"

#include "Freedesktop/Applications/DesktopEntryApplicationBundles.hpp"
#include "Platform/Platform.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"

#include <QCoreApplication>

namespace quaymark {

AutoQuitAddSheetServices AutoQuitSettingsWiring::addSheetServices(const platform::Platform& platform,
                                                                  const QString& homeDirectory)
{
    AutoQuitAddSheetServices services;
    AutoQuitCandidateSources& sources = services.sources;
    sources.ownPid = qint32(QCoreApplication::applicationPid());
    sources.ownBundleIdentifier = AutoQuitSelfProtection::bundleIdentifier();
    if (auto* simulated = dynamic_cast<platform::SimulatedWorkspace*>(platform.workspace.get()))
        sources.locations = AutoQuitCandidateLocations::simulated(homeDirectory, simulated->desktop().applicationsFolder());
    else
        sources.locations = AutoQuitCandidateLocations::freedesktopFromEnvironment(homeDirectory);
    // The desktop's bundles first (the demo's applications), then any desktop entry.
    auto entries = std::make_shared<platform::DesktopEntryApplicationBundles>(
        platform::DesktopEntryApplicationBundles::localesFromEnvironment());
    sources.metadata = [bundles = platform.applicationBundles, entries](const QString& path) {
        if (bundles)
            if (auto metadata = bundles->metadata(path))
                return metadata;
        return entries->metadata(path);
    };
    sources.fileIcon = [workspace = platform.workspace](const QString& path) {
        return workspace ? workspace->icon(path) : QImage();
    };
    return services;
}

} // namespace quaymark
