#pragma once

// Another X client of the tests' display, for what other programs write.
#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quaymark::testing {

// A client on the display of its own: interns atoms and writes properties, each write done at the
// server once sync() returns.
class X11DesktopOtherClient {
public:
    explicit X11DesktopOtherClient(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr)) {}
    ~X11DesktopOtherClient() { xcb_disconnect(m_connection); }
    X11DesktopOtherClient(const X11DesktopOtherClient&) = delete;
    X11DesktopOtherClient& operator=(const X11DesktopOtherClient&) = delete;

    xcb_connection_t* raw() const { return m_connection; }
    bool isConnected() const { return !xcb_connection_has_error(m_connection); }
    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void write(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const QList<quint32>& words) const
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(words.size()), words.constData());
    }
    void sync() const { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t* m_connection;
};

} // namespace quaymark::testing
