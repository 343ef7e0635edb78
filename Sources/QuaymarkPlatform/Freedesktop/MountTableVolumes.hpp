#pragma once

#include "Platform/System/VolumeEjectCommand.hpp"
#include "Platform/System/Volumes.hpp"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace quaymark::platform {

// The volumes mounted on this Linux machine that a file manager shows: disks and card readers
// mounted below /media, /run/media or /mnt, and network shares wherever they are mounted. The
// list comes from the kernel's mount table; names and capacities from QStorageInfo. Mounts and
// unmounts are noticed through the mount table, which the kernel flags on every change.
// There is no disk-event session here: the mount notifications are the only triggers.
class MountTableVolumes final : public Volumes, public EjectCommandSource {
    Q_OBJECT
public:
    // One line of the mount table.
    struct Mount {
        QString device;
        QString mountPoint;
        QString fileSystemType;
        QStringList options;
        bool operator==(const Mount&) const = default;
    };

    struct Options {
        QString mountTable = QStringLiteral("/proc/self/mounts");
        // Folders below which mounted disks are shown (with the trailing slash).
        QStringList userRoots{QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/")};
        // Watches the table for changes; off for a table that is a plain file.
        bool watchesTable = true;
    };

    MountTableVolumes();
    explicit MountTableVolumes(Options options);
    ~MountTableVolumes() override;

    // Any thread: reads the table and asks each shown volume for its name and capacity (which
    // may block on a network share, so the central state calls it off the main thread).
    QList<MountedVolume> mountedVolumes() const override;
    std::shared_ptr<DiskSession> openDiskSession() override { return nullptr; }
    // "umount" of the mount point, for the volumes listed here only.
    std::optional<EjectCommand> ejectCommand(const QString& path) const override;

    // Reads the table again and announces the volumes that came and went since the last read.
    void reload();

    // Bounds on the table read: its first maximumTableBytes (whole lines), its first maximumMounts mounts.
    static constexpr qsizetype maximumTableBytes = 8 << 20;
    static constexpr qsizetype maximumMounts = 10000;

    // The lines of a mount table ("device mountpoint type options freq pass", with octal escapes),
    // at most maximumMounts.
    static QList<Mount> parse(const QByteArray& table);
    // The mounts a file manager shows, in table order; a mount point mounted over keeps its place
    // and takes the newer mount.
    static QList<Mount> userMounts(const QList<Mount>& mounts, const QStringList& userRoots);
    static bool isNetworkFileSystem(const QString& fileSystemType);

private:
    QList<Mount> readUserMounts() const;

    Options m_options;
    QStringList m_announcedPaths;
    QFile m_table;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quaymark::platform
