#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Finder/FinderSidebarItem.hpp"

#include <QList>
#include <QStringList>

namespace quaymark {

namespace platform {
class Volumes;
struct MountedVolume;
} // namespace platform

// The Finder drawer's root folders, read from the real file system: the standard places of the
// user's home (home, desktop, documents, downloads, pictures, music, videos), then the folders the
// user added, without the ones the user hid; with the external volumes when asked and a volume
// source is given. Each call reads the disk; run it off the main thread.
class FinderSidebarService {
public:
    // Upper bound of the items listed for one folder.
    static constexpr qsizetype kMaximumItemsPerFolder = 2000;

    // The standard places that exist, home first, each listed once.
    static QList<FinderSidebarItem> standardPlaces();

    // The mounted volumes as places: local ones only (no network shares), never "/", only those
    // whose root is a folder here; named by the volume, else by the folder.
    static QList<FinderSidebarItem> externalVolumeItems(const QList<platform::MountedVolume>& mounted);
    // The standard places, then the volumes not among them when `includesExternalVolumes` and a
    // source is given.
    static QList<FinderSidebarItem> places(bool includesExternalVolumes, const platform::Volumes* volumes);

    // The root folders with their items listed (hidden files left out) or with empty item lists.
    static QList<FinderDrawerFolder> snapshot(const QStringList& addedFolderPaths, const QStringList& hiddenFolderPaths,
                                              bool includesExternalVolumes, const platform::Volumes* volumes = nullptr);
    static QList<FinderDrawerFolder> sidebarSnapshot(const QStringList& addedFolderPaths,
                                                     const QStringList& hiddenFolderPaths, bool includesExternalVolumes,
                                                     const platform::Volumes* volumes = nullptr);
    static QList<FinderDrawerFolder> rootFolders(const QList<FinderSidebarItem>& places, const QStringList& addedFolderPaths,
                                                 const QStringList& hiddenFolderPaths, bool listsItems);

    // The visible entries of a folder, folders and files alike, sorted by name (localised, numeric).
    static QList<FinderDrawerFileItem> items(const QString& folderPath);
};

} // namespace quaymark
