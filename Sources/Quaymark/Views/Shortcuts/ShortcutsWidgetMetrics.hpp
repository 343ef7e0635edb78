#pragma once

namespace quaymark {

// Every size of the shortcuts widget, derived from the stored icon size.
struct ShortcutsWidgetMetrics {
    static constexpr double baseMinimumColumnSpacing = 8;
    static constexpr double minimumIconSize = 22;
    static constexpr double maximumIconSize = 64;
    static constexpr double fallbackIconSize = 28;

    // Limited to 22...64; a value that is not finite gives 28.
    static double clampedIconSize(double stored);

    explicit ShortcutsWidgetMetrics(double storedIconSize);

    double iconSize = fallbackIconSize;
    double preferredColumnSpacing = 0; // s x 0.3
    double baseRowSpacing = 0;         // max(8, round(s x 0.2))
    double itemHeight = 0;             // s: the widget shows no titles
    double shortcutIconCornerRadius = 0; // s x 0.22
};

} // namespace quaymark
