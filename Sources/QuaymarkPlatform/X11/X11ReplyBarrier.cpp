#include "X11/X11ReplyBarrier.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11Screen.hpp"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace quaymark::platform {

std::unique_ptr<X11ReplyBarrier> X11ReplyBarrier::connect(const QByteArray& displayName)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    // An input-only window nobody sees: an event sent to it with no mask goes to its creator alone.
    const xcb_window_t window = xcb_generate_id(screen.connection);
    xcb_create_window(screen.connection, XCB_COPY_FROM_PARENT, window, screen.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The window exists before another connection names it.
    X11Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(screen.connection, xcb_get_input_focus(screen.connection), nullptr), &std::free);
    if (!synced || xcb_connection_has_error(screen.connection)) {
        xcb_disconnect(screen.connection);
        return nullptr;
    }
    return std::unique_ptr<X11ReplyBarrier>(new X11ReplyBarrier(screen.connection, window));
}

X11ReplyBarrier::X11ReplyBarrier(xcb_connection_t* connection, std::uint32_t window)
    : m_connection(connection), m_window(window)
{
}

X11ReplyBarrier::~X11ReplyBarrier()
{
    xcb_disconnect(m_connection);
}

bool X11ReplyBarrier::takeMarker()
{
    bool arrived = false;
    // Whatever else comes (another client may send this window events) is dropped; an older
    // marker, one whose wait gave up, is not the one waited for.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            arrived |= message->window == m_window && message->format == 32 && message->data.data32[0] == m_marker;
        }
        std::free(event);
    }
    return arrived;
}

bool X11ReplyBarrier::wait(xcb_connection_t* requests, int deadlineMilliseconds)
{
    if (xcb_connection_has_error(requests) || xcb_connection_has_error(m_connection))
        return false;
    xcb_client_message_event_t marker{};
    marker.response_type = XCB_CLIENT_MESSAGE;
    marker.format = 32;
    marker.window = m_window;
    marker.type = XCB_ATOM_NONE;
    marker.data.data32[0] = ++m_marker;
    xcb_send_event(requests, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&marker));
    if (xcb_flush(requests) <= 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(deadlineMilliseconds);
    pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    while (!takeMarker()) {
        if (xcb_connection_has_error(m_connection))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        if (::poll(&socket, 1, int(left) + 1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace quaymark::platform
