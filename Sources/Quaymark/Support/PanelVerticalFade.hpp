#pragma once

#include <QLinearGradient>

class QGraphicsOpacityEffect;

namespace quaymark {

// Fades a view's top and bottom edges: fully visible in the middle, transparent over `topHeight`
// points at its top edge and `bottomHeight` points at its bottom edge; a height of 0 gives a hard
// edge. Each fade takes at most half of the view's height. A bottom inset keeps the lowest points
// of the view clear, the bottom fade ending above them.
namespace PanelVerticalFade {
// The opacity mask, top to bottom over the view's bounding box.
QLinearGradient mask(double viewHeight, double topHeight, double bottomHeight, double bottomInset = 0);
void apply(QGraphicsOpacityEffect* effect, double viewHeight, double topHeight, double bottomHeight,
           double bottomInset = 0);
// The stops of a bottom fade ending `bottomInset` points above the bottom edge of a view `h` high.
void addBottomFade(QLinearGradient& gradient, double h, double bottomHeight, double bottomInset);
} // namespace PanelVerticalFade

} // namespace quaymark
