#pragma once

#include <QString>

namespace quaymark {

// Where the leftover scan looks: the user's home and XDG folders, and the root under which the
// system-level locations lie ("" for "/"; a temporary tree in tests).
struct AppUninstallRoots {
    QString home;
    QString configHome; // $XDG_CONFIG_HOME, else home/.config
    QString dataHome;   // $XDG_DATA_HOME, else home/.local/share
    QString cacheHome;  // $XDG_CACHE_HOME, else home/.cache
    QString stateHome;  // $XDG_STATE_HOME, else home/.local/state
    QString systemRoot;

    // This user's folders from the environment, the system at "/".
    static AppUninstallRoots fromEnvironment();
    // The XDG defaults below home; system locations below systemRoot.
    static AppUninstallRoots underHome(const QString& home, const QString& systemRoot = {});

    // A home-relative location ("/Library/Caches/..." after the home path).
    QString inHome(const QString& rest) const { return home + rest; }
    // A system-level location ("/Library/..." below the system root).
    QString inSystem(const QString& absolutePath) const { return systemRoot + absolutePath; }
    // The path as the system sees it: with the system root taken off when the path lies below it.
    QString systemRelative(const QString& path) const;

    bool operator==(const AppUninstallRoots& other) const = default;
};

} // namespace quaymark
