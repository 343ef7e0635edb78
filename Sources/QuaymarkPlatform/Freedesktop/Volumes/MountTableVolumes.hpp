#pragma once

#include "Platform/System/VolumeEjectCommand.hpp"
#include "Platform/System/Volumes.hpp"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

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
    // The first read's buffer; it doubles while the table goes on, up to maximumTableBytes.
    static constexpr qsizetype initialReadBytes = 16 << 10;

    // The table from an open device in reads of a bounded, growing buffer: its first
    // maximumTableBytes, whole lines only.
    static QByteArray readTable(QIODevice& device);
    // Times the table was read since this object was made.
    quint64 tableReads() const { return m_tableReads.load(); }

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
    // A watched table is read again only after the kernel flagged a change: the mounts read at
    // a count of changes are kept until the count moves.
    mutable QMutex m_keptLock;
    mutable std::optional<QList<Mount>> m_keptMounts;
    mutable quint64 m_keptAtChange = 0;
    std::atomic<quint64> m_tableChanges{0};
    mutable std::atomic<quint64> m_tableReads{0};
    QStringList m_announcedPaths;
    QFile m_table;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quaymark::platform
