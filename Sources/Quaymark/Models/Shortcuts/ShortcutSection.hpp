#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace quaymark {

// Where a shortcut stands: the main panel (common) or the application drawer's "More Links"
// (uncommon). Decided by the uncommon id set alone.
enum class ShortcutSection { common, uncommon };

inline size_t qHash(ShortcutSection section, size_t seed = 0)
{
    return ::qHash(static_cast<int>(section), seed);
}

inline ShortcutSection shortcutSection(const QUuid& id, const QSet<QUuid>& uncommonIDs)
{
    return uncommonIDs.contains(id) ? ShortcutSection::uncommon : ShortcutSection::common;
}

// The shortcut ids of each section, in list order; both sections are always present.
using ShortcutSectionLists = QHash<ShortcutSection, QList<QUuid>>;

} // namespace quaymark
