#pragma once

#include <QImage>
#include <QRectF>

namespace quaymark {

// The picture a tile's native drag carries: the icon drawn `visibleScale` times larger than fits
// a square of `iconSize` points, centred and clipped to a rounded square.
namespace WindowRowDragPreviewIconRenderer {

inline constexpr double kMaximumCornerRadius = 6;

// Where the icon is drawn in the square of side max(iconSize, 1); empty for an icon without area.
// A negative scale counts as 0, one that is not finite as 1.
QRectF drawRect(QSizeF iconSize, double side, double visibleScale);

QImage renderedImage(const QImage& icon, double iconSize, double visibleScale, double devicePixelRatio = 1);

} // namespace WindowRowDragPreviewIconRenderer
} // namespace quaymark
