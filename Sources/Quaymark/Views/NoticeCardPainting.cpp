#include "Views/NoticeCardPainting.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quaymark {

void paintNoticeCard(QPainter& painter, const QWidget& widget, const NoticeCardHeader& header)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kNoticeCardCornerRadius, kNoticeCardCornerRadius);
    painter.fillPath(shape, QuaymarkThemeColors::cardBackground().resolve());
    painter.setPen(QPen(QuaymarkThemeColors::border().resolve(), 1));
    painter.drawPath(shape);

    const QColor secondary = QuaymarkThemeColors::secondaryText().resolve();
    const double h = header.height;
    const double glyph = header.fontSize;
    painter.drawPixmap(QRectF(kNoticeCardPadding, (h - glyph) / 2 + 2, glyph, glyph).toRect(),
                       QuaymarkIcons::pixmap(header.glyph, glyph, secondary, widget.devicePixelRatioF()));
    const QFont title = QuaymarkFont::system(header.fontSize * 0.85, QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(secondary);
    const QRectF titleRect(kNoticeCardPadding + glyph + 6, 2,
                           widget.width() - 2 * kNoticeCardPadding - glyph - kNoticeCardDismissSide - 10, h);
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(title).elidedText(header.title, Qt::ElideRight, titleRect.width()));
    const QRectF dismiss = header.dismissFrame;
    if (header.hoversDismiss) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::dividerOverlay().resolve());
        painter.drawEllipse(dismiss);
    }
    const double cross = kNoticeCardDismissSide * 0.6;
    painter.drawPixmap(QRectF(dismiss.center().x() - cross / 2, dismiss.center().y() - cross / 2, cross, cross).toRect(),
                       QuaymarkIcons::pixmap(QStringLiteral("xmark"), cross, secondary, widget.devicePixelRatioF()));
}

} // namespace quaymark
