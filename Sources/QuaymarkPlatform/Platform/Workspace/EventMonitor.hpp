#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace quaymark::platform {

// Raw event types as the platform numbers them; a monitor mask has bit (1 << type) per type.
enum class GlobalEventType : unsigned {
    LeftMouseDown = 1,
    RightMouseDown = 3,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    KeyDown = 10,
    ScrollWheel = 22,
    OtherMouseDown = 25,
};

constexpr quint64 eventMask(GlobalEventType type) { return quint64(1) << static_cast<unsigned>(type); }

// Modifier flag bits as the platform reports them.
namespace ModifierFlag {
inline constexpr quint64 Shift = 1ull << 17;
inline constexpr quint64 Control = 1ull << 18;
inline constexpr quint64 Option = 1ull << 19;
inline constexpr quint64 Command = 1ull << 20;
} // namespace ModifierFlag

// One input event delivered to another application. Key events carry their key code and
// modifiers only; the characters typed are never part of it. Pointer events carry no location:
// the handler reads the pointer from the displays.
struct GlobalEvent {
    GlobalEventType type = GlobalEventType::LeftMouseDown;
    quint16 keyCode = 0; // key-down only
    quint64 modifierFlags = 0;
    bool isRepeat = false; // key-down only: sent by a held key
};

// Observes input events sent to other applications. Handlers run on the main thread.
class EventMonitor {
public:
    using Token = quint64;
    using Handler = std::function<void(const GlobalEvent&)>;

    virtual ~EventMonitor() = default;
    // Nothing when the platform refuses the monitor (for example without the needed permission).
    virtual std::optional<Token> addGlobalMonitor(quint64 mask, Handler handler) = 0;
    virtual void removeMonitor(Token token) = 0;
    // The pointer location now, in global display points with the origin at the top left of the
    // main display; nothing when it cannot be read.
    virtual std::optional<QPointF> currentPointerLocation() const = 0;
    // Whether every move of the pointer reaches the pointer monitors, so that nobody needs to
    // look at the pointer while it rests.
    virtual bool reportsEveryPointerMove() const { return false; }
    // A count that changes with every pointer move, press and release the monitor has read, over
    // every program's windows; nothing while it does not see them all.
    virtual std::optional<quint64> pointerActivity() const { return std::nullopt; }
    // Watches these areas (global display points, origin at the top left of the main display)
    // for the pointer arriving in one by any way, a warp with no move included: each arrival
    // reaches the move monitors as a move. Answers whether the monitor watches them; an empty
    // list ends the watch.
    virtual bool watchPointerArrivals(const QList<QRectF>& areas)
    {
        Q_UNUSED(areas);
        return false;
    }
};

// In-memory monitor: tests and the demo desktop send events through it.
class SimulatedEventMonitor final : public EventMonitor {
public:
    std::optional<Token> addGlobalMonitor(quint64 mask, Handler handler) override;
    void removeMonitor(Token token) override;
    std::optional<QPointF> currentPointerLocation() const override { return m_pointer; }
    bool reportsEveryPointerMove() const override { return m_reportsEveryMove; }
    // Tests that send every move say so; by default a test may move the pointer silently.
    void setReportsEveryPointerMove(bool reports) { m_reportsEveryMove = reports; }
    // Arrivals are watched only where a test says so.
    bool watchPointerArrivals(const QList<QRectF>& areas) override;
    void setWatchesPointerArrivals(bool watches) { m_watchesArrivals = watches; }
    const QList<QRectF>& arrivalAreas() const { return m_arrivalAreas; }
    // The pointer went from one place to another without a move event (top-left points): an
    // arrival in a watched area is sent as a move.
    void pointerPlaced(const QPointF& from, const QPointF& to);

    void setPointerLocation(std::optional<QPointF> location) { m_pointer = location; }
    void setRefusesMonitors(bool refuses) { m_refuses = refuses; }
    // Delivers the event to every monitor whose mask includes its type.
    void send(const GlobalEvent& event);
    int monitorCount() const { return static_cast<int>(m_monitors.size()); }

private:
    struct Monitor {
        Token token;
        quint64 mask;
        Handler handler;
    };
    std::vector<Monitor> m_monitors;
    Token m_next = 1;
    std::optional<QPointF> m_pointer;
    bool m_refuses = false;
    bool m_reportsEveryMove = false;
    bool m_watchesArrivals = false;
    QList<QRectF> m_arrivalAreas;
};

} // namespace quaymark::platform
