#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

namespace quaymark {

// Folder listings as Finder drawer file items: readdir and statx of each entry, tags from
// "user.xdg.tags", the kind from the MIME database; symbolic links stand for aliases. Hidden items
// are dot names and the names in the folder's ".hidden" file. Blocks on the file system: call it
// off the main thread.
class FinderFolderListing {
public:
    // Bounds of a folder's ".hidden" file: bytes read and names kept.
    static constexpr qsizetype kMaximumHiddenFileBytes = 256 * 1024;
    static constexpr qsizetype kMaximumHiddenNames = 10000;

    // The folder's items: folders first, then by name (numeric, case-insensitive); hidden ones only
    // when showHiddenFiles; at most maximumItems of them. Empty when the folder cannot be listed.
    static QList<FinderDrawerFileItem> contents(const QString& folderPath, bool showHiddenFiles, qsizetype maximumItems);

    // An item for each path that exists and is not hidden, in the given order.
    static QList<FinderDrawerFileItem> fileItems(const QList<QUrl>& urls);

    // The names listed in a ".hidden" file, one a line.
    static QSet<QString> parseHiddenNames(const QByteArray& contents);
    static QSet<QString> hiddenNames(const QString& folderPath);

    // An existing folder that can be read.
    static bool isUsableDirectory(const QString& path);

    // Files the drawer never lists, whatever the hidden-files choice.
    static bool isHousekeepingFile(const QString& name);
};

} // namespace quaymark
