#include "Services/Browsers/Generic/BrowserTabDragGeometry.hpp"

#include <algorithm>

namespace quaymark::BrowserTabDragGeometry {

QPointF destinationPoint(const QRectF& targetFrame, BrowserTabDropPosition position, BrowserTabStripOrientation orientation)
{
    const bool leading = position == BrowserTabDropPosition::before;
    if (orientation == BrowserTabStripOrientation::horizontal) {
        const double inset = std::clamp(targetFrame.width() * 0.18, 6.0, 18.0);
        const double x = leading ? targetFrame.left() + inset : targetFrame.right() - inset;
        return QPointF(x, targetFrame.center().y());
    }
    const double inset = std::clamp(targetFrame.height() * 0.18, 5.0, 12.0);
    const double y = leading ? targetFrame.top() + inset : targetFrame.bottom() - inset;
    return QPointF(targetFrame.center().x(), y);
}

QList<QPointF> dragPoints(const QPointF& from, const QPointF& to, int steps)
{
    const int count = std::max(steps, 2);
    QList<QPointF> points;
    points.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const double t = double(i) / count;
        const double eased = t * t * (3 - 2 * t);
        points.append(from + (to - from) * eased);
    }
    return points;
}

} // namespace quaymark::BrowserTabDragGeometry
