#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cmath>

namespace quaymark::platform {

// The X server speaks in pixels, the program in points: on a scaled screen (a device pixel ratio
// other than 1) one point is this many pixels. Frames cross here both ways.
struct X11PointScale {
    double pixelsPerPoint = 1.0;

    static X11PointScale of(double ratio) { return {std::isfinite(ratio) && ratio > 0 ? ratio : 1.0}; }

    QRectF toPoints(const QRect& pixels) const
    {
        return {pixels.x() / pixelsPerPoint, pixels.y() / pixelsPerPoint, pixels.width() / pixelsPerPoint,
                pixels.height() / pixelsPerPoint};
    }
    QPoint toPixels(const QPointF& points) const { return (points * pixelsPerPoint).toPoint(); }
    QSize toPixels(const QSizeF& points) const { return (points * pixelsPerPoint).toSize(); }
};

} // namespace quaymark::platform
