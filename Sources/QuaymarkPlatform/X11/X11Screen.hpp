#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

namespace quaymark::platform {

// A connection of its own to an X11 display and the root window of its default screen.
struct X11Screen {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int number = 0; // the screen's number on the display
};

// Connects to the display (empty: $DISPLAY); nothing when the server or its screen is not there.
inline X11Screen connectX11Screen(const QByteArray& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return {};
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return {};
    }
    return {connection, screens.data->root, screenNumber};
}

} // namespace quaymark::platform
