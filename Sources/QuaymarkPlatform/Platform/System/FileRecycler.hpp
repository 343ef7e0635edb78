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

// What putting one item back did: where it went, or the errno that kept it in the Trash (EEXIST
// when its old name is taken; the item and its information stay then).
struct PutBackOutcome {
    QString restoredPath;
    int error = 0;
};

// Moves items to the desktop's Trash and back. Blocking: callers run it off the main thread.
class FileRecycler {
public:
    virtual ~FileRecycler() = default;
    virtual RecycleOutcome recycle(const QStringList& paths) = 0;
    // The item of the Trash back at the path its information records, never replacing anything.
    virtual PutBackOutcome putBack(const QString& trashedPath) = 0;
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
