#include "Services/DockTiles/ShortcutInsertionService.hpp"

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"

#include <QUrl>

namespace quaymark {

std::optional<bool> ShortcutInsertionService::shortcutSelection(const QString& appPath) const
{
    return ApplicationDrawerPinning::shortcutSelection(appPath, m_state);
}

void ShortcutInsertionService::toggleShortcut(const QString& title, const QString& appPath, bool isUncommon)
{
    const QString path = standardizedPath(appPath);
    if (path.isEmpty())
        return;
    AppSettings settings = m_state.settings();
    QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
    std::optional<qsizetype> found;
    for (qsizetype i = settings.shortcuts.size() - 1; i >= 0 && !found; --i)
        if (DrawerLinkApp::appPath(settings.shortcuts[i]) == path)
            found = i;
    if (found) {
        const QUuid id = settings.shortcuts[*found].id;
        if (uncommon.contains(id) == isUncommon) {
            settings.shortcuts.removeAt(*found);
            uncommon.remove(id);
            m_state.setSettings(std::move(settings));
        } else if (isUncommon) {
            uncommon.insert(id);
        } else {
            uncommon.remove(id);
        }
        m_state.setUncommonShortcutIDs(std::move(uncommon));
        return;
    }
    LaunchpadAppInfo app;
    app.name = title;
    app.appURL = QUrl::fromLocalFile(path);
    const ShortcutItem shortcut = ApplicationDrawerPinning::appShortcut(app);
    if (isUncommon) {
        const QList<ShortcutItem> links = ApplicationDrawerPinning::pinnedLinks(settings, uncommon);
        settings.shortcuts.insert(ApplicationDrawerPinning::pinnedInsertIndex(std::nullopt, settings.shortcuts, links), shortcut);
        uncommon.insert(shortcut.id);
    } else {
        settings.shortcuts.append(shortcut);
    }
    m_state.setSettings(std::move(settings));
    m_state.setUncommonShortcutIDs(std::move(uncommon));
}

} // namespace quaymark
