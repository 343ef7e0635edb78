#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace quaymark {

// The panel's notices (auto-quit, missing permission): a rounded card with a header of a glyph,
// a title and a dismiss button.
struct NoticeCardHeader {
    QString glyph;       // symbol name
    QString title;       // already localised
    double height = 0;   // of the header band
    double fontSize = 0; // the panel's
    QRectF dismissFrame;
    bool hoversDismiss = false;
};

constexpr double kNoticeCardPadding = 10;
constexpr double kNoticeCardCornerRadius = 12;
constexpr double kNoticeCardDismissSide = 20;

// Paints the card over the whole widget and its header; leaves the painter antialiased.
void paintNoticeCard(QPainter& painter, const QWidget& widget, const NoticeCardHeader& header);

} // namespace quaymark
