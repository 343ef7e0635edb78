#pragma once

#include <QByteArray>

namespace quaymark::platform::SessionBusAddress {

// What stands in DBUS_SESSION_BUS_ADDRESS when there is no session bus: no connection is tried.
inline constexpr char noBus[] = "disabled:";

// The session bus's address without D-Bus's X11 autolaunch, which a first connection would
// otherwise run (a program started and waited for) when no address is set: the address set;
// else the runtime folder's "bus" socket, where the user's session bus listens; else noBus.
QByteArray withoutAutolaunch(const QByteArray& setAddress, const QByteArray& runtimeDirectory);

// Puts that address into the environment. Called first thing in main, before any thread starts
// and before the toolkit or a backend reaches for the session bus.
void settleInEnvironment();

} // namespace quaymark::platform::SessionBusAddress
