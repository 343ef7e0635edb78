#pragma once

#include "Settings/AppSettings.hpp"
#include "Settings/PanelDisplayPosition.hpp"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quaymark {

// Rectangle edges in AppKit screen coordinates (origin at the bottom left, y up): a QRectF holds
// (minX, minY, width, height).
namespace AppKitRect {
inline double minX(const QRectF& r) { return r.x(); }
inline double maxX(const QRectF& r) { return r.x() + r.width(); }
inline double minY(const QRectF& r) { return r.y(); }
inline double maxY(const QRectF& r) { return r.y() + r.height(); }
inline double midX(const QRectF& r) { return r.x() + r.width() / 2; }
inline double midY(const QRectF& r) { return r.y() + r.height() / 2; }
// Minimum edges belong to the rectangle, maximum edges do not.
inline bool contains(const QRectF& r, const QPointF& p)
{
    return r.width() > 0 && r.height() > 0 && p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}
// Grown by `by` on every side (negative shrinks).
inline QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }
} // namespace AppKitRect

// Where the main panel rests, for each display position. Pure; AppKit coordinates.
namespace PanelCompositionLayout {

inline constexpr double kMinimumWidth = 240;
inline constexpr double kMaximumWidth = 620;
inline constexpr double kSideInset = 8;
inline constexpr double kMinimumHeight = 320;
// Used when there is no screen at all.
inline const QRectF kFallbackVisibleFrame{0, 0, 1440, 900};

// Side positions: panelWidth; centred ones: centeredPanelWidth, 420 when absent; 240...620.
double panelWidth(const AppSettings& settings);

// Side: a column 8 points in from the bottom-left corner, at least 320 high. Centred: 76 % of
// the visible height (at least 320, at most all of it), centred horizontally; vertically centred,
// or for centerTop with a twelfth of the free height above it.
QRectF mainFrame(PanelDisplayPosition position, const QRectF& visibleFrame, double width);

struct QuickDrawerLayout {
    QRectF panelFrame;
    QRectF drawerFrame;
    bool operator==(const QuickDrawerLayout&) const = default;
};

// A drawer right of a centred panel: as wide as asked within the room to the screen's right edge
// (never below 1), top-aligned with the panel and kept `gap` inside the visible frame.
QuickDrawerLayout quickDrawerLayout(const QSizeF& drawerSize, const QRectF& visibleFrame, const QRectF& panelFrame,
                                    double gap);

} // namespace PanelCompositionLayout

} // namespace quaymark
