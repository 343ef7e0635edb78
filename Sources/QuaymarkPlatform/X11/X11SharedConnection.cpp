#include "X11/X11SharedConnection.hpp"

#include "Qt/QtThreadBound.hpp"
#include "X11/X11Screen.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QThread>

#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

// The live connections by display name: one a display, a few at most.
struct X11SharedConnections {
    std::mutex lock;
    QHash<QByteArray, std::weak_ptr<X11SharedConnection>> live;
};

X11SharedConnections& x11SharedConnections()
{
    static X11SharedConnections connections;
    return connections;
}

} // namespace

std::shared_ptr<X11SharedConnection> X11SharedConnection::open(const QByteArray& displayName)
{
    const QByteArray key = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    X11SharedConnections& connections = x11SharedConnections();
    const std::lock_guard lock(connections.lock);
    if (const auto found = connections.live.constFind(key); found != connections.live.constEnd())
        if (std::shared_ptr<X11SharedConnection> live = found->lock(); live && live->isAlive())
            return live;
    const X11Screen screen = connectX11Screen(key);
    if (!screen.connection)
        return nullptr;
    std::shared_ptr<X11SharedConnection> fresh =
        threadBoundShared(new X11SharedConnection(screen.connection, screen.root, screen.number));
    // Ended ones are forgotten as new ones come.
    for (auto it = connections.live.begin(); it != connections.live.end();)
        it = it->expired() ? connections.live.erase(it) : std::next(it);
    connections.live.insert(key, fresh);
    return fresh;
}

std::shared_ptr<X11SharedConnection> X11SharedConnection::openApart(const QByteArray& displayName)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    return threadBoundShared(new X11SharedConnection(screen.connection, screen.root, screen.number));
}

X11SharedConnection::X11SharedConnection(xcb_connection_t* connection, xcb_window_t root, int screenNumber)
    : m_connection(connection), m_root(root), m_screenNumber(screenNumber)
{
    // The events are handed out on the application's thread, whichever thread opened the connection.
    QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() != thread())
        moveToThread(application->thread());
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_reader = std::thread([this] { read(); });
    // A round trip on this thread reads the events before its reply into the queue, where the
    // socket no longer shows them: the queue is looked at before the loop sleeps and on every pass
    // of a loop that does not sleep (a nested processEvents never blocks). Neither is a system call.
    const auto watchLoop = [this] {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11SharedConnection::takeEvents);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, &X11SharedConnection::takeEvents);
        }
    };
    if (thread() == QThread::currentThread())
        watchLoop();
    else
        QMetaObject::invokeMethod(this, watchLoop, Qt::QueuedConnection);
}

X11SharedConnection::~X11SharedConnection()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    wakeReader();
    // Without a wake of its own, the socket's end wakes the reader.
    if (m_wakeFd < 0)
        ::shutdown(xcb_get_file_descriptor(m_connection), SHUT_RDWR);
    m_reader.join();
    for (xcb_generic_event_t* event : m_pending)
        std::free(event);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    xcb_disconnect(m_connection);
}

void X11SharedConnection::wakeReader()
{
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void X11SharedConnection::holdReader()
{
    const std::lock_guard lock(m_lock);
    ++m_holds;
}

void X11SharedConnection::releaseReader()
{
    {
        const std::lock_guard lock(m_lock);
        if (m_holds == 0 || --m_holds > 0)
            return;
    }
    wakeReader();
}

bool X11SharedConnection::isAlive() const
{
    if (hasError())
        return false;
    // A server that ended (a display started again under the same name) hung up: xcb learns it
    // only when it next reads, which an idle connection may not have done yet.
    pollfd socket{xcb_get_file_descriptor(m_connection), POLLRDHUP, 0};
    return !(::poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR | POLLRDHUP)));
}

int X11SharedConnection::addHandler(Handler handler)
{
    return add(HandlerEntry{std::make_shared<Handler>(std::move(handler)), true, {}});
}

int X11SharedConnection::addHandler(Handler handler, const QList<quint32>& properties)
{
    std::vector<quint32> sorted(properties.cbegin(), properties.cend());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return add(HandlerEntry{std::make_shared<Handler>(std::move(handler)), false, std::move(sorted)});
}

int X11SharedConnection::add(HandlerEntry entry)
{
    const int number = m_nextHandler++;
    m_handlers.insert(number, std::move(entry));
    updateKept();
    return number;
}

void X11SharedConnection::removeHandler(int handler)
{
    m_handlers.remove(handler);
    updateKept();
    if (m_inputMasks.contains(handler))
        selectInputRootEvents(handler, 0);
}

