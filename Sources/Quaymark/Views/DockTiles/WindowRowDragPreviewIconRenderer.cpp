#include "Views/DockTiles/WindowRowDragPreviewIconRenderer.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark::WindowRowDragPreviewIconRenderer {

QRectF drawRect(QSizeF iconSize, double side, double visibleScale)
{
    if (!(iconSize.width() > 0 && iconSize.height() > 0))
        return {};
    const double fit = std::min(side / iconSize.height(), side / iconSize.width());
    double scale = std::isfinite(visibleScale) ? std::max(visibleScale, 0.0) : 1.0;
    const double width = scale * iconSize.width() * fit;
    const double height = scale * iconSize.height() * fit;
    return QRectF((side - width) * 0.5, (side - height) * 0.5, width, height);
}

QImage renderedImage(const QImage& icon, double iconSize, double visibleScale, double devicePixelRatio)
{
    const double side = std::max(iconSize, 1.0);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int pixels = std::max(1, int(std::ceil(side * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRectF target = drawRect(QSizeF(icon.size()) / std::max(icon.devicePixelRatio(), 1.0), side, visibleScale);
    if (target.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const double radius = std::min(side * 0.5, kMaximumCornerRadius);
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(target, icon);
    return image;
}

} // namespace quaymark::WindowRowDragPreviewIconRenderer
