#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;

namespace quaymark {

// The highlight behind a preview card (window, web-tab and link cards): a filled rounded shape
// reaching `outset` beyond the card, outlined 2 points inside its edge.
namespace PreviewCardSelection {
inline constexpr double outset = 5;
inline constexpr double radius = 15;
// `card` is the card's geometry in the painter's coordinates.
void paint(QPainter& painter, const QRectF& card, double opacity = 1);
} // namespace PreviewCardSelection

// Holds preview cards and draws the highlighted one's selection behind it.
class PreviewCardSelectionCanvas final : public QWidget {
public:
    using QWidget::QWidget;
    QPointer<QWidget> highlighted;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace quaymark
