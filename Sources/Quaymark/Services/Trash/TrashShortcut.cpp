#include "Services/Trash/TrashShortcut.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

namespace quaymark::TrashShortcut {

ShortcutItem item()
{
    ShortcutItem shortcut;
    shortcut.id = id;
    shortcut.title = QuaymarkL10n::string(QStringLiteral("trash.shortcut.title"), QStringLiteral("Quick Trash"));
    shortcut.value = address;
    shortcut.kind = ShortcutKind::scheme;
    shortcut.symbolName = QStringLiteral("trash");
    return shortcut;
}

bool isTrashShortcut(const ShortcutItem& shortcut)
{
    return shortcut.id == id || shortcut.value == address;
}

bool containsTrashShortcut(const AppSettings& settings)
{
    return std::any_of(settings.shortcuts.cbegin(), settings.shortcuts.cend(), &isTrashShortcut);
}

bool migrate(AppSettings& settings)
{
    // A Trash shortcut of a hidden Trash stays in the list; the row leaves it out.
    if (!settings.showTrash || containsTrashShortcut(settings))
        return false;
    settings.shortcuts.append(item());
    return true;
}

} // namespace quaymark::TrashShortcut
