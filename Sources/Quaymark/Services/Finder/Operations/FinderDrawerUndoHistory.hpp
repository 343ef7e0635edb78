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
    // Entries kept per stack; the oldest go first (the history is never written anywhere).
    static constexpr qsizetype kMaximumEntries = 100;

    // True from the start of a replay until its result was filed; undo and redo wait for it.
    bool isApplyingUndoRedo = false;

    const QList<FinderDrawerUndoEntry>& undoStack() const { return m_undo; }
    const QList<FinderDrawerUndoEntry>& redoStack() const { return m_redo; }

    // A new entry for the changes; empties the redo stack. Nothing is recorded for no changes.
    void push(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation);
    // The entry a replay in this direction would take next; none when its stack is empty.
    const FinderDrawerUndoEntry* top(FinderDrawerUndoDirection direction) const;
    // Takes the top entry off its stack; none when empty.
    std::optional<FinderDrawerUndoEntry> take(FinderDrawerUndoDirection direction);
    // Files the replay's outcome as new entries (fresh ids, the entry's operation, changes in the
    // order they were made): the replayed changes go to the other stack, the failed ones back to
    // where the entry came from, so a later try can finish them.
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
// The rule for copying or moving into a folder: moving an application bundle out of
// "/Applications/", or copying or moving one into "/Applications" or below.
bool requiresFullDiskAccessPermission(const QList<QUrl>& urls, const QUrl& targetFolder, int operation);

} // namespace FinderDrawerFileOperationRules

} // namespace quaymark
