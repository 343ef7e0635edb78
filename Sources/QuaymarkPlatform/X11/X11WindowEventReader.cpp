#include "X11/X11WindowEventReader.hpp"

#include "X11/X11Screen.hpp"

#include <QMetaObject>

#include <chrono>
#include <cstdlib>
#include <utility>

#include <pthread.h>

namespace quaymark::platform {

std::unique_ptr<X11WindowEventReader> X11WindowEventReader::open(const QByteArray& displayName, Filter filter, Handler handler)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    return std::unique_ptr<X11WindowEventReader>(
        new X11WindowEventReader(screen.connection, screen.root, std::move(filter), std::move(handler)));
}

X11WindowEventReader::X11WindowEventReader(xcb_connection_t* connection, xcb_window_t root, Filter filter, Handler handler)
    : m_connection(connection), m_filter(std::move(filter)), m_handler(std::move(handler))
{
    // An input-only window no one sees: events sent to it with no mask come to this connection.
    m_wake = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, m_wake, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    xcb_flush(m_connection);
    m_thread = std::thread([this] { read(); });
}

X11WindowEventReader::~X11WindowEventReader()
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_wake;
    message.type = XCB_ATOM_NONE;
    xcb_send_event(m_connection, 0, m_wake, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
    m_thread.join();
    for (xcb_generic_event_t* event : m_pending)
        std::free(event);
    xcb_disconnect(m_connection);
}

void X11WindowEventReader::selectEvents(quint32 window, quint32 mask)
{
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
}

void X11WindowEventReader::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11WindowEventReader::read()
{
    pthread_setname_np(pthread_self(), "x11-win-events"); // 15 bytes at most
    // Ends with the connection, or with the message the destructor sends its own window.
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        bool dropped = false;
        bool kept = false;
        // What came in the same read is taken with it.
        for (; event; event = xcb_poll_for_queued_event(m_connection)) {
            const quint8 type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<const xcb_client_message_event_t*>(event)->window == m_wake) {
                std::free(event);
                return;
            }
            ++m_read;
            // Errors are of selections on windows that went.
            if (type == 0 || !m_filter(*event)) {
                std::free(event);
                dropped = true;
                continue;
            }
            const std::lock_guard lock(m_lock);
            kept |= m_pending.empty();
            m_pending.push_back(event);
        }
        // One wake for a burst: the handler takes all that came by then.
        if (kept)
            QMetaObject::invokeMethod(this, &X11WindowEventReader::handOut, Qt::QueuedConnection);
        // Another program writing its own hints on many windows writes them one after another:
        // they are let gather for a moment, so that such a burst costs a few wakes, not one each.
        if (dropped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void X11WindowEventReader::handOut()
{
    std::vector<xcb_generic_event_t*> events;
    {
        const std::lock_guard lock(m_lock);
        events.swap(m_pending);
    }
    m_handed += events.size();
    for (xcb_generic_event_t* event : events) {
        m_handler(*event);
        std::free(event);
    }
}

} // namespace quaymark::platform
