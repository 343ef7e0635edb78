#pragma once

#include "Files/FileError.hpp"
#include "Files/NoReplaceFiles.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

namespace platform {
class FileRecycler;
} // namespace platform

// One recorded change of the file system that undo and redo replay.
struct FinderDrawerFileChange {
    enum class Kind { createDirectory, copy, move };

    Kind kind = Kind::copy;
    QUrl source;      // the item before the change; for createDirectory the new folder
    QUrl destination; // the item after the change; for createDirectory the new folder again
    // For a copy: the copy as it was made. Undo trashes the destination only while it is still
    // this file; none: the copy is never removed by undo.
    std::optional<platform::NoReplaceFiles::FileIdentity> copyIdentity;
    // A move into the Trash (made by recycleChanges): redo sends the item to the Trash again, with
    // its information file, and records where it went.
    bool throughTrash = false;

    bool operator==(const FinderDrawerFileChange& other) const
    {
        return kind == other.kind && source == other.source && destination == other.destination;
    }
};

enum class FinderDrawerUndoDirection { undo, redo };

// The one place where the Finder drawer copies, moves, makes folders and replays changes. Nothing
// here replaces an existing item: every change claims its destination atomically (O_EXCL, mkdir,
// symlink, renameat2 RENAME_NOREPLACE), links stay links and a copy that fails halfway removes
// what it made. Blocking and stateless: callers run it off the main thread.
namespace FinderDrawerFileOperator {

// The drag operation that moves; every other value copies.
inline constexpr int kMoveOperation = 16;
inline constexpr int kCopyOperation = 1;
// Numbered names tried before the UUID name.
inline constexpr int kMaximumNumberedName = 999;

struct Result {
    QList<QUrl> changedFolders; // standardized, each once
    bool didFail = false;
    QList<FinderDrawerFileChange> changes;
    QList<FinderDrawerFileChange> failedChanges; // apply only
    bool encounteredPOSIXPermissionError = false;
};

// The name of the given attempt for an item name: 1 the name itself, then "stem N.ext" with the
// number before the last extension ("Notes 3", "archive.tar 2.gz", ".bashrc 2").
QString numberedName(const QString& name, int attempt);
// The base name of a new folder with selected items, in the interface language.
QString newFolderBaseName();

// Runs after a free name was found and before the item is claimed there (tests take the name).
using BeforePlacing = std::function<void(const QString& target)>;

// Copies or moves each item into the folder under the first free name; a name taken between the
// test and the claim moves on to the next one. A move within its own folder is skipped.
Result perform(const QList<QUrl>& urls, const QUrl& targetFolder, int operation, const BeforePlacing& beforePlacing = {});
// Makes a new folder under a free name in `folder` and moves the items into it.
Result createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folder, const BeforePlacing& beforePlacing = {});
// `recycledURLs`: the Trash's answer, from each URL sent (by path) to its URL in the Trash.
QList<FinderDrawerFileChange> recycleChanges(const QList<QUrl>& originalURLs,
                                             const std::optional<QHash<QString, QUrl>>& recycledURLs);
// Walks the changes in the order given (the caller reverses them for undo) and never stops early.
// Undoing a copy sends it to `trash` (none: the desktop's Trash), only while it is still the file
// the copy made; redoing a move into the Trash sends the item there again.
Result apply(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoDirection direction,
             platform::FileRecycler* trash = nullptr);

} // namespace FinderDrawerFileOperator

} // namespace quaymark
