#include "Views/Finder/Columns/FinderDrawerColumnSurface.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quaymark::FinderDrawerColumnSurface {

namespace {

QColor surfaceAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString surfaceRGBA(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace

QColor fillColor(const QColor& primary)
{
    return surfaceAlpha(primary, kFillOpacity);
}

QColor borderColor(const QColor& primary)
{
    return surfaceAlpha(primary, kBorderOpacity);
}

void paint(QPainter& painter, const QRectF& rect, const QColor& primary)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    painter.fillPath(card, fillColor(primary));
    // Stroked inside the shape: the pen runs half a line in from the edge.
    const double inset = kBorderWidth / 2;
    QPen pen(borderColor(primary), kBorderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
    painter.restore();
}

QString styleSheet(const QString& objectName, const QColor& primary)
{
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
        .arg(objectName, surfaceRGBA(fillColor(primary)))
        .arg(int(kBorderWidth))
        .arg(surfaceRGBA(borderColor(primary)))
        .arg(int(kCornerRadius));
}

} // namespace quaymark::FinderDrawerColumnSurface
