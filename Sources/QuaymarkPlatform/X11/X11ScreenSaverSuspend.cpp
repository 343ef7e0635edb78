#include "X11/X11ScreenSaverSuspend.hpp"

#include "X11/X11SharedConnection.hpp"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace quaymark::platform {

std::shared_ptr<X11ScreenSaverSuspend> X11ScreenSaverSuspend::connect(const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    xcb_connection_t* connection = shared->raw();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    bool suspends = false;
    if (extension && extension->present) {
        // Suspend came with version 1.1.
        xcb_screensaver_query_version_reply_t* version = xcb_screensaver_query_version_reply(
            connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
        if (version) {
            suspends = version->server_major_version > 1 || (version->server_major_version == 1 && version->server_minor_version >= 1);
            std::free(version);
        }
    }
    if (!suspends)
        return nullptr;
    return std::shared_ptr<X11ScreenSaverSuspend>(new X11ScreenSaverSuspend(std::move(shared)));
}

X11ScreenSaverSuspend::X11ScreenSaverSuspend(std::shared_ptr<X11SharedConnection> connection)
    : m_shared(std::move(connection)), m_connection(m_shared->raw())
{
}

X11ScreenSaverSuspend::~X11ScreenSaverSuspend()
{
    // The shared connection stays open: the suspension is ended here.
    if (m_holds > 0)
        send(false);
}

bool X11ScreenSaverSuspend::send(bool suspend)
{
    if (xcb_connection_has_error(m_connection))
        return false;
    xcb_screensaver_suspend(m_connection, suspend ? 1 : 0);
    return xcb_flush(m_connection) > 0;
}

bool X11ScreenSaverSuspend::hold()
{
    if (m_holds == 0 && !send(true))
        return false;
    ++m_holds;
    return true;
}

void X11ScreenSaverSuspend::release()
{
    if (m_holds == 0)
        return;
    if (--m_holds == 0)
        send(false);
}

} // namespace quaymark::platform
