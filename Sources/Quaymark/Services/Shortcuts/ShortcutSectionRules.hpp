#pragma once

#include "Models/Shortcuts/LaunchpadShortcutShadow.hpp"
#include "Models/Shortcuts/ShortcutSection.hpp"
#include "Settings/AppSettings.hpp"

#include <optional>

namespace quaymark {

// The shortcuts widget's lists: the saved ids per section, the items of a section in display
// order, the gap of an incoming application, and places in the flat shortcut list. Pure.
namespace ShortcutSectionRules {

// The icon size every metric of the widget starts from: 22 ... 64, 28 when not a finite number.
double clampedIconSize(double stored);

// The shortcuts in list order without the empty-valued ones and, unless shown, the Trash.
ShortcutSectionLists saved(const AppSettings& settings, const QSet<QUuid>& uncommonIDs);

// The items of the ids (a draft or the saved list), in that order; unknown ids are skipped.
QList<ShortcutItem> ordered(const QList<ShortcutItem>& shortcuts, const QList<QUuid>& ids);

// `base` with the shadow's shortcut at its index (clamped) when it stands in `section`; any item
// of the shadow's id is taken out first.
QList<ShortcutItem> displayed(ShortcutSection section, QList<ShortcutItem> base,
                              const std::optional<LaunchpadShortcutShadow>& shadow);

// The flat index of the section's first shortcut; none without one.
std::optional<qsizetype> firstIndex(ShortcutSection section, const QList<ShortcutItem>& shortcuts,
                                    const QSet<QUuid>& uncommonIDs);
// Just after the section's last shortcut. A section without one: common inserts before the first
// uncommon shortcut (or at the end), uncommon at the end.
qsizetype sectionEndInsertIndex(ShortcutSection section, const QList<ShortcutItem>& shortcuts,
                                const QSet<QUuid>& uncommonIDs);

} // namespace ShortcutSectionRules

} // namespace quaymark
