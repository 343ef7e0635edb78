#pragma once

#include "App/Desktop/DesktopChoice.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <optional>

namespace quaymark {

// What this machine gives beside the chosen desktop: its buses, its X11 display and where the
// program is installed.
struct MachineServicesRequest {
    bool realDisplay = false;           // the program shows on a real display (not offscreen)
    QString windowSystem;               // Qt's platform name
    QByteArray displayName;             // the X11 display; empty: $DISPLAY
    QDBusConnection sessionBus{QString()};
    QDBusConnection systemBus{QString()};
    QString executableDirectory;        // where the media probe is found
    QString currentDesktop;             // $XDG_CURRENT_DESKTOP
    QStringList programSearchPath;      // where settings programs are looked for ($PATH's folders)
    QStringList dataFolders;            // where desktop entries are read ($XDG_DATA_HOME and _DIRS)
    quint32 processID = 0;              // this program's, for logind's session of it
};

// The machine's media players, volumes and keep-awake holders, put into the loaded desktop's
// platform. On the user's own desktop only what the machine has (the session's MPRIS players,
// the mounts, the inhibitors the buses and the X server offer); on a simulated desktop the
// machine's beside the simulated desktop's. The settings tiles open the own desktop's settings
// programs: GNOME Settings' pages on GNOME, the other desktops' tools elsewhere.
struct MachineServices {
    // The media probe the player reads through; none: the platform's remote directly.
    std::optional<NowPlayingProbeRoutes::Options> mediaProbe;
    QStringList notes; // for the log

    static MachineServices install(LoadedDesktop& desktop, const MachineServicesRequest& request);
};

} // namespace quaymark
