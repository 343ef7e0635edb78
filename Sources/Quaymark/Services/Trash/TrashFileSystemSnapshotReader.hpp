#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Trash/TrashInfo.hpp"
#include "Models/Trash/TrashItem.hpp"

#include <QStringList>

#include <optional>

namespace quaymark {

// Reads the Trash straight from its folders: the items the Trash drawer lists and the summary
// (item count and total bytes) the Trash tile shows. A folder given is the "files" folder of a
// freedesktop.org Trash; its sibling "info" holds each item's "<name>.trashinfo" and its sibling
// "directorysizes" the cached sizes of trashed folders. Bounded by a deadline so that a Trash
// holding huge folders cannot stall its caller; blocking, so callers run it off the main thread.
// No state.
namespace TrashFileSystemSnapshotReader {

// Names skipped at the top level of every Trash folder.
inline const QStringList ignoredTopLevelNames{QStringLiteral(".DS_Store"), QStringLiteral(".localized")};

// Items listed from one Trash folder at most; the rest are left out.
inline constexpr int maximumItemsPerFolder = 100000;
// Folder levels walked below a trashed item at most; a deeper tree has no size.
inline constexpr int maximumWalkDepth = 256;

// The items directly in the folders, sorted by name (digit runs by value, case aside; equal names
// keep the folders' order). A size is the folder's current "directorysizes" entry, else the sum
// of everything below it (no link followed, no other file system entered); none when that could
// not be read or the deadline passed first. The date added is the information file's
// DeletionDate. An item whose facts cannot be read is a file with no dates. None when a folder
// given cannot be listed, the list is empty or the time-out is not positive.
std::optional<QList<TrashItem>> items(const QStringList& folders, Duration timeout, const Clock& clock);

// The number of items directly in the folders and the size of everything below them, summed as
// items() sums them. An item that cannot be read, or the deadline passing, leaves the count whole
// and marks the size partial. None when a folder cannot be listed, the list is empty or the
// time-out is not positive.
std::optional<TrashInfo> info(const QStringList& folders, Duration timeout, const Clock& clock);

// The facts of one item of a Trash "files" folder read now: whether it is a folder (a link never
// is), its modification date and the date it was trashed. All absent when it cannot be read.
struct ItemFacts {
    bool isDirectory = false;
    std::optional<QDateTime> modificationDate;
    std::optional<QDateTime> deletedAt;
};
ItemFacts facts(const QString& itemPath);

} // namespace TrashFileSystemSnapshotReader
} // namespace quaymark
