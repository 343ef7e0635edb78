#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Trash/TrashItem.hpp"

#include <QStringList>

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class FileRecycler;
struct PutBackOutcome;
}
class TrashFinderAutomation;

// What the actions on one trashed item may touch and through what.
struct TrashItemActionContext {
    // The Trash "files" folders an item must sit directly inside.
    QStringList directories;
    // Puts an item back on the desktop's Trash; none: the freedesktop Trash of this user.
    std::shared_ptr<platform::FileRecycler> recycler;
    // Set only when the Trash folders cannot be read directly: Put Back then goes through the
    // file manager's own command.
    std::shared_ptr<TrashFinderAutomation> finder;
    // Told, on the put back's thread, the bytes copied of an item going to another file system
    // (with the freedesktop Trash this user's own).
    std::function<void(qint64 copied, qint64 total)> progress;
};

namespace TrashService {

// Time a permanent delete may take at most before it gives up (with what it removed gone).
inline constexpr Duration deletePermanentlyTimeout = Duration(60'000);

// The folders an item's actions may touch when the caller names none: the user's Trash and,
// for an item of a volume's Trash, that volume's Trash folders of this user.
QStringList actionDirectories(const TrashItem& item);

// Puts the item back where it was deleted from: the item must sit directly inside one of the
// folders; it is renamed to the path its information file records, never replacing anything and
// never through a link, the folder it came from made again when it is gone (to a folder of another
// file system it is copied, synced and renamed into place, then removed from the Trash); then its
// information file goes. What kept it in the Trash comes with a failure. Blocking: run it off the main thread.
TrashRestoreOutcome restore(const TrashItem& item, const TrashItemActionContext& context);
TrashRestoreOutcome restore(const TrashItem& item);
// Why the desktop's Trash kept an item, as the user is told.
TrashPutBackRefusal refusalOf(const platform::PutBackOutcome& outcome);

// Deletes the item (a folder with all it holds) when it still carries the modification date it
// was listed with, through folder descriptors: a link goes, never its target; no other file
// system is entered. Then its information file goes. A refusal of the file system (EACCES,
// EPERM) is fileAccessDenied. Blocking: run it off the main thread.
TrashItemActionResult deletePermanently(const TrashItem& item, const QStringList& directories);
TrashItemActionResult deletePermanently(const TrashItem& item);

} // namespace TrashService
} // namespace quaymark
