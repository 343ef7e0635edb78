#pragma once

#include <QByteArray>

#include <memory>

struct xcb_connection_t;

namespace quaymark::platform {

class X11SharedConnection;

// The X server's own screen saver and display power saving kept off: the MIT-SCREEN-SAVER
// extension's Suspend request (version 1.1), as `xset s off -dpms` would for as long as this
// client asks. The suspension lasts while it is held (and the connection is open); holds are
// counted, so the server is told only of the first and the last. Main thread.
class X11ScreenSaverSuspend {
public:
    // None when no X server answers or it lacks the extension's Suspend request.
    static std::shared_ptr<X11ScreenSaverSuspend> connect(const QByteArray& displayName = {});
    ~X11ScreenSaverSuspend();
    X11ScreenSaverSuspend(const X11ScreenSaverSuspend&) = delete;
    X11ScreenSaverSuspend& operator=(const X11ScreenSaverSuspend&) = delete;

    // False when the connection broke.
    bool hold();
    void release();
    int holds() const { return m_holds; }

private:
    explicit X11ScreenSaverSuspend(std::shared_ptr<X11SharedConnection> connection);
    bool send(bool suspend);

    std::shared_ptr<X11SharedConnection> m_shared; // the program's shared connection
    xcb_connection_t* m_connection = nullptr;
    int m_holds = 0;
};

} // namespace quaymark::platform
