#pragma once

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSize>

namespace quaymark {

// The drop shadow of a frameless window with rounded corners, which window managers leave
// unshadowed: the window is made larger by margins the shadow is painted into, and its content
// stands inside them.
struct QuaymarkWindowShadow {
    double opacity = 0;      // of black
    double radius = 0;       // blur radius: the shadow fades out over about this many points
    QPointF offset;          // of the shadow under its window, y down
    double cornerRadius = 0; // of the window's shape

    // The room the shadow needs on each side of the window's shape.
    QMargins margins() const;
    // The shadow of the window's shape, standing at `shape` in an image of `canvas` points, drawn
    // at `devicePixelRatio`. Only the shadow: the shape's own area is left clear.
    QImage render(const QRectF& shape, const QSize& canvas, double devicePixelRatio) const;

    // Whether a window asking for no system shadow can have this one painted: the desktop
    // composites translucent windows (without compositing a translucent margin would show black).
    static bool paintedByProgram();
};

} // namespace quaymark
