#pragma once

#include "Platform/Platform.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

namespace quaymark {

// Which desktop the program sees: the user's own X11 desktop, the demo desktop or a simulated
// desktop read from a JSON file.
struct DesktopChoice {
    enum class Kind { X11, Demo, File };
    Kind kind = Kind::Demo;
    QString fixturePath; // Kind::File: the file given
    QString note;        // for the log

    // setting: QUAYMARK_DESKTOP ("x11", "demo", a path, or empty). Empty: the X11 desktop when an
    // EWMH window manager runs on the X11 display the program shows on, else the demo desktop.
    static DesktopChoice choose(const QString& setting, const QString& windowSystem, bool windowManagerRuns);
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
    // The desktop tools' environment ("NAME=value": gsettings' backend); none: the program's own.
    std::optional<QStringList> toolEnvironment;
};

// The error: a message for the user (the file is missing or broken).
std::expected<LoadedDesktop, QString> loadDesktop(const DesktopRequest& request);

} // namespace quaymark
