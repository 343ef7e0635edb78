#include "Platform/Workspace/ScreenGeometry.hpp"

namespace quaymark::platform {

// Both directions mirror y about the primary display's top edge, so each is its own inverse.
QRectF ScreenGeometry::toTopLeft(const QRectF& appKitRect, const QRectF& primaryFrame)
{
    const QRectF r = appKitRect.normalized();
    const double top = primaryFrame.y() + primaryFrame.height();
    return QRectF(r.x(), top - (r.y() + r.height()), r.width(), r.height());
}

QRectF ScreenGeometry::toAppKit(const QRectF& topLeftRect, const QRectF& primaryFrame)
{
    return toTopLeft(topLeftRect, primaryFrame);
}

QPointF ScreenGeometry::toTopLeft(const QPointF& appKitPoint, const QRectF& primaryFrame)
{
    return QPointF(appKitPoint.x(), primaryFrame.y() + primaryFrame.height() - appKitPoint.y());
}

QPointF ScreenGeometry::toAppKit(const QPointF& topLeftPoint, const QRectF& primaryFrame)
{
    return toTopLeft(topLeftPoint, primaryFrame);
}

} // namespace quaymark::platform
