#include "App/Shortcuts/ShortcutIconStoreWiring.hpp"

#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/Workspace/ApplicationCatalogueSource.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Shortcuts/FreedesktopShortcutTargetIcons.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Support/Shortcuts/ShortcutTextIconRenderer.hpp"

namespace quaymark::ShortcutIconStoreWiring {

std::unique_ptr<ShortcutIconStore> make(const platform::Platform& platform, const QuaymarkFolders& folders,
                                        const QString& iconDirectory)
{
    const QStringList roots = platform.applicationCatalogue ? platform.applicationCatalogue->roots() : QStringList();
    FreedesktopShortcutTargetIcons::Sources sources;
    sources.icons = std::make_shared<platform::FreedesktopApplicationIcons>(
        ApplicationLibraryIconsWiring::iconEnvironment(folders, roots), platform::FreedesktopIconThemeName::readWithGsettings);
    sources.thumbnails = std::make_shared<platform::FreedesktopThumbnails>();
    sources.bindings = std::make_shared<platform::XdgAppBindings>();
    // The simulated desktop's applications live at bundle paths that are no files; its workspace
    // draws their icons under its own lock.
    if (RemoteFaviconAccess::isSimulatedDesktop(platform) && platform.workspace)
        sources.bundleIcon = [workspace = platform.workspace](const QString& path) { return workspace->icon(path); };
    auto store = std::make_unique<ShortcutIconStore>(iconDirectory,
                                                     std::make_shared<FreedesktopShortcutTargetIcons>(std::move(sources)));
    store->setTextIconRenderer([](const ShortcutTextIcon& icon) { return std::optional<QImage>(ShortcutTextIconRenderer::image(icon)); });
    ShortcutIconStore::installShared(store.get());
    return store;
}

} // namespace quaymark::ShortcutIconStoreWiring
