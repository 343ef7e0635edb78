#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace quaymark::platform {

// Waits, on a connection of its own, until the X server has answered every request sent before
// on another connection, without reading those answers. A reader that takes each reply while the
// server is still answering makes the server write every reply on its own (and wake the reader
// each time); answers left waiting fill the socket, so the server keeps the rest and sends it in a
// few large writes once they are collected. The marker is an event the server sends this
// connection's own window when it reaches it in the other connection's requests.
class X11ReplyBarrier {
public:
    // nullptr when no X server answers. Empty display: $DISPLAY.
    static std::unique_ptr<X11ReplyBarrier> connect(const QByteArray& displayName = {});
    ~X11ReplyBarrier();
    X11ReplyBarrier(const X11ReplyBarrier&) = delete;
    X11ReplyBarrier& operator=(const X11ReplyBarrier&) = delete;

    // Sends the marker behind the requests already queued on `requests` and waits until it
    // arrives, at most deadlineMilliseconds (a grabbed server answers nobody). False when it did not
    // come: the replies are then read as they arrive.
    bool wait(xcb_connection_t* requests, int deadlineMilliseconds = 2000);

private:
    X11ReplyBarrier(xcb_connection_t* connection, std::uint32_t window);
    bool takeMarker();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_marker = 0; // the number of the last marker sent
};

} // namespace quaymark::platform
