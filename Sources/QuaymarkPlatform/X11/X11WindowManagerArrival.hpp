#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace quaymark::platform {

// Whether a window manager runs on an X11 display, followed until one comes: the root window's
// _NET_SUPPORTING_WM_CHECK names a window whose own _NET_SUPPORTING_WM_CHECK names itself (EWMH).
// The server's property changes on the root (and on the named window until it names itself) are
// what it reads; nothing is asked while nothing changes.
class X11WindowManagerArrival final : public QObject {
    Q_OBJECT
public:
    // Nothing when no X server answers on the display (empty: $DISPLAY).
    static std::unique_ptr<X11WindowManagerArrival> connect(const QByteArray& displayName = {});
    ~X11WindowManagerArrival() override;
    X11WindowManagerArrival(const X11WindowManagerArrival&) = delete;
    X11WindowManagerArrival& operator=(const X11WindowManagerArrival&) = delete;

    bool hasArrived() const { return m_arrived; }
    // The X server closed the connection.
    bool lostServer() const { return m_lost; }
    // The check window of the window manager that came; 0 while none runs.
    quint32 checkWindow() const { return m_arrived ? m_candidate : 0; }

    // The check as the EWMH asks it: the check window the root names, when that window names itself.
    // rootValue and childValue are the two properties as read (nullopt: unset, or the window is gone).
    static bool announces(std::optional<quint32> rootValue, std::optional<quint32> childValue);

Q_SIGNALS:
    // A window manager announced itself (once).
    void arrived();
    // The X server closed the connection: no window manager will be seen.
    void serverLost();

private:
    X11WindowManagerArrival(xcb_connection_t* connection, xcb_window_t root);
    void check();
    void readEvents();
    void takeEvents(bool queuedOnly);
    std::optional<quint32> readCheck(xcb_window_t window) const;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_checkAtom = XCB_ATOM_NONE;
    quint32 m_candidate = 0; // the window the root names, followed until it names itself
    bool m_arrived = false;
    bool m_lost = false;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quaymark::platform
