#include "Services/DockTiles/ShortcutInsertionService.hpp"

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"

#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QDir>
#include <QUrl>

namespace quaymark {

std::optional<QString> ShortcutInsertionService::normalizedAppPath(const QString& text, const QString& home)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("file://"))) {
        const QUrl url(trimmed);
        if (url.isValid() && url.isLocalFile())
            return standardizedPath(url.toLocalFile());
    }
    return standardizedPath(expandingLeadingTilde(trimmed, home));
}

std::optional<QString> ShortcutInsertionService::normalizedAppPath(const QString& text)
{
    return normalizedAppPath(text, QDir::homePath());
}

QList<qsizetype> ShortcutInsertionService::matchingShortcuts(const QList<ShortcutItem>& shortcuts, const QString& appPath)
{
    QList<qsizetype> matches;
    const std::optional<QString> path = normalizedAppPath(appPath);
    if (!path)
        return matches;
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (shortcuts[i].kind == ShortcutKind::app && normalizedAppPath(shortcuts[i].value) == path)
            matches.append(i);
    return matches;
}

std::optional<bool> ShortcutInsertionService::shortcutSelection(const QString& appPath) const
{
    const QList<ShortcutItem>& shortcuts = m_state.settings().shortcuts;
    const QList<qsizetype> matches = matchingShortcuts(shortcuts, appPath);
    if (matches.isEmpty())
        return std::nullopt;
    return m_state.uncommonShortcutIDs().contains(shortcuts[matches.last()].id);
}

void ShortcutInsertionService::toggleShortcut(const QString& title, const QString& appPath, bool isUncommon)
{
    const std::optional<QString> path = normalizedAppPath(appPath);
    if (!path)
        return;
    AppSettings settings = m_state.settings();
    QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
    const QList<qsizetype> matches = matchingShortcuts(settings.shortcuts, appPath);
    if (matches.isEmpty()) {
        LaunchpadAppInfo app;
        app.name = title;
        app.appURL = QUrl::fromLocalFile(*path);
        const ShortcutItem shortcut = ApplicationDrawerPinning::appShortcut(app);
        if (isUncommon) {
            const QList<ShortcutItem> links = ApplicationDrawerPinning::pinnedLinks(settings, uncommon);
            settings.shortcuts.insert(ApplicationDrawerPinning::pinnedInsertIndex(std::nullopt, settings.shortcuts, links), shortcut);
            uncommon.insert(shortcut.id);
        } else {
            settings.shortcuts.append(shortcut);
        }
        m_state.setSettings(std::move(settings));
        if (uncommon != m_state.uncommonShortcutIDs())
            m_state.setUncommonShortcutIDs(std::move(uncommon));
        return;
    }
    const QUuid kept = settings.shortcuts[matches.last()].id;
    const bool toggledOff = uncommon.contains(kept) == isUncommon;
    QSet<QUuid> removed;
    for (const qsizetype index : matches) {
        const QUuid id = settings.shortcuts[index].id;
        uncommon.remove(id);
        if (toggledOff || id != kept)
            removed.insert(id);
    }
    if (!toggledOff && isUncommon)
        uncommon.insert(kept);
    settings.shortcuts.removeIf([&](const ShortcutItem& shortcut) { return removed.contains(shortcut.id); });
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
    if (uncommon != m_state.uncommonShortcutIDs())
        m_state.setUncommonShortcutIDs(std::move(uncommon));
}

} // namespace quaymark
