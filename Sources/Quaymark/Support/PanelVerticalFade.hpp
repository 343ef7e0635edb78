#pragma once

#include <QLinearGradient>

class QGraphicsOpacityEffect;

namespace quaymark {

// Fades a view's top and bottom edges: fully visible in the middle, transparent over `topHeight`
// points at its top edge and `bottomHeight` points at its bottom edge; a height of 0 gives a hard
// edge. Each fade takes at most half of the view's height.
namespace PanelVerticalFade {
// The opacity mask, top to bottom over the view's bounding box.
QLinearGradient mask(double viewHeight, double topHeight, double bottomHeight);
void apply(QGraphicsOpacityEffect* effect, double viewHeight, double topHeight, double bottomHeight);
} // namespace PanelVerticalFade

} // namespace quaymark
