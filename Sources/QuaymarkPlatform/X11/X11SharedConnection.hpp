#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace quaymark::platform {

// The program's one connection to an X server, shared by its X11 parts (the desktop's reader,
// window actions and pictures, key events, compositing, EDIDs, screen saver, ...). Requests and
// replies may come from any thread (XCB is thread-safe). The events are taken off the connection
// under one lock, so they stay in the server's order: by a reader thread of its own, which waits
// on the socket itself (never inside XCB, so that it can be held off it), and by the
// application's thread before its loop sleeps, for what its own waits for replies read (other
// threads' waits say so through X11RoundTrips). The property changes of atoms no handler asked
// for are dropped as they are taken; the rest reach every handler on the application's thread,
// a burst a wake.
// Event masks are per client and per window, so a part selects root-window events through
// selectRootEvents, which keeps the union of what all parts asked for.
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
    // A handler of every event but the property changes (PropertyNotify) of other atoms than
    // these; none at all when the list is empty. A change no handler asked for wakes no thread
    // but the reader's.
    int addHandler(Handler handler, const QList<quint32>& properties);
    void removeHandler(int handler);
    // Adds these to the root window's event mask of this connection.
    void selectRootEvents(quint32 mask);
    // Sets a part's XInput 2 event mask (the first word, every master device) on the root window:
    // the server keeps one a client and window, so the union of the parts' masks is sent,
    // checked. The part is named by its handler's number.
    void selectInputRootEvents(int part, quint32 mask);

    // Hands out now what was read so far (on the connection's thread); it also comes by itself.
    void takeEvents();
    // From any thread after a round trip: the events it read are taken soon.
    void takeEventsSoon();
    // While held (any thread, nested), the reader leaves the socket to the threads that wait for
    // replies: many answers that the server sends in one go, waited for as a whole, wake no
    // thread as they come. What those threads read meanwhile is taken once the last hold ends.
    void holdReader();
    void releaseReader();

    // Events the reader took off the connection, those it handed to the handlers' thread, and
    // the times it woke that thread for them (any thread).
    quint64 eventsRead() const { return m_read.load(); }
    quint64 eventsHanded() const { return m_handed.load(); }
    quint64 handOutWakes() const { return m_wakes.load(); }

private:
    struct HandlerEntry {
        std::shared_ptr<Handler> handler;
        bool everyProperty = true;
        std::vector<quint32> properties; // sorted; when not every one
    };

    X11SharedConnection(xcb_connection_t* connection, xcb_window_t root, int screenNumber);
    int add(HandlerEntry entry);
    // What the reader keeps, from the handlers of this moment.
    void updateKept();
    static bool wants(bool everyProperty, const std::vector<quint32>& properties, const xcb_generic_event_t& event);
    void read();
    // Takes the events the connection holds, its queue only or the socket too, under the lock
    // (any thread); the reader's take wakes the handlers' thread for the kept ones when `hand`.
    struct Taken {
        bool taken = false;    // any event
        bool dropped = false;  // a property change no handler asked for
        bool unhanded = false; // kept events wait that no wake was posted for
    };
    Taken take(bool queuedOnly, bool hand = true);
    // How long the reader lets a burst of events gather before it hands it over.
    static constexpr std::chrono::milliseconds gatherTime{1};
    void wakeReader();
    void handOut();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_screenNumber = 0;
    quint32 m_rootMask = 0;
    QMap<int, quint32> m_inputMasks; // by part: a few
    quint32 m_inputMask = 0;
    QMap<int, HandlerEntry> m_handlers; // a few, one per part
    int m_nextHandler = 1;

    // Shared with the reader.
    std::mutex m_lock;
    std::deque<xcb_generic_event_t*> m_pending; // kept, not yet handed out, in the server's order
    bool m_wakePosted = false;
    bool m_stopping = false;
    int m_holds = 0;
    int m_wakeFd = -1; // an eventfd: ends the reader's wait
    bool m_keepEveryProperty = false;
    std::vector<quint32> m_keptProperties; // sorted
    std::atomic<quint64> m_read{0};
    std::atomic<quint64> m_handed{0};
    std::atomic<quint64> m_wakes{0};
    std::thread m_reader;
};

// For the length of a call that may run on another thread: the events its round trips read into
// the queue are taken after it.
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
