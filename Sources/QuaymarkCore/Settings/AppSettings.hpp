#pragma once

#include "Json/JsonCoding.hpp"
#include "Settings/PanelDisplayPosition.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>

#include <optional>

namespace quaymark {

// The main panel as the user configured it. The constructor clamps the sizes to their ranges;
// fields assigned afterwards are stored as given (use the clamp functions).
struct AppSettings {
    double panelWidth;                        // side positions, 240...620
    std::optional<double> centeredPanelWidth; // centred positions; none: defaultCenteredPanelWidth
    double triggerWidth;                      // hover zone at the screen edge, 1...12
    PanelDisplayPosition displayPosition;
    std::optional<quint32> pinnedScreenID; // sidePinned: the display the panel is locked to
    bool showPlayer;
    bool showShortcuts;
    bool showTrash;
    bool showRunningApps;
    bool showVolumes;
    double shortcutIconSize; // 22...64
    QList<ShortcutItem> shortcuts;

    static constexpr double defaultCenteredPanelWidth = 420;

    AppSettings(double panelWidth, std::optional<double> centeredPanelWidth, double triggerWidth,
                PanelDisplayPosition displayPosition, std::optional<quint32> pinnedScreenID, bool showPlayer,
                bool showShortcuts, bool showTrash, bool showRunningApps, bool showVolumes, double shortcutIconSize,
                QList<ShortcutItem> shortcuts);
    // What decoding an empty object gives: 360, none, 3, side, none, all shown, 24, defaultItems.
    AppSettings();

    // At or below the lower bound gives the lower bound, above the upper the upper; NaN passes.
    static double clampedPanelWidth(double width);
    static double clampedTriggerWidth(double width);
    static double clampedShortcutIconSize(double size);

    // The panel's width in a position, clamped to 240...620.
    double effectivePanelWidth(PanelDisplayPosition position) const;

    bool operator==(const AppSettings&) const = default;

    // Keys are the field names. Absent or null keys take the defaults above; a displayPosition
    // that fails in any way is side; any other wrong value rejects the whole object.
    void encode(JsonObjectEncoder& e) const;
    static AppSettings decode(JsonObjectDecoder& d);
};

} // namespace quaymark
