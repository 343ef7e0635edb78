#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QHashFunctions>

namespace quaymark {

// The two places of the user's shortcuts: the main panel (common) and the "More Links" of the
// application drawer (uncommon, its id is in the uncommon set).
enum class ShortcutSection { common, uncommon };

inline size_t qHash(ShortcutSection section, size_t seed = 0) noexcept
{
    return ::qHash(int(section), seed);
}

// The gap standing for an application being dragged in from the application drawer: the shortcut
// it would become, at `index` of `section`'s shown list.
struct LaunchpadShortcutShadow {
    ShortcutSection section = ShortcutSection::common;
    ShortcutItem shortcut;
    int index = 0;
    bool operator==(const LaunchpadShortcutShadow&) const = default;
};

} // namespace quaymark
