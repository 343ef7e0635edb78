#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Finder/FinderSidebarItem.hpp"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace quaymark {

namespace platform {
class Volumes;
struct MountedVolume;
} // namespace platform

// The Finder drawer's root folders, read from the real file system: the user's GTK bookmarks, else
// the standard folders of xdg-user-dirs that exist, Downloads first; the external volumes when
// asked and a volume source is given; without the places the user hid; then the folders the user
// added. Each call reads the disk; run it off the main thread.
class FinderSidebarService {
public:
    // Upper bound of the items listed for one folder.
    static constexpr qsizetype kMaximumItemsPerFolder = 2000;

    // Where the sidebar is read from: the home folder and the configuration folder.
    struct Home {
        QString home;
        QString configHome;
        // $HOME, and $XDG_CONFIG_HOME or ~/.config.
        static Home current();
    };

    // The places in sidebar order: bookmarks else fallbacks, Downloads first, volumes not yet
    // listed when asked, hidden paths removed, added folders appended.
    static QList<FinderSidebarItem> sidebarItems(const QStringList& addedFolderPaths, const QStringList& hiddenFolderPaths,
                                                 bool includesExternalVolumes, const platform::Volumes* volumes,
                                                 const Home& home = Home::current());
    // The bookmarked folders that are usable directories, each once, named by their label, else
    // their standard name, else their own name.
    static QList<FinderSidebarItem> readSidebarItems(const Home& home = Home::current());
    // The standard folders that exist: Applications, Desktop, Videos, Documents, Music, Pictures,
    // Downloads.
    static QList<FinderSidebarItem> fallbackSidebarItems(const Home& home = Home::current());
    // The ids of the bookmarks, else of the fallback places.
    static QSet<QString> defaultSidebarFolderPaths(const Home& home = Home::current());
    // A path (may start with "~") standardised when it names a usable directory.
    static std::optional<QString> standardizedFolderPath(const QString& path, const Home& home = Home::current());
    // Places with the added folders appended: usable directories not listed yet, absolute or "~".
    static QList<FinderSidebarItem> mergedItems(const QList<FinderSidebarItem>& baseItems, const QStringList& addedFolderPaths,
                                                const Home& home = Home::current());

    // An existing folder that can be read.
    static bool isUsableDirectory(const QString& path);
    // The localised name of a standard folder, none for others.
    static std::optional<QString> standardSidebarName(const QString& path, const Home& home = Home::current());
    // The name shown for a file or folder: its last path component ("/" for the root).
    static QString displayName(const QString& path);
    // The Downloads folder: XDG_DOWNLOAD_DIR, else ~/Downloads.
    static QString downloadsPath(const Home& home = Home::current());

    // A folder with its listing; none when it is not a usable directory. id: the path when none.
    static std::optional<FinderDrawerFolder> folderSnapshot(const QUrl& folder, const std::optional<QString>& id = std::nullopt);
    // The folder's items, folders first, in name order; empty when it cannot be listed.
    static QList<FinderDrawerFileItem> contents(const QString& folderPath, bool showHiddenFiles);
    // Items for the given files in their order; hidden, housekeeping and missing files left out.
    static QList<FinderDrawerFileItem> fileItems(const QList<QUrl>& urls);
    // GTK's show-hidden choice (read at most once a second; on the main thread the last value).
    static bool shouldShowHiddenFiles();

    // The mounted volumes as places: local ones only (no network shares), never "/", only those
    // whose root is a folder here; named by the volume, else by the folder.
    static QList<FinderSidebarItem> externalVolumeItems(const QList<platform::MountedVolume>& mounted);
    // The sidebar places without added or hidden folders.
    static QList<FinderSidebarItem> places(bool includesExternalVolumes, const platform::Volumes* volumes);

    // The root folders with their items listed (hidden files left out) or with empty item lists.
    static QList<FinderDrawerFolder> snapshot(const QStringList& addedFolderPaths, const QStringList& hiddenFolderPaths,
                                              bool includesExternalVolumes, const platform::Volumes* volumes = nullptr);
    static QList<FinderDrawerFolder> sidebarSnapshot(const QStringList& addedFolderPaths,
                                                     const QStringList& hiddenFolderPaths, bool includesExternalVolumes,
                                                     const platform::Volumes* volumes = nullptr);
    // The places, then the added folders not among them, without the hidden places; listed or not.
    static QList<FinderDrawerFolder> rootFolders(const QList<FinderSidebarItem>& places, const QStringList& addedFolderPaths,
                                                 const QStringList& hiddenFolderPaths, bool listsItems);

    // The entries of a folder as `contents` lists them with the current show-hidden choice.
    static QList<FinderDrawerFileItem> items(const QString& folderPath);
};

} // namespace quaymark
