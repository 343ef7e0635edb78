#pragma once

#include "Platform/Platform.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

namespace quaymark::platform {
class AtspiAccessibility;
}

namespace quaymark {

// Which desktop the program sees: the user's own X11 desktop, the user's own Wayland session, the
// demo desktop or a simulated desktop read from a JSON file.
struct DesktopChoice {
    enum class Kind { X11, Wayland, Demo, File };
    Kind kind = Kind::Demo;
    QString fixturePath; // Kind::File: the file given
    QString note;        // for the log

    // The user's own desktop, X11 or Wayland: nothing of the demo desktop shows.
    bool isOwnDesktop() const { return kind == Kind::X11 || kind == Kind::Wayland; }

    // setting: QUAYMARK_DESKTOP ("x11", "wayland", "demo", a path, or empty). Empty: the Wayland
    // session where there is one (waylandSession), else the X11 desktop when an EWMH window
    // manager runs on the X11 display the program shows on, else the demo desktop.
    static DesktopChoice choose(const QString& setting, const QString& windowSystem, bool windowManagerRuns,
                                bool waylandSession = false);
    // The simulated desktop behind the choice (it serves what X11 lacks): the file given, else the demo.
    QString simulatedDesktopPath(const QString& demoPath) const;
};

// The platform of the chosen desktop: the simulated desktop's, with the X11 workspace and window
// server in place of its own when the X11 desktop was chosen.
struct LoadedDesktop {
    platform::Platform platform;
    DesktopChoice choice;
    QString simulatedDesktopPath;
    QStringList notes; // for the log, in order
    // What the running-apps list says where the desktop offers no other windows; empty: nothing.
    QString windowListNote;
    // The AT-SPI backend behind the accessibility of the user's own desktop; none elsewhere.
    std::shared_ptr<platform::AtspiAccessibility> atspi;
};

struct DesktopRequest {
    QString setting;        // QUAYMARK_DESKTOP
    QString windowSystem;   // Qt's platform name ("xcb", "wayland", "offscreen", ...)
    QByteArray displayName; // the X11 display; empty: $DISPLAY
    QString demoPath;       // the demo desktop's file
    // The real screens where the program shows on a real display; empty: the simulated desktop's.
    std::shared_ptr<platform::Displays> realDisplays;
    // The simulated system's preference domains; empty: kept in memory.
    std::shared_ptr<platform::PreferenceDomains> preferenceDomains;
    // The session bus (the tray watcher, the accessibility bus's address); empty: the process's own.
    std::optional<QDBusConnection> sessionBus;
    // The Wayland display of the session; empty: no Wayland session.
    QByteArray waylandDisplay;
    // The session's desktop as XDG_CURRENT_DESKTOP names it ("sway", "GNOME", "KDE").
    QString currentDesktop;
    // The desktop tools' environment ("NAME=value": gsettings' backend); none: the program's own.
    std::optional<QStringList> toolEnvironment;
    // How long the start waited for a window manager on the X11 display; none: one ran at the start.
    std::optional<std::chrono::milliseconds> windowManagerWait;
};

// What the toolkit can show the program's windows on: which of its window-system plugins are
// installed and which of the named displays take a connection.
struct ToolkitDisplays {
    bool xcbPlugin = false;
    bool waylandPlugin = false;
    bool x11Answers = false;     // DISPLAY's X server (XWayland on a Wayland session)
    bool waylandAnswers = false; // WAYLAND_DISPLAY's compositor
    // Looks in the toolkit's plugin folders and connects once to each display named (an unnamed
    // Wayland display: the one the toolkit's plugin would take).
    static ToolkitDisplays probe(const QByteArray& waylandDisplay, const QByteArray& display);
};

// The toolkit's platform for the program's own windows. On a Wayland session with XWayland
// (DISPLAY set) they run through XWayland ("xcb"), where they can be placed at the screen's edges;
// without it they are Wayland windows; an explicit QT_QPA_PLATFORM stays. The choice (empty: left
// to the toolkit), why, and whether any display the program can use is there at all (else the
// note says what is missing and the program ends with noDisplayExitStatus, before the toolkit
// would abort).
struct ToolkitPlatformChoice {
    static constexpr int noDisplayExitStatus = 69; // sysexits' EX_UNAVAILABLE
    QByteArray platform;
    QString note;
    bool usable = true;
    static ToolkitPlatformChoice choose(const QByteArray& qpaPlatform, const QByteArray& waylandDisplay, const QByteArray& display,
                                        const ToolkitDisplays& displays);
};

// The word the running-apps list says where the Wayland compositor lists no toplevels.
QString windowListNoteFor(const QString& currentDesktop);

// The error: a message for the user (the file is missing or broken).
std::expected<LoadedDesktop, QString> loadDesktop(const DesktopRequest& request);

} // namespace quaymark
