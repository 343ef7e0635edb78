#pragma once

#include "Foundation/Clock.hpp"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark::platform {

// One screen. Frames are AppKit screen coordinates: origin at the bottom left of the primary
// display, y up. ScreenGeometry converts them to Qt's top-left coordinates.
struct Display {
    quint32 id = 0;
    QString name;
    QRectF frame;
    QRectF visibleFrame; // without the menu bar and the Dock
    bool isPrimary = false;
    double backingScale = 1.0;
    std::optional<QRectF> notchArea; // the camera housing at the top edge, same coordinates
    // The safe area's top inset (the housing's height); 0 on a screen without a housing.
    double safeAreaTopInset = 0;
    // The menu-bar areas left and right of the housing, same coordinates; none without one.
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;

    // Describes a camera housing at the screen's top edge: the notch area, the safe area's top
    // inset and the two areas beside it, as a screen with that housing reports them.
    void setCameraHousing(const QRectF& housing);

    bool operator==(const Display& other) const = default;
};

enum class MouseButton : unsigned { Left = 1, Right = 2, Other = 4 };

// An input event (a mouse button, a key, the wheel) one of the program's own windows received.
struct WindowEvent {
    Duration time{0};                     // monotonic, on the clock the program's scheduler uses
    std::optional<quint32> windowDisplay; // the receiving window's display; none off every screen

    bool operator==(const WindowEvent& other) const = default;
};

} // namespace quaymark::platform
