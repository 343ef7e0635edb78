#include "X11/X11SharedConnection.hpp"

#include "Qt/QtThreadBound.hpp"
#include "X11/X11Screen.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>

#include <xcb/xinput.h>

#include <cstdlib>
#include <mutex>

#include <poll.h>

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
    // The events are read on the application's thread, whichever thread opened the connection.
    QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() != thread())
        moveToThread(application->thread());
    if (thread() == QThread::currentThread())
        startReading();
    else
        QMetaObject::invokeMethod(this, &X11SharedConnection::startReading, Qt::QueuedConnection);
}

void X11SharedConnection::startReading()
{
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &X11SharedConnection::takeEvents);
    // A round trip on this thread reads the events before its reply into the queue, where the
    // socket no longer shows them: the queue is looked at before the loop sleeps and on every pass
    // of a loop that does not sleep (a nested processEvents never blocks). Neither is a system call.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11SharedConnection::takeQueuedEvents);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, &X11SharedConnection::takeQueuedEvents);
    }
    dispatch(false);
}

X11SharedConnection::~X11SharedConnection()
{
    delete m_notifier;
    m_notifier = nullptr;
    xcb_disconnect(m_connection);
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
    const int number = m_nextHandler++;
    m_handlers.insert(number, std::make_shared<Handler>(std::move(handler)));
    return number;
}

void X11SharedConnection::removeHandler(int handler)
{
    m_handlers.remove(handler);
    if (m_inputMasks.contains(handler))
        selectInputRootEvents(handler, 0);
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
    dispatch(m_depth > 0);
}

void X11SharedConnection::takeQueuedEvents()
{
    dispatch(true);
}

void X11SharedConnection::takeEventsSoon()
{
    // On its own thread the queue is looked at before the loop sleeps.
    if (QThread::currentThread() == thread() || m_takeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        m_takeQueued = false;
        dispatch(true);
    }, Qt::QueuedConnection);
}

void X11SharedConnection::dispatch(bool queuedOnly)
{
    if (xcb_connection_has_error(m_connection)) {
        // A broken connection's socket stays readable: it is not watched any longer.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    ++m_depth;
    while (xcb_generic_event_t* event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
        // A handler may add or remove handlers: those of this moment each see the event once.
        const QList<int> numbers = m_handlers.keys();
        for (const int number : numbers) {
            const auto found = m_handlers.constFind(number);
            if (found == m_handlers.constEnd())
                continue;
            const std::shared_ptr<Handler> handler = *found;
            (*handler)(*event);
        }
        std::free(event);
    }
    --m_depth;
}

} // namespace quaymark::platform
