#include "Support/Style/PreviewCardSelection.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>

namespace quaymark {

void PreviewCardSelection::paint(QPainter& painter, const QRectF& card, double opacity)
{
    if (opacity <= 0)
        return;
    const QRectF shape = card.adjusted(-outset, -outset, outset, outset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuaymarkThemeColors::selectionFill().resolve());
    painter.drawRoundedRect(shape, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QuaymarkThemeColors::selectionBorder().resolve(), 2));
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

void PreviewCardSelectionCanvas::paintEvent(QPaintEvent*)
{
    if (!highlighted || !highlighted->isVisible())
        return;
    QPainter painter(this);
    PreviewCardSelection::paint(painter, QRectF(highlighted->geometry()));
}

} // namespace quaymark
