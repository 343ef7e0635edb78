#include "Services/Shortcuts/ShortcutPlaceholders.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"

namespace quaymark {

namespace {

const QString& blankTitle()
{
    static const QString title = ShortcutItem::empty().title;
    return title;
}

} // namespace

bool ShortcutPlaceholders::isUntouched(const ShortcutItem& shortcut)
{
    const QString title = shortcut.title.trimmed();
    const bool ownTitle = !title.isEmpty() && title != blankTitle();
    const bool ownIcon = (shortcut.iconImagePath && !shortcut.iconImagePath->isEmpty()) || shortcut.textIcon
        || (shortcut.defaultIconImagePath && !shortcut.defaultIconImagePath->isEmpty())
        || (shortcut.iconStyle && *shortcut.iconStyle != ShortcutIconStyle::automatic);
    return !ownTitle && !ownIcon;
}

bool ShortcutPlaceholders::isUnusedEmptyPlaceholder(const ShortcutItem& shortcut)
{
    return shortcut.value.isEmpty() && isUntouched(shortcut);
}

bool ShortcutPlaceholders::isBrokenLaunchpadShortcut(const ShortcutItem& shortcut)
{
    return shortcut.kind == ShortcutKind::app && shortcut.value.trimmed().isEmpty() && !drawerShortcutKind(shortcut)
        && isUntouched(shortcut);
}

bool ShortcutPlaceholders::removeUnusedEmptyPlaceholders(AppSettings& settings)
{
    return settings.shortcuts.removeIf(isUnusedEmptyPlaceholder) > 0;
}

bool ShortcutPlaceholders::removeBrokenLaunchpadShortcuts(AppSettings& settings)
{
    return settings.shortcuts.removeIf(isBrokenLaunchpadShortcut) > 0;
}

bool ShortcutPlaceholders::removeUnusedShortcuts(AppSettings& settings)
{
    const bool placeholders = removeUnusedEmptyPlaceholders(settings);
    const bool broken = removeBrokenLaunchpadShortcuts(settings);
    return placeholders || broken;
}

} // namespace quaymark
