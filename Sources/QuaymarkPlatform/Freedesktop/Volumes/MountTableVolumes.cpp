#include "Freedesktop/Volumes/MountTableVolumes.hpp"

#include <QHash>

#include <algorithm>

#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QStorageInfo>

namespace quaymark::platform {

namespace {

// The table writes space, tab, line feed and backslash as \040, \011, \012 and \134.
QString unescaped(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

bool isBelowOneOf(const QString& path, const QStringList& roots)
{
    for (const QString& root : roots) {
        if (path.size() > root.size() && path.startsWith(root))
            return true;
    }
    return false;
}

QStringList mountPoints(const QList<MountTableVolumes::Mount>& mounts)
{
    QStringList paths;
    for (const auto& mount : mounts)
        paths.append(mount.mountPoint);
    return paths;
}

} // namespace

MountTableVolumes::MountTableVolumes() : MountTableVolumes(Options{}) {}

MountTableVolumes::MountTableVolumes(Options options) : m_options(std::move(options))
{
    if (m_options.watchesTable) {
        m_table.setFileName(m_options.mountTable);
        if (m_table.open(QIODevice::ReadOnly)) {
            // The kernel marks the open table as changed (an exceptional condition) after every
            // mount or unmount.
            m_notifier = new QSocketNotifier(m_table.handle(), QSocketNotifier::Exception, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &MountTableVolumes::reload);
        }
    }
    m_announcedPaths = mountPoints(readUserMounts());
}

MountTableVolumes::~MountTableVolumes() = default;

QList<MountTableVolumes::Mount> MountTableVolumes::parse(const QByteArray& table)
{
    QList<Mount> mounts;
    for (const QByteArray& line : table.split('\n')) {
        if (mounts.size() == maximumMounts)
            break;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4)
            continue;
        Mount mount;
        mount.device = unescaped(fields[0]);
        mount.mountPoint = unescaped(fields[1]);
        mount.fileSystemType = unescaped(fields[2]);
        mount.options = unescaped(fields[3]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        mounts.append(std::move(mount));
    }
    return mounts;
}

bool MountTableVolumes::isNetworkFileSystem(const QString& fileSystemType)
{
    static const QSet<QString> types{
        QStringLiteral("nfs"),   QStringLiteral("nfs4"),       QStringLiteral("cifs"),  QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("davfs"), QStringLiteral("fuse.rclone"),
    };
    return types.contains(fileSystemType);
}

QList<MountTableVolumes::Mount> MountTableVolumes::userMounts(const QList<Mount>& mounts, const QStringList& userRoots)
{
    QList<Mount> shown;
    QHash<QString, qsizetype> placeOf; // mount point to its index in shown
    for (const Mount& mount : mounts) {
        if (mount.mountPoint == QLatin1String("/"))
            continue;
        const bool disk = mount.device.startsWith(QLatin1String("/dev/")) && isBelowOneOf(mount.mountPoint, userRoots);
        if (!disk && !isNetworkFileSystem(mount.fileSystemType))
            continue;
        const auto same = placeOf.constFind(mount.mountPoint);
        if (same != placeOf.constEnd()) {
            shown[*same] = mount;
        } else {
            placeOf.insert(mount.mountPoint, shown.size());
            shown.append(mount);
        }
    }
    return shown;
}

QByteArray MountTableVolumes::readTable(QIODevice& device)
{
    // The kernel's table has no size and comes a page or so a read.
    QByteArray bytes(initialReadBytes, Qt::Uninitialized);
    qsizetype used = 0;
    while (used <= maximumTableBytes) {
        if (used == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, maximumTableBytes + 1));
        const qint64 got = device.read(bytes.data() + used, bytes.size() - used);
        if (got <= 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    if (bytes.size() > maximumTableBytes) {
        bytes.truncate(maximumTableBytes);
        bytes.truncate(bytes.lastIndexOf('\n') + 1); // whole lines only
    }
    return bytes;
}

QList<MountTableVolumes::Mount> MountTableVolumes::readUserMounts() const
{
    const quint64 changes = m_tableChanges.load();
    if (m_notifier) {
        const QMutexLocker locker(&m_keptLock);
        if (m_keptMounts && m_keptAtChange == changes)
            return *m_keptMounts;
    }
    QFile table(m_options.mountTable);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    ++m_tableReads;
    QList<Mount> mounts = userMounts(parse(readTable(table)), m_options.userRoots);
    if (m_notifier) {
        // A change flagged during the read leaves the count moved: the next call reads again.
        const QMutexLocker locker(&m_keptLock);
        m_keptMounts = mounts;
        m_keptAtChange = changes;
    }
    return mounts;
}

std::optional<EjectCommand> MountTableVolumes::ejectCommand(const QString& path) const
{
    const QList<MountedVolume> volumes = mountedVolumes();
    if (std::none_of(volumes.cbegin(), volumes.cend(), [&](const MountedVolume& volume) { return volume.path == path; }))
        return std::nullopt;
    // The path is an argument after "--": it can never be read as an option.
    return EjectCommand{QStringLiteral("umount"), {QStringLiteral("--"), path}};
}

QList<MountedVolume> MountTableVolumes::mountedVolumes() const
{
    static const QStringList removableRoots{QStringLiteral("/media/"), QStringLiteral("/run/media/")};
    QList<MountedVolume> volumes;
    for (const Mount& mount : readUserMounts()) {
        MountedVolume volume;
        volume.path = mount.mountPoint;
        volume.deviceIdentifier = mount.device.startsWith(QLatin1String("/dev/")) ? mount.device.mid(5) : QString();
        volume.isRemovable = isBelowOneOf(mount.mountPoint, removableRoots);
        volume.isReadOnly = mount.options.contains(QLatin1String("ro"));
        volume.isNetwork = isNetworkFileSystem(mount.fileSystemType);
        // Only what the storage query says about this very mount: a mount point that is gone
        // resolves to the folder's parent file system.
        const QStorageInfo storage(mount.mountPoint);
        const bool isThisMount = storage.isValid() && storage.rootPath() == mount.mountPoint;
        volume.name = isThisMount ? storage.name() : QString();
        if (volume.name.isEmpty())
            volume.name = QFileInfo(mount.mountPoint).fileName();
        if (isThisMount && storage.isReady()) {
            volume.totalCapacity = storage.bytesTotal();
            volume.availableCapacity = storage.bytesAvailable();
        }
        volumes.append(std::move(volume));
    }
    return volumes;
}

void MountTableVolumes::reload()
{
    ++m_tableChanges;
    const QStringList paths = mountPoints(readUserMounts());
    const QStringList before = std::exchange(m_announcedPaths, paths);
    for (const QString& path : before) {
        if (!paths.contains(path))
            Q_EMIT didUnmount(path);
    }
    for (const QString& path : paths) {
        if (!before.contains(path))
            Q_EMIT didMount(path);
    }
}

} // namespace quaymark::platform
