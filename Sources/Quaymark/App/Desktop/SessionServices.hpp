#pragma once

#include "App/Desktop/DesktopChoice.hpp"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <memory>

namespace quaymark {

class XWaylandPointerLeave;

namespace platform {
class QtDisplays;
}

// What the session gives the program beside the desktop it reads.
struct SessionServicesRequest {
    QString windowSystem;       // Qt's platform name
    bool realDisplay = false;   // the program shows on a real display (not offscreen)
    QByteArray waylandDisplay;  // the Wayland session's display; empty: none
    QString applicationPath;    // this program, for its autostart entry
    QString currentDesktop;     // the session's desktops (XDG_CURRENT_DESKTOP)
    QDBusConnection sessionBus{QString()};
    QDBusConnection systemBus{QString()};
    // The real screens (the loaded desktop's on a real display); none: the pointer is not fed.
    std::shared_ptr<platform::QtDisplays> realDisplays;
};

// The session's own services put into the loaded desktop's platform: the system log, autostart,
// hot keys, the sound server, polkit, logind's events, the keyboard grab, systemd's units, the
// desktop's settings and appearance, the file index, the touchpad, show desktop, the pointer and
// the stacking of the program's windows. On the user's own desktop each is the session's or stays
// empty; a simulated desktop keeps its own where the session has none.
struct SessionServices {
    QString hotKeysNote;
    QString trackpadNote; // empty: nothing said
    QStringList notes;
    // Through XWayland: the pointer that left for a Wayland window.
    std::shared_ptr<XWaylandPointerLeave> pointerLeave;

    static SessionServices install(LoadedDesktop& desktop, const SessionServicesRequest& request);
};

} // namespace quaymark
