#pragma once

#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"

#include <QList>
#include <QPointF>
#include <QRectF>

namespace quaymark {

// horizontal: tab buttons side by side; vertical: stacked, as in a side bar.
enum class BrowserTabStripOrientation { horizontal, vertical };

// Where a simulated tab drag goes. Frames and points are global top-left points.
namespace BrowserTabDragGeometry {

// The point inside the target tab's frame at which the drag is released: near its leading edge
// for before, near its trailing edge for after and end, centred across the strip.
QPointF destinationPoint(const QRectF& targetFrame, BrowserTabDropPosition position,
                         BrowserTabStripOrientation orientation);

// max(steps, 2) points eased from `from` to `to` (smoothstep), the start left out and the
// destination last.
QList<QPointF> dragPoints(const QPointF& from, const QPointF& to, int steps);

} // namespace BrowserTabDragGeometry
} // namespace quaymark
