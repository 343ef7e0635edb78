#pragma once

#include "Models/FinderDrawerFolder.hpp"
#include "Models/FinderSidebarItem.hpp"

#include <QList>
#include <QStringList>

namespace quaymark {

// The Finder drawer's root folders, read from the real file system: the standard places of the
// user's home (home, desktop, documents, downloads, pictures, music, videos), then the folders the
// user added, without the ones the user hid. Each call reads the disk; run it off the main thread.
class FinderSidebarService {
public:
    // Upper bound of the items listed for one folder.
    static constexpr qsizetype kMaximumItemsPerFolder = 2000;

    // The standard places that exist, home first, each listed once.
    static QList<FinderSidebarItem> standardPlaces();

    // The root folders over `places`, with their items listed (hidden files left out) or with
    // empty item lists. Mounted volumes are not listed yet, whatever the flag says.
    static QList<FinderDrawerFolder> snapshot(const QStringList& addedFolderPaths, const QStringList& hiddenFolderPaths,
                                              bool includesExternalVolumes);
    static QList<FinderDrawerFolder> sidebarSnapshot(const QStringList& addedFolderPaths,
                                                     const QStringList& hiddenFolderPaths, bool includesExternalVolumes);
    static QList<FinderDrawerFolder> rootFolders(const QList<FinderSidebarItem>& places, const QStringList& addedFolderPaths,
                                                 const QStringList& hiddenFolderPaths, bool listsItems);

    // The visible entries of a folder, folders and files alike, sorted by name (localised, numeric).
    static QList<FinderDrawerFileItem> items(const QString& folderPath);
};

} // namespace quaymark
