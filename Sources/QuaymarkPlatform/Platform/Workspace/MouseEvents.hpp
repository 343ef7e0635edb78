#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

namespace quaymark::platform {

enum class MouseEventType { Moved, LeftDown, LeftDragged, LeftUp, RightDown, RightUp };

// One synthesised mouse event. The location is in global screen points with the origin at the top
// left of the main screen, as accessibility frames are.
struct MouseEvent {
    MouseEventType type = MouseEventType::Moved;
    QPointF location;
    bool operator==(const MouseEvent&) const = default;
};

// Synthesised mouse input: events made from an event source with the combined session state and
// posted at the HID event tap, so they reach whatever lies under the pointer and move the user's
// real pointer.
class MouseEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MouseEvents() override = default;

    // Whether an event source can be made now; without one no event can be created.
    virtual bool hasEventSource() const = 0;
    // The event, or none when the system cannot create it.
    virtual std::optional<MouseEvent> makeEvent(MouseEventType type, const QPointF& location) const = 0;
    virtual bool post(const MouseEvent& event) = 0;
    // Where the pointer is now, read from a fresh event; none when that cannot be read.
    virtual std::optional<QPointF> pointerLocation() const = 0;
    // Moves the pointer without posting an event.
    virtual void warpPointer(const QPointF& location) = 0;
};

} // namespace quaymark::platform
