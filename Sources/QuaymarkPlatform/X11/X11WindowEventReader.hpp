#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace quaymark::platform {

// The events of other clients' windows on a connection of its own, read on a thread of its own:
// only those the filter keeps wake the owner's thread, where the handler gets them in the server's
// order, a burst at a time. Another program writing its own hints on every window (a dock's icon
// places, user times) is answered by this thread alone.
class X11WindowEventReader : public QObject {
    Q_OBJECT
public:
    // On the reader's thread: whether an event reaches the handler.
    using Filter = std::function<bool(const xcb_generic_event_t&)>;
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // nullptr when no X server answers. Empty display: $DISPLAY. The handler is called on the
    // thread that makes the reader.
    static std::unique_ptr<X11WindowEventReader> open(const QByteArray& displayName, Filter filter, Handler handler);
    ~X11WindowEventReader() override;
    X11WindowEventReader(const X11WindowEventReader&) = delete;
    X11WindowEventReader& operator=(const X11WindowEventReader&) = delete;

    // Asks for these events of a window on this connection (unchecked: a window gone is no error).
    void selectEvents(quint32 window, quint32 mask);
    // Every selection asked so far is done at the server: a change after this reaches the handler.
    void sync();

    // Events read, and those handed to the handler (any thread).
    quint64 eventsRead() const { return m_read.load(); }
    quint64 eventsHanded() const { return m_handed.load(); }

private:
    X11WindowEventReader(xcb_connection_t* connection, xcb_window_t root, Filter filter, Handler handler);
    void read();
    void handOut();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_wake = 0; // a window of this connection's own: a message to it ends the thread
    xcb_atom_t m_stop = 0;
    Filter m_filter;
    Handler m_handler;
    std::mutex m_lock;
    std::vector<xcb_generic_event_t*> m_pending; // kept, not yet handed out
    std::atomic<quint64> m_read{0};
    std::atomic<quint64> m_handed{0};
    std::thread m_thread;
};

} // namespace quaymark::platform