void X11SharedConnection::updateKept()
{
    bool every = false;
    std::vector<quint32> kept;
    for (const HandlerEntry& entry : std::as_const(m_handlers)) {
        every |= entry.everyProperty;
        kept.insert(kept.end(), entry.properties.cbegin(), entry.properties.cend());
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    const std::lock_guard lock(m_lock);
    m_keepEveryProperty = every;
    m_keptProperties = std::move(kept);
}

bool X11SharedConnection::wants(bool everyProperty, const std::vector<quint32>& properties, const xcb_generic_event_t& event)
{
    if (everyProperty || (event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return true;
    return std::binary_search(properties.cbegin(), properties.cend(), reinterpret_cast<const xcb_property_notify_event_t&>(event).atom);
}

void X11SharedConnection::selectRootEvents(quint32 mask)
{
    if ((m_rootMask | mask) == m_rootMask)
        return;
    m_rootMask |= mask;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &m_rootMask);
    xcb_flush(m_connection);
}

void X11SharedConnection::selectInputRootEvents(int part, quint32 mask)
{
    if (mask)
        m_inputMasks.insert(part, mask);
    else
        m_inputMasks.remove(part);
    quint32 all = 0;
    for (const quint32 each : std::as_const(m_inputMasks))
        all |= each;
    if (all == m_inputMask)
        return;
    struct {
        xcb_input_event_mask_t head;
        quint32 mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, all};
    std::free(xcb_request_check(m_connection, xcb_input_xi_select_events_checked(m_connection, m_root, 1, &selection.head)));
    m_inputMask = all;
}

void X11SharedConnection::takeEvents()
{
    (void)take(true);
    handOut();
}

void X11SharedConnection::takeEventsSoon()
{
    // On its own thread the queue is looked at before the loop sleeps.
    if (QThread::currentThread() != thread())
        wakeReader();
}

void X11SharedConnection::read()
{
    pthread_setname_np(pthread_self(), "x11-events"); // 15 bytes at most
    const int socket = xcb_get_file_descriptor(m_connection);
    for (;;) {
        bool held = false;
        {
            const std::lock_guard lock(m_lock);
            if (m_stopping)
                return;
            held = m_holds > 0;
        }
        // Held: only the end of the hold (or of the connection) is waited for.
        pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {socket, short(held ? 0 : POLLIN), 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (waits[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
        }
        {
            const std::lock_guard lock(m_lock);
            if (m_stopping)
                return;
            if (m_holds > 0)
                continue;
        }
        const auto [taken, dropped, unhanded] = take(false, false);
        if (unhanded) {
            // A window manager answers a window coming or going in several writes a moment
            // apart: they gather before the handlers' thread is woken, once for them all. That
            // thread then reads what they name, and the replies it waits for do not wake this one.
            std::this_thread::sleep_for(gatherTime);
            (void)take(false, true);
            std::this_thread::sleep_for(gatherTime);
            continue;
        }
        if (xcb_connection_has_error(m_connection))
            return;
        // Nothing taken while the socket still shows something: another thread waiting for a
        // reply is reading it (XCB leaves the socket to one reader), and takes its events too
        // or says so. Looked at again in a moment, not at once and again.
        pollfd still{socket, POLLIN, 0};
        const bool othersRead = !taken && ::poll(&still, 1, 0) > 0;
        // Another program writing its own hints on many windows writes them one after another:
        // after a read with some dropped, the next gathers for a moment, so that such a burst
        // wakes this thread a few times, not once a window.
        if (dropped || othersRead)
            std::this_thread::sleep_for(gatherTime);
    }
}

X11SharedConnection::Taken X11SharedConnection::take(bool queuedOnly, bool hand)
{
    bool taken = false;
    bool dropped = false;
    bool unhanded = false;
    bool wake = false;
    {
        // Every thread takes under the lock, in the queue's order: the events stay in the
        // server's order whichever thread's wait read them.
        const std::lock_guard lock(m_lock);
        // A hold that began since the reader last looked leaves the socket alone too.
        const bool fromSocket = !queuedOnly && m_holds == 0;
        while (xcb_generic_event_t* event = fromSocket ? xcb_poll_for_event(m_connection) : xcb_poll_for_queued_event(m_connection)) {
            taken = true;
            ++m_read;
            if (wants(m_keepEveryProperty, m_keptProperties, *event)) {
                m_pending.push_back(event);
            } else {
                std::free(event);
                dropped = true;
            }
        }
        // One wake for what gathers until the handlers' thread takes it; that thread hands out
        // what it took itself.
        unhanded = !m_pending.empty() && !m_wakePosted;
        if (!queuedOnly && hand && unhanded)
            wake = m_wakePosted = true;
    }
    if (wake) {
        ++m_wakes;
        QMetaObject::invokeMethod(this, &X11SharedConnection::handOut, Qt::QueuedConnection);
    }
    return {taken, dropped, unhanded && !wake};
}

void X11SharedConnection::handOut()
{
    // One event at a time: a handler that runs the event loop, or adds or removes handlers, finds
    // the rest still in order.
    for (;;) {
        xcb_generic_event_t* event = nullptr;
        {
            const std::lock_guard lock(m_lock);
            if (m_pending.empty()) {
                m_wakePosted = false;
                return;
            }
            event = m_pending.front();
            m_pending.pop_front();
        }
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        ++m_handed;
        // Those of this moment each see the event once.
        const QList<int> numbers = m_handlers.keys();
        for (const int number : numbers) {
            const auto found = m_handlers.constFind(number);
            if (found == m_handlers.constEnd() || !wants(found->everyProperty, found->properties, *event))
                continue;
            const std::shared_ptr<Handler> handler = found->handler;
            (*handler)(*event);
        }
    }
}

} // namespace quaymark::platform
