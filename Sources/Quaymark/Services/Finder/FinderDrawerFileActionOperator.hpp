#pragma once

#include <QList>
#include <QUrl>

namespace quaymark {

// One recorded change of the drawer's file actions, the unit of undo.
struct FinderDrawerFileActionChange {
    enum class Kind { createDirectory, copy, move };
    Kind kind = Kind::copy;
    QUrl source;      // empty for createDirectory
    QUrl destination;

    bool operator==(const FinderDrawerFileActionChange&) const = default;
};

// What one file operation did.
struct FinderDrawerFileActionResult {
    QList<QUrl> changedFolders; // in order, without repeats
    bool didFail = false;
    QList<FinderDrawerFileActionChange> changes;
    QList<FinderDrawerFileActionChange> failedChanges;
    bool encounteredPOSIXPermissionError = false; // some failure was EACCES or EPERM

    void addChangedFolder(const QUrl& folder)
    {
        if (!changedFolders.contains(folder))
            changedFolders.append(folder);
    }
};

// The operations the drawer's file actions run; blocking, so callers keep them off the main
// thread. Nothing is ever made over an existing item: copies and moves take a free name.
class FinderDrawerFileActionOperator {
public:
    enum class Operation { copy = 1, move = 16 };

    virtual ~FinderDrawerFileActionOperator() = default;
    // Copies or moves each item into the folder under a free name; a move within its own folder
    // is skipped.
    virtual FinderDrawerFileActionResult perform(const QList<QUrl>& urls, const QUrl& targetFolder, Operation operation) = 0;
    // Makes a new folder under a free name in `folder` and moves the items into it.
    virtual FinderDrawerFileActionResult createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folder) = 0;
};

} // namespace quaymark
