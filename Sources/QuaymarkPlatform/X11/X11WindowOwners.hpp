#pragma once

#include <QList>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace quaymark::platform {

// Which process owns a managed window, the one rule the listing and the window actions share: the
// process the window names (_NET_WM_PID), else the process the server knows for the window's
// client (X-Resource 1.2; a local client only). Xt and plain Xlib programs (xlogo, xeyes, xcalc)
// name none.
class X11WindowOwners {
public:
    // Asks the server once whether it tells clients' processes.
    explicit X11WindowOwners(xcb_connection_t* connection);

    bool serverKnowsClientPids() const { return m_serverKnowsClientPids; }
    // The owner of each window, in order: `namedPids` holds what the windows name (0: none); the
    // others are asked of the server in one round trip (after `beforeReplies` with the number of
    // requests sent, when given). 0 where neither tells.
    QList<qint32> owners(const QList<quint32>& windows, QList<qint32> namedPids,
                         const std::function<void(int requests)>& beforeReplies = {}) const;
    // Every window's _NET_WM_PID and then, where it names none, its client's process; each round
    // trip after `beforeReplies`, when given.
    QList<qint32> readOwners(const QList<quint32>& windows, quint32 pidAtom,
                             const std::function<void(int requests)>& beforeReplies = {}) const;

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_serverKnowsClientPids = false;
};

} // namespace quaymark::platform
