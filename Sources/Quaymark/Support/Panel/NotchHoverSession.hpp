#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/Display.hpp"

#include <QDateTime>
#include <QRectF>

#include <optional>

namespace quaymark {

// One screen and the region at its top centre that opens the panel when the pointer enters it.
struct NotchRegion {
    platform::Display screen;
    QRectF region; // AppKit screen coordinates

    bool operator==(const NotchRegion&) const = default;
};

// Tracks the pointer on the notch regions. Entering a region with no button held opens the
// panel on that screen; the session then holds the panel while the pointer stays on the region
// and for one second after it left. Frames are screens' frames; AppKit coordinates.
struct NotchHoverSession {
    static constexpr Duration kLeaveGrace{1000};
    static constexpr double kStripWidth = 300;
    static constexpr double kStripHeight = 4;

    // The screen whose region held the pointer at the last update.
    std::optional<QRectF> hoveredScreenFrame;
    // The screen whose notch opened the panel, while the notch keeps it.
    std::optional<QRectF> activeScreenFrame;
    // Set once the pointer left the region: when the session ends.
    std::optional<QDateTime> transitionDeadline;

    bool isActive() const { return activeScreenFrame.has_value(); }
    void clear() { *this = {}; }

    // The camera housing of a screen that has one (both menu-bar areas beside it wider than 0,
    // a safe-area top inset within the screen's height, room between the areas), else a strip
    // of 300 x 4 points (at most the screen's size); centred on the screen's top edge.
    static QRectF region(const platform::Display& screen);

    struct Update {
        bool opensPanel = false; // the pointer just entered hitScreenFrame's notch with no button held
        bool isActive = false;
    };
    // One step. hitScreenFrame: the screen whose region holds the pointer now, if any.
    // panelAway: the panel is not shown, or the pointer is within its reach.
    Update update(const std::optional<QRectF>& hitScreenFrame, bool panelAway, bool buttonsPressed,
                  const QDateTime& now);

    bool operator==(const NotchHoverSession&) const = default;
};

} // namespace quaymark
