#include "Views/Shortcuts/ShortcutsWidgetMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

double ShortcutsWidgetMetrics::clampedIconSize(double stored)
{
    if (!std::isfinite(stored))
        return fallbackIconSize;
    return std::clamp(stored, minimumIconSize, maximumIconSize);
}

ShortcutsWidgetMetrics::ShortcutsWidgetMetrics(double storedIconSize)
    : iconSize(clampedIconSize(storedIconSize))
    , preferredColumnSpacing(iconSize * 0.3)
    , baseRowSpacing(std::max(baseMinimumColumnSpacing, std::round(iconSize * 0.2)))
    , itemHeight(iconSize)
    , shortcutIconCornerRadius(iconSize * 0.22)
{
}

} // namespace quaymark
