#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Trash/TrashInfo.hpp"
#include "Models/Trash/TrashItem.hpp"
#include "Services/Trash/TrashListedEntries.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark::platform {
class FileManagerScripting;
class Permissions;
} // namespace quaymark::platform

namespace quaymark {

// The outcome of one Trash command. On this desktop the program empties and opens the Trash
// itself, so nothing ever refuses a command for a missing permission; the case stays for callers
// that hand on another command's outcome.
enum class TrashCommandResult { succeeded, finderPermissionDenied, failed };

// How far an emptying got: the items it removed of those the Trash folders held when it began.
struct TrashEmptyProgress {
    qint64 removed = 0;
    qint64 total = 0;
    bool operator==(const TrashEmptyProgress&) const = default;
};
using TrashEmptyProgressHandler = std::function<void(const TrashEmptyProgress&)>;

// Where the Trash folders of this desktop are (the freedesktop.org Trash), and emptying them.
namespace TrashService {

// The user's own Trash: "Trash/files" in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share).
QString userTrashDirectory();

// The user's Trash folder and, when includesVolumeTrashes is true, the Trash folders of each given
// volume root (".Trash/<uid>/files" under a sticky ".Trash", and ".Trash-<uid>/files") where they
// exist: the folders the recycler puts items in. The roots are the given ones and every mount
// point of `mountTable`, as the recycler trashes on any of them.
QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots,
                        const QString& userTrash = userTrashDirectory(),
                        const QString& mountTable = QStringLiteral("/proc/self/mounts"));

// Deletes everything in the given "files" folders and the matching entries of their sibling
// "info" folders, and nothing else: no link is followed and no other file system is entered.
// An item whose deletion fails keeps its info entry. Failed when any item stays, a folder cannot
// be opened, or removing stopped: no entry was removed within the time-out (on the clock), which
// starts again with each removal, so a long emptying that goes on is not cut short. A missing
// folder is an empty Trash. `progress` hears the count found first, then each item removed, on
// the calling thread. Blocking: callers run it off the main thread.
TrashCommandResult empty(const QStringList& filesFolders, Duration timeout, const Clock& clock,
                         const TrashEmptyProgressHandler& progress = {});

// directories() with the volume Trash folders, keeping only the folders that exist.
QStringList existingDirectories(const QStringList& volumeRoots, const QString& userTrash = userTrashDirectory());

// Scripting the file manager: a run the file manager refused for this program is
// finderPermissionDenied; one that failed, could not start or outlived its time-out is failed
// with no output. The output is the script's standard output as UTF-8 (empty when it is not).
struct FinderCommandOutcome {
    TrashCommandResult result = TrashCommandResult::failed;
    QString output;
    bool operator==(const FinderCommandOutcome&) const = default;
};
// The wait of a command given no time-out: a file manager held by a dialog cannot hold its
// caller longer.
inline constexpr Duration finderCommandLongestWait = seconds(30);
FinderCommandOutcome runFinderCommand(platform::FileManagerScripting* finder, const QString& script, const QString& language,
                                      std::optional<Duration> timeout);

// The file manager's Trash summary script and Trash listing script, as sent.
extern const QString finderSummaryScript;
extern const QString finderListingScript;

// What the Trash reads need: the volumes' top folders, the user's Trash, the permission store
// (whether the file manager may be scripted) and the file manager; the clock bounds the walks.
struct ReadSources {
    QStringList volumeRoots;
    QString userTrash = userTrashDirectory();
    const platform::Permissions* permissions = nullptr;
    platform::FileManagerScripting* finder = nullptr;
    const Clock* clock = nullptr; // none: the system clock
};

inline constexpr Duration itemsReadTimeout = seconds(2.0);
inline constexpr Duration finderListingTimeout = seconds(3.0);

// The summary: read from the Trash folders when Full Disk Access is in effect (succeeded with a
// summary, else failed), otherwise asked of the file manager with the summary script.
struct FinderInfoOutcome {
    std::optional<TrashInfo> info;
    TrashCommandResult result = TrashCommandResult::failed;
};
FinderInfoOutcome finderInfo(const FullDiskAccessSnapshot& snapshot, Duration timeout, const ReadSources& sources);

// The items of the Trash: from its folders when Full Disk Access is in effect; otherwise from
// the file manager, only when its automation permission is already allowed (unavailable else,
// and when it refuses), so listing never asks the user. Blocking: callers run it off the main
// thread.
TrashItemsReadResult items(const FullDiskAccessSnapshot& snapshot, const ReadSources& sources);

// The file manager's listing answer: a JSON array of {"url", "name", "bytes"} objects. An entry
// that is no object, lacks a file URL or a name, has a size that is no whole non-negative number,
// or repeats an earlier URL is left out; the rest is kept. Each item's facts are read from its
// file. Sorted by name; none when the answer is no JSON array.
std::optional<QList<TrashItem>> parseItems(const QString& output);

} // namespace TrashService
} // namespace quaymark
