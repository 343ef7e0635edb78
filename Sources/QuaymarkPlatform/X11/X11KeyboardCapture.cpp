#include "X11/X11KeyboardCapture.hpp"

#include "X11/X11Screen.hpp"

#include <QObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quaymark::platform {

namespace {

class X11KeyboardGrab final : public KeyboardCaptureHold {
public:
    X11KeyboardGrab(xcb_connection_t* connection, std::function<void()> lost)
        : m_connection(connection)
        , m_lost(std::move(lost))
        , m_notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { drain(); });
    }
    ~X11KeyboardGrab() override
    {
        m_notifier.setEnabled(false);
        if (!xcb_connection_has_error(m_connection)) {
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
        }
        xcb_disconnect(m_connection);
    }

private:
    // Every event of this connection is a swallowed key (or the server's notice); none is kept.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
        if (xcb_connection_has_error(m_connection) && m_lost) {
            m_notifier.setEnabled(false);
            auto lost = std::move(m_lost);
            m_lost = nullptr;
            lost();
        }
    }

    xcb_connection_t* m_connection;
    std::function<void()> m_lost;
    QSocketNotifier m_notifier;
};

} // namespace

X11KeyboardCapture::X11KeyboardCapture(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

std::expected<std::unique_ptr<KeyboardCaptureHold>, KeyboardCaptureFailure> X11KeyboardCapture::capture(std::function<void()> lost)
{
    const X11Screen screen = connectX11Screen(m_displayName);
    if (!screen.connection)
        return std::unexpected(KeyboardCaptureFailure::noMonitor);
    // Not owner events: even this program's own windows get no key while it is held.
    const xcb_grab_keyboard_cookie_t cookie
        = xcb_grab_keyboard(screen.connection, 0, screen.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(screen.connection, cookie, nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!grabbed) {
        xcb_disconnect(screen.connection);
        return std::unexpected(KeyboardCaptureFailure::notGranted);
    }
    return std::make_unique<X11KeyboardGrab>(screen.connection, std::move(lost));
}

} // namespace quaymark::platform
