#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quaymark {

// Where a window goes on a screen: halves, quarters, the whole area or a centred frame.
// Screen rectangles given and frames returned are AppKit screen coordinates (origin at the bottom
// left of the primary display, y up); unit rectangles have their origin at the area's top left, y down.
enum class WindowLayout {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    fill,
    center,
    topLeft,
    bottomLeft,
    topRight,
    bottomRight,
};

namespace windowlayout {

// Every layout in declaration order.
const QList<WindowLayout>& allLayouts();

// The case name, which is also the stored text.
QString toRaw(WindowLayout layout);
std::optional<WindowLayout> fromRaw(const QString& raw);

// The layout's region in the unit square of the area (top-left origin, y down).
QRectF unitRect(WindowLayout layout);

// The layout's frame in an area, each of width, height and origin rounded on its own; nothing clamped.
QRectF frame(WindowLayout layout, const QRectF& area);

// Where a window of the given size (fractions of the area, each clamped to 0...1) sits in the
// layout's region without being resized, kept inside the unit square.
QRectF alignedUnitRect(WindowLayout layout, const QSizeF& sizeRatio);

// The frame that keeps the window's size (capped to the area) and places it in the layout's region;
// on an empty area the size unchanged at the area's origin.
QRectF alignedFrame(WindowLayout layout, const QSizeF& windowSize, const QRectF& area);

} // namespace windowlayout

} // namespace quaymark
