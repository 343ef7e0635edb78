#pragma once

#include <QPointF>
#include <QRectF>

namespace quaymark::platform {

// The one place where AppKit screen coordinates (origin at the bottom left of the primary display,
// y up) meet top-left coordinates (Qt widgets, the window server, accessibility frames).
// primaryFrame is the primary display's AppKit frame.
class ScreenGeometry {
public:
    static QRectF toTopLeft(const QRectF& appKitRect, const QRectF& primaryFrame);
    static QRectF toAppKit(const QRectF& topLeftRect, const QRectF& primaryFrame);
    static QPointF toTopLeft(const QPointF& appKitPoint, const QRectF& primaryFrame);
    static QPointF toAppKit(const QPointF& topLeftPoint, const QRectF& primaryFrame);
};

} // namespace quaymark::platform
