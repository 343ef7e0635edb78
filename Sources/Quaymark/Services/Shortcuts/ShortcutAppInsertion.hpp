#pragma once

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"
#include "Models/Shortcuts/ShortcutSection.hpp"
#include "Services/Shortcuts/ShortcutReorderState.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// How an application dragged in from the application drawer becomes a shortcut. An application
// has one shortcut: a drawer link or an application already pinned is moved to the drop's place,
// never doubled. Main thread only.
namespace ShortcutAppInsertion {

// The shortcut a payload stands for: a drawer link ("quaymark-link:" + UUID) is that shortcut,
// unchanged (none when it is gone); a plain application is the shortcut that already opens its
// path, else a new application shortcut of the trimmed name and path (none when either is blank).
std::optional<ShortcutItem> shortcut(const LaunchpadAppDragPayload& payload, const AppSettings& settings,
                                     const QString& home);

// Whether the payload's shortcut is one the settings already hold (it is moved, not added).
bool isExisting(const ShortcutItem& shortcut, const AppSettings& settings);

// Cleans the list, takes an existing shortcut out, inserts the shortcut at `index` (clamped) of
// the cleaned list, or in front of / behind `targetID` when that is in it, saves, and marks its
// section. The index is computed on the cleaned list by `index`.
struct Placement {
    ShortcutSection section = ShortcutSection::common;
    std::optional<QUuid> targetID;
    bool insertAfterTarget = false;
};
void insert(ShortcutReorderState& state, const ShortcutItem& shortcut, const Placement& placement,
            const std::function<qsizetype(const QList<ShortcutItem>& cleaned)>& fallbackIndex);

// The dock row's drop: the tile key ("s:" + UUID) of the application's shortcut. One already in
// the row is answered unchanged; a drawer link is moved behind the last common shortcut; else a
// new one goes there. None when no shortcut can be made.
std::optional<QString> addQuickApp(ShortcutReorderState& state, const LaunchpadAppDragPayload& payload,
                                   const QString& home);

} // namespace ShortcutAppInsertion

} // namespace quaymark
