#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// How an application came onto this machine, which decides what the uninstaller may move.
enum class AppUninstallInstallKind {
    desktopEntry, // only the entry is known: the entry is moved
    appImage,     // the entry and the AppImage it runs are moved
    folder,       // the entry and its folder in /opt or ~/Applications are moved
    dpkg,         // owned by the package manager: never moved, removed with removeCommand
    flatpak,      // never moved, removed with removeCommand
    snap,         // never moved, removed with removeCommand
};

// True for the kinds a package manager owns: the uninstaller moves none of their files.
bool isPackageManaged(AppUninstallInstallKind kind);

// The application to remove: one freedesktop desktop entry. The bundle identifier is the desktop
// file id without ".desktop"; the entry's Name, its executable and StartupWMClass are its names.
struct AppUninstallTarget {
    QString id;   // the standardised path of appURL
    QString name; // the display name
    std::optional<QString> bundleIdentifier;
    QUrl appURL; // the desktop entry (or bundle) as a standardised file URL
    std::optional<QString> executableName;
    // Read from the entry by AppUninstallTargetReader (off the main thread); absent until then.
    std::optional<QString> startupWMClass;
    AppUninstallInstallKind installKind = AppUninstallInstallKind::desktopEntry;
    // What the uninstaller moves as the application itself (the entry first); empty for a
    // package-managed application.
    QStringList movedPaths;
    // The command that removes a package-managed application, one argument per item; shown by the
    // window, never run by the uninstaller.
    QStringList removeCommand;
    bool isRead = false; // the entry was read

    AppUninstallTarget() = default;
    // From a catalogue record; reads nothing from disk.
    explicit AppUninstallTarget(const LaunchpadAppInfo& app);

    bool operator==(const AppUninstallTarget& other) const = default;
};

} // namespace quaymark
