#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"
#include "Platform/Workspace/RunningApplication.hpp"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace quaymark {

// The heading an offered application is listed under: programs with windows, then applications
// that live in the menu bar (a tray icon) only.
enum class AutoQuitCandidateGroup : int { program = 0, menuBar = 1 };

namespace AutoQuitCandidateGroups {
inline constexpr std::array<AutoQuitCandidateGroup, 2> all{AutoQuitCandidateGroup::program, AutoQuitCandidateGroup::menuBar};
// "Dock Apps" / "Menu Bar Apps".
QString title(AutoQuitCandidateGroup group);
} // namespace AutoQuitCandidateGroups

// An application the add sheet offers for a rule of its own; `id` is its auto-quit app key, the
// same as the id of the rule made from it.
struct AutoQuitCandidate {
    QString id;
    QString name;
    std::optional<QString> bundleIdentifier;
    QUrl bundleURL; // standardised
    QImage icon;
    std::optional<AutoQuitCandidateGroup> group; // none for one chosen from a file
};

// Where installed applications live, as path rules: which files are application bundles (desktop
// entries, or ".app" bundles on the demo desktop) and the folders an application of the menu bar
// must be installed in to be offered.
struct AutoQuitCandidateLocations {
    QStringList bundleSuffixes;   // lower case, with the dot
    QStringList installedFolders; // standardised, each ending in "/"

    // The freedesktop applications folders: $XDG_DATA_HOME (default ~/.local/share) and each of
    // $XDG_DATA_DIRS (default /usr/local/share:/usr/share), Flatpak's user and system exports and
    // Snap's; every one with "applications".
    static AutoQuitCandidateLocations freedesktop(const QString& homeDirectory, const QString& dataHome,
                                                  const QString& dataDirs);
    static AutoQuitCandidateLocations freedesktopFromEnvironment(const QString& homeDirectory);
    // The simulated desktop's: "/Applications/", "/Library/Input Methods/", ~/Applications and the
    // demo's folder of desktop entries, beside the freedesktop ones.
    static AutoQuitCandidateLocations simulated(const QString& homeDirectory, const QString& demoApplicationsFolder);

    bool isBundle(const QString& standardizedPath) const;
    // Inside another bundle ("….app/…").
    bool isNested(const QString& standardizedPath) const;
    bool isInstalled(const QString& standardizedPath) const;
    // The desktop file id of an entry below one of the folders ("kde/foo.desktop" is
    // "kde-foo"), else the file name without its suffix; none for a path that is no bundle.
    std::optional<QString> desktopFileID(const QString& standardizedPath) const;
};

// What building candidates reads beyond the running applications.
struct AutoQuitCandidateSources {
    qint32 ownPid = 0;
    std::optional<QString> ownBundleIdentifier;
    AutoQuitCandidateLocations locations;
    // A bundle's names and identifier; empty or none: nothing is read.
    std::function<std::optional<platform::BundleMetadata>(const QString& path)> metadata;
    // The workspace's icon for a file; empty: no icon.
    std::function<QImage(const QString& path)> fileIcon;
};

namespace AutoQuitCandidates {

// The group a running application is offered under; none when it is not offered (prohibited, or a
// menu-bar application nested in a bundle or installed elsewhere). `path` is standardised.
std::optional<AutoQuitCandidateGroup> group(platform::ActivationPolicy policy, const QString& path,
                                            const AutoQuitCandidateLocations& locations);

// A candidate for a bundle: the given name, else the bundle's display name, its name, the file
// name without suffix; the given icon, else the file's.
AutoQuitCandidate make(const QUrl& bundleURL, const std::optional<QString>& bundleIdentifier,
                       const std::optional<QString>& name, const std::optional<QImage>& icon,
                       std::optional<AutoQuitCandidateGroup> group, const AutoQuitCandidateSources& sources);

// Stable: programs (and candidates without group) before menu-bar applications, then by name in
// the locale's order (case-insensitive, digit runs by value).
void sort(QList<AutoQuitCandidate>& candidates);

// The running applications offered, in display order: not the program itself, with a bundle,
// offered by `group`, without a rule among `existingIDs`, one per id (the first listed).
QList<AutoQuitCandidate> running(const QList<platform::RunningApplication>& applications,
                                 const QSet<QString>& existingIDs, const AutoQuitCandidateSources& sources);

} // namespace AutoQuitCandidates

} // namespace quaymark
