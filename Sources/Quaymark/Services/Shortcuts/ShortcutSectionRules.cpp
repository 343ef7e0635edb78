#include "Services/Shortcuts/ShortcutSectionRules.hpp"

#include "Services/Trash/TrashShortcut.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

double ShortcutSectionRules::clampedIconSize(double stored)
{
    if (!std::isfinite(stored))
        return 28;
    return std::clamp(stored, 22.0, 64.0);
}

ShortcutSectionLists ShortcutSectionRules::saved(const AppSettings& settings, const QSet<QUuid>& uncommonIDs)
{
    ShortcutSectionLists lists{{ShortcutSection::common, {}}, {ShortcutSection::uncommon, {}}};
    for (const ShortcutItem& shortcut : settings.shortcuts) {
        if (shortcut.value.isEmpty())
            continue;
        if (!settings.showTrash && TrashShortcut::isTrashShortcut(shortcut))
            continue;
        lists[shortcutSection(shortcut.id, uncommonIDs)].append(shortcut.id);
    }
    return lists;
}

QList<ShortcutItem> ShortcutSectionRules::ordered(const QList<ShortcutItem>& shortcuts, const QList<QUuid>& ids)
{
    QHash<QUuid, qsizetype> indexByID;
    indexByID.reserve(shortcuts.size());
    for (qsizetype i = shortcuts.size() - 1; i >= 0; --i)
        indexByID.insert(shortcuts[i].id, i); // the first of duplicates wins
    QList<ShortcutItem> items;
    items.reserve(ids.size());
    for (const QUuid& id : ids)
        if (const auto found = indexByID.constFind(id); found != indexByID.constEnd())
            items.append(shortcuts[*found]);
    return items;
}

QList<ShortcutItem> ShortcutSectionRules::displayed(ShortcutSection section, QList<ShortcutItem> base,
                                                    const std::optional<LaunchpadShortcutShadow>& shadow)
{
    if (!shadow || shadow->section != section)
        return base;
    base.removeIf([&](const ShortcutItem& item) { return item.id == shadow->id(); });
    const qsizetype index = std::clamp<qsizetype>(shadow->index, 0, base.size());
    base.insert(index, shadow->shortcut);
    return base;
}

std::optional<qsizetype> ShortcutSectionRules::firstIndex(ShortcutSection section, const QList<ShortcutItem>& shortcuts,
                                                          const QSet<QUuid>& uncommonIDs)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (shortcutSection(shortcuts[i].id, uncommonIDs) == section)
            return i;
    return std::nullopt;
}

qsizetype ShortcutSectionRules::sectionEndInsertIndex(ShortcutSection section, const QList<ShortcutItem>& shortcuts,
                                                      const QSet<QUuid>& uncommonIDs)
{
    for (qsizetype i = shortcuts.size() - 1; i >= 0; --i)
        if (shortcutSection(shortcuts[i].id, uncommonIDs) == section)
            return i + 1;
    if (section == ShortcutSection::common)
        return firstIndex(ShortcutSection::uncommon, shortcuts, uncommonIDs).value_or(shortcuts.size());
    return shortcuts.size();
}

} // namespace quaymark
