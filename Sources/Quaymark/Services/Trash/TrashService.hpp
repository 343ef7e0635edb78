#pragma once

#include "Foundation/Clock.hpp"

#include <QString>
#include <QStringList>

namespace quaymark {

// The outcome of one Trash command. On this desktop the program empties and opens the Trash
// itself, so nothing ever refuses a command for a missing permission; the case stays for callers
// that hand on another command's outcome.
enum class TrashCommandResult { succeeded, finderPermissionDenied, failed };

// Where the Trash folders of this desktop are (the freedesktop.org Trash), and emptying them.
namespace TrashService {

// The user's own Trash: "Trash/files" in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share).
QString userTrashDirectory();

// The user's Trash folder and, when includesVolumeTrashes is true, the Trash folders of each given
// volume root (".Trash/<uid>/files" under a sticky ".Trash", and ".Trash-<uid>/files") where they
// exist: the folders the recycler puts items in.
QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots,
                        const QString& userTrash = userTrashDirectory());

// Deletes everything in the given "files" folders and the matching entries of their sibling
// "info" folders, and nothing else: no link is followed and no other file system is entered.
// An item whose deletion fails keeps its info entry. Failed when any item stays, a folder cannot
// be opened, or the deadline (now plus the time-out, on the clock) passes; a missing folder is an
// empty Trash. Blocking: callers run it off the main thread.
TrashCommandResult empty(const QStringList& filesFolders, Duration timeout, const Clock& clock);

} // namespace TrashService
} // namespace quaymark
