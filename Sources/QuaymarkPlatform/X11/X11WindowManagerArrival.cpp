#include "X11/X11WindowManagerArrival.hpp"

#include "X11/X11Properties.hpp"
#include "X11/X11Screen.hpp"

#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>

namespace quaymark::platform {

std::unique_ptr<X11WindowManagerArrival> X11WindowManagerArrival::connect(const QByteArray& displayName)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    return std::unique_ptr<X11WindowManagerArrival>(new X11WindowManagerArrival(screen.connection, screen.root));
}

X11WindowManagerArrival::X11WindowManagerArrival(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root)
{
    // The root's changes are followed before its property is read: none falls between.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
    X11Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    m_checkAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &X11WindowManagerArrival::readEvents);
    check();
    takeEvents(true);
}

X11WindowManagerArrival::~X11WindowManagerArrival()
{
    delete m_notifier;
    xcb_disconnect(m_connection);
}

bool X11WindowManagerArrival::announces(std::optional<quint32> rootValue, std::optional<quint32> childValue)
{
    return rootValue && *rootValue != 0 && childValue && *childValue == *rootValue;
}

std::optional<quint32> X11WindowManagerArrival::readCheck(xcb_window_t window) const
{
    if (m_checkAtom == XCB_ATOM_NONE)
        return std::nullopt;
    // A window that is gone answers with an error, read here as no value.
    xcb_generic_error_t* error = nullptr;
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, m_checkAtom, XCB_ATOM_WINDOW, 0, 1), &error),
        &std::free);
    std::free(error);
    return x11Word(reply.get());
}

void X11WindowManagerArrival::check()
{
    if (m_arrived || m_lost)
        return;
    const std::optional<quint32> named = readCheck(m_root);
    if (!named || *named == 0)
        return;
    if (*named != m_candidate) {
        // The named window's own changes are followed (it may name itself after the root names it).
        m_candidate = *named;
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_candidate, XCB_CW_EVENT_MASK, &mask);
    }
    if (!announces(named, readCheck(m_candidate)))
        return;
    m_arrived = true;
    // Nothing more is read: the server sends no more changes, and the socket is no longer watched.
    const quint32 none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
    xcb_change_window_attributes(m_connection, m_candidate, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
    m_notifier->setEnabled(false);
    Q_EMIT arrived();
}

void X11WindowManagerArrival::readEvents()
{
    takeEvents(false);
}

void X11WindowManagerArrival::takeEvents(bool queuedOnly)
{
    // A reply waited for reads the events before it into the queue, where the socket no longer
    // shows them: after every check the queue is looked at again.
    for (;;) {
        bool changed = false;
        while (xcb_generic_event_t* event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                changed |= reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_checkAtom;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection)) {
            m_lost = true;
            m_notifier->setEnabled(false);
            Q_EMIT serverLost();
            return;
        }
        if (!changed || m_arrived)
            return;
        check();
        queuedOnly = true;
    }
}

} // namespace quaymark::platform
