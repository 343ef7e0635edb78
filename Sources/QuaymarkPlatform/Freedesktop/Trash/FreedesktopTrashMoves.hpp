// Moves between two open folders of the Trash and the places its items go back to: every step
// relative to folder descriptors, never following a link, never replacing what exists.
#pragma once

#include <QByteArray>

#include <functional>

namespace quaymark::platform::FreedesktopTrashMoves {

// Renames an entry between two open folders without replacing anything and without leaving the
// file system (EXDEV). A file system without RENAME_NOREPLACE claims the name with a hard link,
// for files only.
int renameBetween(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);

// The entry `from` of `fromFolder` at the name `to` of `toFolder` on another file system: copied
// under a temporary name, synced, renamed into place without replacing anything, then removed
// from its folder. A failure before the rename leaves the source as it was and no copy behind.
// `progress` hears the bytes copied and the item's whole size. 0 or an errno value.
int moveAcross(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
               const std::function<void(qint64 done, qint64 total)>& progress);

} // namespace quaymark::platform::FreedesktopTrashMoves
