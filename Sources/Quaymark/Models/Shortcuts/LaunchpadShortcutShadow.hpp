#pragma once

#include "Models/Shortcuts/ShortcutSection.hpp"
#include "Shortcuts/ShortcutItem.hpp"

namespace quaymark {

// The gap that stands for an application dragged in from the application drawer: the shortcut a
// drop would add and its place among the section's ordered shortcuts (0 ... their count).
struct LaunchpadShortcutShadow {
    ShortcutSection section = ShortcutSection::common;
    ShortcutItem shortcut;
    int index = 0;

    const QUuid& id() const { return shortcut.id; }
    bool operator==(const LaunchpadShortcutShadow&) const = default;
};

} // namespace quaymark
