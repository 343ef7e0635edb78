#include "Stores/AppState/AppState.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Shortcuts/ShortcutLauncher.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Services/WebPreviews/WebDefaultBrowser.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"

namespace quaymark {

void AppState::launch(const ShortcutItem& shortcut)
{
    if (TrashShortcut::isTrashShortcut(shortcut)) {
        // The group of the built-in Trash shortcut decides, whatever the clicked item's own id.
        if (m_panel.uncommonShortcutIDs.contains(TrashShortcut::id)) {
            openTrash();
            return;
        }
        const auto& drawer = m_env.seams.trashDrawer;
        if (drawer && !drawer->isVisible())
            drawer->show();
        return;
    }
    prepareForContentActivation();
    // The page already open in the browser the desktop would open it with, once that is known.
    const WebDefaultBrowser* browser = WebDefaultBrowser::shared();
    const auto tab = WebShortcutPreview::shortcutTab(shortcut, browserTabPreviewTargets(),
                                                     browser ? browser->current() : std::nullopt);
    if (!tab) {
        ShortcutLauncher::launch(shortcut, {m_env.workspace, m_env.appBindings, m_env.openWithDesktop, {}});
        return;
    }
    // The tab went away meanwhile: the click does nothing rather than open a second copy.
    const auto resolved = resolveBrowserTabPreviewTarget(*tab);
    if (!resolved)
        return;
    if (const ChromeTabInfo* chrome = resolved->asChrome())
        select(*chrome);
    else if (const GenericTabInfo* generic = resolved->asGeneric())
        select(*generic);
}

void AppState::openInDefaultApplications(const QList<QUrl>& urls, std::function<void(const QUrl&)> failed)
{
    const ShortcutLauncher::Environment environment{m_env.workspace, m_env.appBindings, m_env.openWithDesktop, {}};
    for (const QUrl& url : urls)
        ShortcutLauncher::open(url, environment, [url, failed](bool opened) {
            if (!opened && failed)
                failed(url);
        });
}

void AppState::setKeptInDock(bool kept, const RunningAppInfo& app)
{
    QList<KeptDockApp> apps = m_apps.keptApps;
    if (kept) {
        const std::optional<KeptDockApp> entry = KeptDockApp::from(app);
        if (!entry)
            return;
        const QString key = entry->appID();
        apps.removeIf([&](const KeptDockApp& k) { return k.appID() == key; });
        apps.append(*entry);
    } else {
        apps.removeIf([&](const KeptDockApp& k) { return k.appID() == app.id; });
    }
    setKeptApps(std::move(apps));
}

} // namespace quaymark
