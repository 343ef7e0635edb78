#pragma once

#include "Wayland/WaylandToplevelList.hpp"

#include <QByteArrayView>

namespace quaymark::platform {

// KDE Plasma's window list (org_kde_plasma_window_management) and virtual desktops
// (org_kde_plasma_virtual_desktop_management) for WaylandToplevelList: each window's events fill
// the same records as wlroots' toplevels; after its initial state a change is current at once
// (the protocol has no done). Runs on the list's thread.
struct WaylandPlasmaProtocol {
    static bool isWindowManagement(QByteArrayView interface);
    static bool isVirtualDesktopManagement(QByteArrayView interface);
    static void bindWindowManagement(WaylandToplevelList& list, quint32 name, quint32 version);
    static void bindVirtualDesktops(WaylandToplevelList& list, quint32 name, quint32 version);
    // Everything bound but the windows (WaylandToplevelList destroys its handles).
    static void destroy(WaylandToplevelList& list);
    static void destroyWindow(org_kde_plasma_window* window);

    static void setState(WaylandToplevelList::Handle& handle, quint32 bit, bool on);
    static void close(WaylandToplevelList::Handle& handle);
    // The desktops with a complete record, by position.
    static QList<WaylandVirtualDesktop> desktops(const WaylandToplevelList& list);
};

} // namespace quaymark::platform
