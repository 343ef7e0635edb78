#pragma once

#include "Models/WindowLayout/WindowLayout.hpp"

#include <QList>
#include <QRectF>

namespace quaymark {

// One tile of the layout palette: the layout it applies and the spots inside it that apply another.
struct WindowLayoutOption {
    // A spot inside the tile's unit square (top-left origin, y down) that picks its own layout.
    struct Sub {
        WindowLayout layout = WindowLayout::fill;
        QRectF hit;

        bool operator==(const Sub& other) const = default;
    };

    WindowLayout layout = WindowLayout::fill;
    QList<Sub> subs;

    bool operator==(const WindowLayoutOption& other) const = default;

    // The three tiles in display order: the two halves of the orientation around the fill tile.
    // Quarter spots only with showsQuarters; the fill tile's centre spot only without keepsSize.
    static QList<WindowLayoutOption> options(bool isPortrait, bool showsQuarters, bool keepsSize);
};

} // namespace quaymark
