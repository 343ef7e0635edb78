#pragma once

#include "Platform/Workspace/EventMonitor.hpp"
#include "X11/X11PointScale.hpp"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

struct xcb_connection_t;
#include <xcb/xcb.h>

namespace quaymark::platform {

class X11SharedConnection;

// The pointer's moves and presses anywhere on an X11 display, from the XInput 2 raw events the
// server sends to the root window (over every program's windows, grabs included), on the
// program's shared connection. Events are selected only while a monitor wants them, so a program without monitors
// or a pointer at rest costs nothing. Moves and wheel turns are delivered at most once per
// `kDeliveryInterval` (the last state of a burst always arrives); presses at once. Of the keys,
// only Escape is recognised, for a monitor that also asks for key-down events: it arrives as a
// key-down with the Escape key code; every other key press is dropped unread. Main thread.
class X11PointerMonitor final : public QObject, public EventMonitor {
    Q_OBJECT
public:
    static constexpr int kDeliveryInterval = 16; // milliseconds
    static constexpr std::size_t kMaximumMonitors = 64;

    // nullptr when no X server answers or it lacks XInput 2. Empty display: $DISPLAY.
    static std::shared_ptr<X11PointerMonitor> connect(const QByteArray& displayName = {}, X11PointScale scale = {});
    ~X11PointerMonitor() override;

    // Pointer event types (moves, left drags, left, right and other presses, wheel turns), and
    // key-down for Escape alone; a mask with no pointer type, or past the bound, is refused.
    std::optional<Token> addGlobalMonitor(quint64 mask, Handler handler) override;
    void removeMonitor(Token token) override;
    // The pointer in points on the root window (a round trip to the server).
    std::optional<QPointF> currentPointerLocation() const override;
    bool reportsEveryPointerMove() const override { return true; }
    // Counts the raw moves and buttons read while a monitor asks for moves, and the arrivals.
    std::optional<quint64> pointerActivity() const override;
    // Input-only windows of the program over the areas, above the other windows when they are
    // mapped, past the window manager: the server tells them of the pointer entering them, a
    // warp included (which sends no raw move). Their entries reach the move monitors as moves.
    bool watchPointerArrivals(const QList<QRectF>& areas) override;
    // Whether the program's own windows are told (the toolkit's enter and leave events) of the
    // pointer coming into and out of them by any way, a warp included: so with an X server of
    // its own; not through XWayland, where the pointer that left for a Wayland window stays
    // inside for X.
    bool ownWindowsHearPointerCrossings() const { return m_hearsCrossings; }
    void setOwnWindowsHearPointerCrossings(bool hears) { m_hearsCrossings = hears; }
    // From now on the server's button presses and releases are followed whether or not a
    // monitor asks for them (a click costs two events, a pointer at rest nothing), so that
    // `pressedButtons` knows the buttons held over every program's windows.
    void followPressedButtons();
    // The mouse buttons held now (`MouseButton` bits), as the raw events last told; none before
    // `followPressedButtons` or once the connection broke. No round trip; any thread.
    std::optional<unsigned> pressedButtons() const;
    // The areas' windows now mapped (in pixels of the root).
    QList<QRect> arrivalWindowFrames() const;

    // The pointer event types a monitor may ask for.
    static constexpr quint64 kPointerEventMask =
        eventMask(GlobalEventType::MouseMoved) | eventMask(GlobalEventType::LeftMouseDragged)
        | eventMask(GlobalEventType::LeftMouseDown) | eventMask(GlobalEventType::RightMouseDown)
        | eventMask(GlobalEventType::OtherMouseDown)
        | eventMask(GlobalEventType::ScrollWheel);

private:
    X11PointerMonitor(std::shared_ptr<X11SharedConnection> connection, quint8 extensionOpcode, X11PointScale scale);
    void select();
    void handleEvent(const xcb_generic_event_t& event);
    void take(const void* event);
    void deliver(GlobalEventType type, quint16 keyCode = 0);
    void deliverPendingMoves();

    struct Monitor {
        Token token;
        quint64 mask;
        Handler handler;
    };

    std::shared_ptr<X11SharedConnection> m_shared;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    int m_handler = 0;
    quint8 m_extension = 0;
    X11PointScale m_scale;
    std::vector<Monitor> m_monitors;
    Token m_next = 1;
    quint32 m_selected = 0; // the XInput raw event mask now selected on the root
    std::vector<quint8> m_escapeKeycodes;
    bool m_leftButtonDown = false;
    bool m_followsButtons = false;
    std::atomic<bool> m_buttonsKnown = false;
    std::atomic<quint32> m_heldButtons = 0; // bit n: X button n held
    bool m_movePending = false;
    bool m_scrollPending = false;
    quint64 m_pointerActivity = 0;
    std::vector<xcb_window_t> m_arrivalWindows; // the first m_arrivalsMapped are mapped
    std::size_t m_arrivalsMapped = 0;
    QList<QRect> m_arrivalFrames;
    QElapsedTimer m_sinceMoveDelivery;
    QTimer m_moveTimer;
    bool m_hearsCrossings = true;
};

} // namespace quaymark::platform
