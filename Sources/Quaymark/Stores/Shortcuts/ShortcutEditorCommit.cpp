#include "Stores/Shortcuts/ShortcutEditorCommit.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark::ShortcutEditorCommit {

std::optional<QString> savedIconPath(const QString& path, const QUuid& shortcutID, const ShortcutIconStore* icons)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (icons)
        if (std::optional<QString> imported = icons->importIconIfNeeded(trimmed, shortcutID, true))
            return imported;
    return trimmed;
}

Outcome commit(AppState& state, const ShortcutEditorDraft& draft, const ShortcutEditorNaming& naming, const ShortcutIconStore* icons)
{
    if (draft.storesNothing())
        return Outcome::nothing;
    if (!draft.canCommit())
        return Outcome::refused;
    AppSettings settings = state.settings();
    const auto found = std::find_if(settings.shortcuts.begin(), settings.shortcuts.end(),
                                    [&](const ShortcutItem& item) { return item.id == draft.id; });
    if (found == settings.shortcuts.end() && !draft.isNew)
        return Outcome::missing;
    // The image is imported only once the shortcut is known to be stored.
    const ShortcutItem item = draft.savedItem(naming, [icons](const QString& path, const QUuid& id) {
        return savedIconPath(path, id, icons);
    });
    if (found != settings.shortcuts.end())
        *found = item;
    else
        settings.shortcuts.append(item);
    state.setSettings(std::move(settings));
    state.setShortcutUncommon(draft.isUncommon, draft.id);
    return Outcome::stored;
}

bool remove(AppState& state, const QUuid& id, const std::function<void(const ShortcutItem&)>& removed)
{
    AppSettings settings = state.settings();
    const auto found = std::find_if(settings.shortcuts.begin(), settings.shortcuts.end(),
                                    [&](const ShortcutItem& item) { return item.id == id; });
    if (found == settings.shortcuts.end())
        return false;
    const ShortcutItem item = *found;
    settings.shortcuts.erase(found);
    state.setSettings(std::move(settings));
    QSet<QUuid> uncommon = state.uncommonShortcutIDs();
    uncommon.remove(id);
    state.setUncommonShortcutIDs(std::move(uncommon));
    if (removed)
        removed(item);
    return true;
}

} // namespace quaymark::ShortcutEditorCommit
