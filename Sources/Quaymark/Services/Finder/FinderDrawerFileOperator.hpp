#pragma once

#include "Files/NoReplaceFiles.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One recorded change of the file system that undo and redo replay.
struct FinderDrawerFileChange {
    enum class Kind { createDirectory, copy, move };

    Kind kind = Kind::copy;
    QUrl source;      // the item before the change; for createDirectory the new folder
    QUrl destination; // the item after the change; for createDirectory the new folder again
    // For a copy: the copy as it was made. Undo trashes the destination only while it is still
    // this file; none: the copy is never removed by undo.
    std::optional<platform::NoReplaceFiles::FileIdentity> copyIdentity;

    bool operator==(const FinderDrawerFileChange& other) const
    {
        return kind == other.kind && source == other.source && destination == other.destination;
    }
};

enum class FinderDrawerUndoDirection { undo, redo };

// The one place where the Finder drawer copies, moves, makes folders and replays changes. Nothing
// here replaces an existing item: every change claims its destination atomically and fails when
// it is taken. Blocking and stateless: callers run it off the main thread.
namespace FinderDrawerFileOperator {

// The drag operation that moves; every other value copies.
inline constexpr int kMoveOperation = 16;
// Numbered names tried before the UUID name.
inline constexpr int kMaximumNumberedName = 999;
// The name of the folder made from the selection (the same in every language).
inline const QString selectionFolderName = QStringLiteral("用所选项目新建的文件夹");

struct Result {
    QList<QUrl> changedFolders; // standardized, each once
    bool didFail = false;
    QList<FinderDrawerFileChange> changes;
    QList<FinderDrawerFileChange> failedChanges; // apply only
    bool encounteredPOSIXPermissionError = false;
};

// Whether an errno value is a POSIX permission denial (EACCES, EPERM).
bool isPOSIXAccessDenied(int error);

// The free destination for the item in the folder: its name, then "stem N.ext" for N = 2...999,
// then "<UUID>-name" (not tested).
QUrl destinationURL(const QUrl& item, const QUrl& folder);

Result perform(const QList<QUrl>& urls, const QUrl& targetFolder, int operation);
Result createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folder);
// `recycledURLs`: the Trash's answer, from each URL sent (by path) to its URL in the Trash.
QList<FinderDrawerFileChange> recycleChanges(const QList<QUrl>& originalURLs,
                                             const std::optional<QHash<QString, QUrl>>& recycledURLs);
// Walks the changes in the order given (the caller reverses them for undo) and never stops early.
// Undoing a copy moves it to the Trash under `homeTrash` (none: the user's Trash), only while it
// is still the file the copy made.
Result apply(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoDirection direction,
             const std::optional<QString>& homeTrash = std::nullopt);

} // namespace FinderDrawerFileOperator

} // namespace quaymark
