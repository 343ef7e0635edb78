#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <qnamespace.h>

#include <optional>

namespace quaymark {

// Which drag a pressed item starts once the pointer has moved far enough.
enum class NativeItemDragKind {
    refused,  // every drag is declined; the item's refusal runs instead
    icon,     // the floating icon drag
    reorder,  // handed to a reorder zone
    standard, // a toolkit drag carrying the item's data
};

// The click-or-drag rules of a draggable panel item, without any widget: a press, moves and a
// release in window coordinates. Moving 3 points or more from the press starts (or declines)
// exactly one drag per press; the release after it is no click.
class NativeItemDragGesture {
public:
    static constexpr double dragThreshold = 3;
    static constexpr double iconPreviewScale = 1.14;

    // What the item offers for a drag.
    struct Options {
        bool canDrag = false;     // it has a drag payload
        bool refuses = false;     // it declines every drag
        bool hasIconItem = false; // it is dragged as a floating icon
        bool hasReorder = false;  // a reorder zone takes its drags
        bool inWindow = true;     // icon and reorder drags need a window
    };

    // Only a left press without the Control key is the item's; others reach the views beneath
    // (its context menu).
    static bool takesPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    static NativeItemDragKind kind(const Options& options);

    // A press at `point`: recorded, nothing suppressed.
    void press(QPointF point);
    // A move with the button down. Answers the drag to start (or the refusal) when this move is
    // the one that crosses the threshold; nothing otherwise, also for every later move of the
    // same press.
    std::optional<NativeItemDragKind> move(QPointF point, const Options& options);
    // The release: true when it is a click (a recorded press, no drag, released inside the item).
    // The press is forgotten.
    bool release(bool insideItem);
    // The end of a drag: true when the press was still recorded (then it is forgotten, and the
    // caller reports the press over and the drag's end).
    bool releasePress();

    bool isPressed() const { return m_pressPoint.has_value(); }

    // The frame of an icon's drag image around `frame`: 7 % larger on every side while motion is on.
    static QRectF iconFrame(const QRectF& frame, bool motion);
    // The drag image's size for the reorder and standard drags.
    static QSizeF dragSize(const std::optional<QSizeF>& previewSize, const QSizeF& bounds, bool isIcon, bool motion);
    // Where the pointer holds the image, as fractions of the frame (0.5 for an empty dimension).
    static QPointF grabPoint(QPointF pointer, const QRectF& frame);
    // How much the preview is enlarged in its image: icons while motion is on.
    static double previewScale(bool isIcon, bool motion) { return isIcon && motion ? iconPreviewScale : 1; }

private:
    std::optional<QPointF> m_pressPoint;
    bool m_suppressClick = false;
};

} // namespace quaymark
