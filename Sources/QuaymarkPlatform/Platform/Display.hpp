#pragma once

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

    bool operator==(const Display& other) const = default;
};

enum class MouseButton : unsigned { Left = 1, Right = 2, Other = 4 };

} // namespace quaymark::platform
