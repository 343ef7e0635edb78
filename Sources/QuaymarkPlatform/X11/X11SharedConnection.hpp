#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace quaymark::platform {

// The program's one connection to an X server, shared by its X11 parts (the desktop's reader,
// window actions and pictures, key events, compositing, EDIDs, screen saver, ...). Requests and
// replies may come from any thread (XCB is thread-safe); events are read on the application's
// thread and handed to every handler there, in the server's order. Event masks are per client and
// per window, so a part selects root-window events through selectRootEvents, which keeps the
// union of what all parts asked for.
class X11SharedConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // The live connection to this display, or a new one; nullptr when no X server answers.
    // Empty display: $DISPLAY. The connection ends with its last holder.
    static std::shared_ptr<X11SharedConnection> open(const QByteArray& displayName = {});
    // A connection of its own that no other part shares: a client apart, as another program is.
    static std::shared_ptr<X11SharedConnection> openApart(const QByteArray& displayName = {});
    ~X11SharedConnection() override;
    X11SharedConnection(const X11SharedConnection&) = delete;
    X11SharedConnection& operator=(const X11SharedConnection&) = delete;

    xcb_connection_t* raw() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    int screenNumber() const { return m_screenNumber; }
    bool hasError() const { return xcb_connection_has_error(m_connection) != 0; }
    // No error and the server has not hung up (any thread).
    bool isAlive() const;

    // Adds a handler of every event; the number removes it. On the connection's thread.
    int addHandler(Handler handler);
    void removeHandler(int handler);
    // Adds these to the root window's event mask of this connection.
    void selectRootEvents(quint32 mask);
    // Sets a part's XInput 2 event mask (the first word, every master device) on the root window:
    // the server keeps one a client and window, so the union of the parts' masks is sent,
    // checked. The part is named by its handler's number.
    void selectInputRootEvents(int part, quint32 mask);

    // Hands out what is queued and what the socket holds (on the connection's thread).
    void takeEvents();
    // Hands out only what round trips already read into the queue (on the connection's thread).
    void takeQueuedEvents();
    // From any thread after a round trip: the events it read are handed out soon on the
    // connection's thread, where the socket no longer shows them.
    void takeEventsSoon();

private:
    X11SharedConnection(xcb_connection_t* connection, xcb_window_t root, int screenNumber);
    void startReading();
    void dispatch(bool queuedOnly);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_screenNumber = 0;
    quint32 m_rootMask = 0;
    QMap<int, quint32> m_inputMasks; // by part: a few
    quint32 m_inputMask = 0;
    QSocketNotifier* m_notifier = nullptr;
    QMap<int, std::shared_ptr<Handler>> m_handlers; // a few, one per part
    int m_nextHandler = 1;
    int m_depth = 0; // handlers that read again hand out from the queue, not the socket
    std::atomic<bool> m_takeQueued{false};
};

// For the length of a call that may run on another thread: the events its round trips read into
// the queue are handed out after it.
class X11RoundTrips {
public:
    explicit X11RoundTrips(X11SharedConnection& connection) : m_connection(connection) {}
    ~X11RoundTrips() { m_connection.takeEventsSoon(); }
    X11RoundTrips(const X11RoundTrips&) = delete;
    X11RoundTrips& operator=(const X11RoundTrips&) = delete;

private:
    X11SharedConnection& m_connection;
};

} // namespace quaymark::platform
