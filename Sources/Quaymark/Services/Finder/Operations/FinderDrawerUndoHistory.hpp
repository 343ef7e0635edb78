#pragma once

#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"

#include <QList>
#include <QUuid>

#include <optional>

namespace quaymark {

enum class FinderDrawerUndoOperation { duplicate, createFolderWithSelectedItems, moveToTrash, move, copy };

// One undoable file operation and the changes it made, in the order they were made.
struct FinderDrawerUndoEntry {
    QUuid id;
    FinderDrawerUndoOperation operation = FinderDrawerUndoOperation::copy;
    QList<FinderDrawerFileChange> changes;
};

// The drawer's undo and redo stacks, newest last. Main thread.
class FinderDrawerUndoHistory {
public:
    // Entries kept per stack; the oldest go first.
    static constexpr qsizetype kMaximumEntries = 100;

    const QList<FinderDrawerUndoEntry>& undoStack() const { return m_undo; }
    const QList<FinderDrawerUndoEntry>& redoStack() const { return m_redo; }

    // A new entry for the changes; empties the redo stack. Nothing is recorded for no changes.
    void push(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation);
    // The entry to replay and the changes in replay order (reversed for undo); none when empty.
    std::optional<FinderDrawerUndoEntry> take(FinderDrawerUndoDirection direction);
    // Files the replay's outcome: the replayed changes move to the other stack; the changes that
    // failed stay where they were, so a later try can finish them.
    void finish(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction,
                const FinderDrawerFileOperator::Result& result);

    // The changes of an entry in the order a replay in this direction walks them.
    static QList<FinderDrawerFileChange> replayOrder(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction);

private:
    static void append(QList<FinderDrawerUndoEntry>& stack, FinderDrawerUndoEntry entry);

    QList<FinderDrawerUndoEntry> m_undo;
    QList<FinderDrawerUndoEntry> m_redo;
};

// The shared decisions of the drawer's file operations.
namespace FinderDrawerFileOperationRules {

// Whether one of the URLs is an application bundle under "/Applications/" (extension compared in
// lower case, the folder case-sensitively).
bool requiresFullDiskAccessPermission(const QList<QUrl>& urls);

enum class FailureResponse { beep, recheckFullDiskAccess };
// A failed operation beeps, except that a permission denial of an action that began with Full Disk
// Access effective re-checks it once per action (`didRecheckFailure` is set then).
FailureResponse failureResponse(bool encounteredPOSIXPermissionError, std::optional<bool> fullDiskAccessWasEffective,
                                bool& didRecheckFailure);

} // namespace FinderDrawerFileOperationRules

} // namespace quaymark
