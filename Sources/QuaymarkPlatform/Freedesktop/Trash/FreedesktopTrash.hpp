#pragma once

#include "Platform/System/FileRecycler.hpp"

#include <QDateTime>

#include <functional>
#include <vector>
#include <sys/types.h>

namespace quaymark::platform {

// The freedesktop.org Trash. An item on the file system of the user's Trash
// ($XDG_DATA_HOME/Trash) goes there; an item on another file system goes to "$topdir/.Trash/$uid"
// when "$topdir/.Trash" is a sticky folder and no link, else to "$topdir/.Trash-$uid", each made
// 0700 when missing and refused when it is a link or another user's. The top folder is the
// longest mount point of the mount table above the item. For each item its
// "info/<name>.trashinfo" is created exclusively first, then the item is renamed into
// "files/<name>" without replacing anything; a taken name takes the next one and a failed rename
// removes the information file again. Put Back reads the information file, then renames the item
// to its recorded path between folder descriptors reached without following a link (a root-owned
// link of the system's layout aside), never replacing anything; then it removes the information
// file. An item whose recorded folder is on another file system is copied there under a hidden
// temporary name (links kept as links, every file and folder synced), renamed into place without
// replacing anything, and only then removed from the Trash; a copy that fails is removed again and
// the item stays in the Trash. An item whose recorded place is the Trash folder or lies anywhere
// inside it (the home Trash's too), by name or by the folders' device and inode, stays where it is
// and no folder is made there.
class FreedesktopTrash final : public FileRecycler {
public:
    struct Locations {
        QString homeTrash; // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash
        uid_t uid = 0;
        // The mount table ("device mountpoint type ..." lines); unreadable or empty: the top
        // folder is the highest folder on the item's device.
        QString mountTable = QStringLiteral("/proc/self/mounts");
        static Locations fromEnvironment();
    };

    // Names tried per item: "<name>", then "<stem>.2<.ext>" up to this number.
    static constexpr int maximumNameAttempts = 1000;

    explicit FreedesktopTrash(Locations locations = Locations::fromEnvironment(),
                              std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    RecycleOutcome recycle(const QStringList& paths) override;

    // Told the bytes copied so far of a single put back to another file system, on the thread
    // that puts it back; none: nothing is told.
    std::function<void(qint64 copied, qint64 total)> copyProgress;

    // The Trash folder (holding "files" and "info") for an item, and the volume top folder when it
    // is a volume Trash; none when no Trash can take it.
    struct Target {
        QString trash;
        QString topDirectory; // empty for the home Trash
    };

    PutBackOutcome putBack(const QString& trashedPath) override;
    // Makes the missing folders of the recorded path (mode 0777 less the umask) below the nearest
    // one that is there, never through a link.
    PutBackOutcome putBackMakingFolders(const QString& trashedPath) override;
    // The Trash's "files" and "info" and each destination folder are held in `folders`; what a
    // put back moves is forgotten there.
    PutBackOutcome putBackWith(const QString& trashedPath, HeldFolders& folders) override;
    // A batch of at least `concurrentBatch` items whose put backs cannot meet (no two go to one
    // name or one inside another) moves on pool threads beside the caller; any other batch goes
    // one after another.
    QList<PutBackOutcome> putBackAll(const QStringList& trashedPaths) override;

    // The Trash folders of the user on a volume: "$topdir/.Trash/$uid" when ".Trash" is sticky and
    // no link, and "$topdir/.Trash-$uid"; only those that exist as folders and no links.
    static QStringList volumeTrashes(const QString& topDirectory, uid_t uid);
    // Every mount point of a mount table (/proc/self/mounts form), at most maximumMountPoints:
    // the top directories whose Trash an item may go to.
    static QStringList mountPointsIn(const QString& mountTable);
    // The original path an information file records; a relative one is read from the folder the
    // Trash lies in (the volume's top folder, or $XDG_DATA_HOME for the home Trash). None when a
    // relative path climbs out of that folder, or names nothing.
    static std::optional<QString> originalPath(const QString& trash, const QString& recordedPath);

    // Mount points kept from the mount table at most.
    static constexpr int maximumMountPoints = 4096;
    // A batch of at least this many items has its independent items moved on pool threads beside
    // the caller, at most this many helpers: the kernel overlaps one item's information file with
    // another's rename. Results keep the order given, as one after another would give them.
    static constexpr int concurrentBatch = 16;
    static constexpr int concurrentHelpers = 2;
    // The name without the numbers a taken name gets (".2" before its extension): two names of one
    // family can meet in the Trash, so a batch moves them one after another in the order given.
    static QString nameFamily(const QString& name);

private:
    struct Prepared;
    struct PutBackItem;
    PutBackOutcome putBackWith(const QString& trashedPath, HeldFolders& folders, bool makesFolders);
    static bool putBacksAreIndependent(const std::vector<PutBackItem>& items);
    std::optional<QString> recycleOne(const QString& path, const Prepared& prepared, QString& trashedPath, int& errorCode);
    QStringList readMountPoints() const;
    std::optional<Target> targetForFolder(const QString& folder, const QStringList& mountPoints) const;

    Locations m_locations;
    std::function<QDateTime()> m_now;
};

} // namespace quaymark::platform
