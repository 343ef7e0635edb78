#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quaymark::platform {

class HeldFolders;

// What one recycle call did: the items that reached the Trash, in the order given, and the first
// failure when some stayed where they were.
struct RecycleOutcome {
    QList<std::pair<QString, QString>> trashed; // original path, path of the item in the Trash
    std::optional<QString> error;
    bool permissionDenied = false; // the first failure was EACCES or EPERM
    int errorNumber = 0;           // the errno of the first failure, 0 when none was read
    QString failedPath;            // the item of the first failure
};

// What kept an item in the Trash, in the order the steps meet it.
enum class PutBackFailure {
    none,
    notInTrash,         // no entry of a Trash's "files" folder
    trashFolders,       // the Trash's "files" or "info" folder could not be reached
    informationMissing, // no information file
    informationNotPlain, // the information file is a link or no plain file: not trusted
    informationUnreadable,
    informationNamesNoPlace, // no original path, or one that leaves its folder
    placeInTrash,            // the recorded place lies inside a Trash folder
    destinationFolder,       // the original folder is gone (and could not be made) or is a link
    move,                    // the move itself (EEXIST: the name is taken; EXDEV: another file system)
};

// What putting one item back did: where it went, or the errno that kept it in the Trash (EEXIST
// when its old name is taken; the item and its information stay then) and at which step.
struct PutBackOutcome {
    QString restoredPath;
    int error = 0;
    PutBackFailure failure = PutBackFailure::none;
    // The recorded original path, once the information file was read.
    QString originalPath;
};

// Moves items to the desktop's Trash and back. Blocking: callers run it off the main thread.
class FileRecycler {
public:
    virtual ~FileRecycler() = default;
    virtual RecycleOutcome recycle(const QStringList& paths) = 0;
    // The item of the Trash back at the path its information records, never replacing anything.
    virtual PutBackOutcome putBack(const QString& trashedPath) = 0;
    // The same, the original folder made again first when it is gone (as a single Put Back does;
    // a run of put backs does not, as the folder may come back from the Trash in the same run).
    virtual PutBackOutcome putBackMakingFolders(const QString& trashedPath) { return putBack(trashedPath); }
    // The same within a run of put backs by one caller: the folders they share may stay open in
    // `folders` between items.
    virtual PutBackOutcome putBackWith(const QString& trashedPath, HeldFolders& folders)
    {
        (void)folders;
        return putBack(trashedPath);
    }
    // Each item back as putBack would put them back one after another in the order given (a
    // recycler that shares folders between items does so here too); the outcomes in that order.
    virtual QList<PutBackOutcome> putBackAll(const QStringList& trashedPaths)
    {
        QList<PutBackOutcome> outcomes;
        outcomes.reserve(trashedPaths.size());
        for (const QString& path : trashedPaths)
            outcomes.append(putBack(path));
        return outcomes;
    }
};

} // namespace quaymark::platform
