#include "Platform/System/MergedVolumes.hpp"
#include "Freedesktop/Volumes/MountTableVolumes.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedVolumes.hpp"

#include "QuaymarkPlatform/SignalLog.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

using namespace quaymark::platform;

namespace {

using Mount = MountTableVolumes::Mount;

TEST(MountTable, ParsesFieldsOptionsAndEscapes)
{
    const auto mounts = MountTableVolumes::parse("/dev/sdb1 /media/ann/My\\040Disk vfat rw,nosuid,uid=1000 0 0\n"
                                                 "server:/export /net/back\\134up nfs4 ro,relatime 0 0\n"
                                                 "broken line\n"
                                                 "\n");
    ASSERT_EQ(mounts.size(), 2);
    EXPECT_EQ(mounts[0], (Mount{"/dev/sdb1", "/media/ann/My Disk", "vfat", {"rw", "nosuid", "uid=1000"}}));
    EXPECT_EQ(mounts[1], (Mount{"server:/export", "/net/back\\up", "nfs4", {"ro", "relatime"}}));
}

TEST(MountTable, ShowsDisksBelowTheUserRootsAndNetworkSharesAnywhere)
{
    const QStringList roots{"/media/", "/run/media/", "/mnt/"};
    struct Case {
        Mount mount;
        bool shown;
    };
    const Case cases[] = {
        {{"/dev/nvme0n1p2", "/", "ext4", {"rw"}}, false},              // the start-up volume
        {{"/dev/sdb1", "/media/ann/USB", "vfat", {"rw"}}, true},
        {{"/dev/sdc1", "/run/media/ann/Card", "exfat", {"rw"}}, true},
        {{"/dev/sdd1", "/mnt/backup", "ext4", {"rw"}}, true},
        {{"/dev/sdd2", "/mnt", "ext4", {"rw"}}, false},                  // the root folder itself
        {{"/dev/nvme0n1p1", "/boot/efi", "vfat", {"rw"}}, false},        // a system disk
        {{"tmpfs", "/media/ram", "tmpfs", {"rw"}}, false},               // no device
        {{"proc", "/proc", "proc", {"rw"}}, false},
        {{"nas:/home", "/home/ann/nas", "nfs", {"rw"}}, true},
        {{"//nas/music", "/srv/music", "cifs", {"rw"}}, true},
        {{"ann@host:", "/home/ann/host", "fuse.sshfs", {"rw"}}, true},
        {{"gvfsd-fuse", "/run/user/1000/gvfs", "fuse.gvfsd-fuse", {"rw"}}, false},
    };
    for (const Case& c : cases) {
        const auto shown = MountTableVolumes::userMounts({c.mount}, roots);
        EXPECT_EQ(shown.size(), c.shown ? 1 : 0) << qPrintable(c.mount.mountPoint);
    }
}

TEST(MountTable, AMountPointMountedOverKeepsItsPlaceWithTheNewerMount)
{
    const auto shown = MountTableVolumes::userMounts({{"/dev/sdb1", "/media/a", "vfat", {"rw"}},
                                                       {"/dev/sdc1", "/media/b", "vfat", {"rw"}},
                                                       {"/dev/sdd1", "/media/a", "ext4", {"ro"}}},
                                                      {"/media/"});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], (Mount{"/dev/sdd1", "/media/a", "ext4", {"ro"}}));
    EXPECT_EQ(shown[1].mountPoint, QString("/media/b"));
}

class MountTableFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        options.mountTable = folder.filePath("mounts");
        options.userRoots = {folder.filePath("media") + "/"};
        options.watchesTable = false;
    }
    void writeTable(const QStringList& lines)
    {
        QFile file(options.mountTable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n').toUtf8() + '\n');
    }
    QString disk(const QString& device, const QString& name, const QString& options = "rw") const
    {
        return QStringLiteral("/dev/%1 %2 vfat %3 0 0").arg(device, folder.filePath("media/" + name), options);
    }

    QTemporaryDir folder;
    MountTableVolumes::Options options;
};

TEST_F(MountTableFile, ListsTheShownVolumesWithWhatTheTableSays)
{
    writeTable({disk("sdb1", "USB", "ro,nosuid"), "nas:/export " + folder.filePath("share") + " nfs4 rw 0 0",
                "/dev/sda1 / ext4 rw 0 0"});
    const MountTableVolumes volumes(options);
    const auto listed = volumes.mountedVolumes();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].path, folder.filePath("media/USB"));
    EXPECT_EQ(listed[0].name, QString("USB")); // not a mount of its own here: the folder's name
    EXPECT_EQ(listed[0].deviceIdentifier, QString("sdb1"));
    EXPECT_TRUE(listed[0].isReadOnly);
    EXPECT_FALSE(listed[0].isNetwork);
    // The folder is no mount point of its own: the parent file system's capacity is not its.
    EXPECT_EQ(listed[0].totalCapacity, std::nullopt);
    EXPECT_EQ(listed[1].name, QString("share"));
    EXPECT_TRUE(listed[1].isNetwork);
    EXPECT_TRUE(listed[1].deviceIdentifier.isEmpty());
    EXPECT_FALSE(listed[1].isReadOnly);
}

TEST_F(MountTableFile, AReloadAnnouncesTheVolumesThatCameAndWent)
{
    writeTable({disk("sdb1", "A"), disk("sdc1", "B")});
    MountTableVolumes volumes(options);
    SignalLog<QString> mounted(&volumes, &Volumes::didMount);
    SignalLog<QString> unmounted(&volumes, &Volumes::didUnmount);

    volumes.reload(); // nothing changed
    EXPECT_EQ(mounted.count() + unmounted.count(), 0);

    writeTable({disk("sdc1", "B"), disk("sdd1", "C")});
    volumes.reload();
    ASSERT_EQ(unmounted.count(), 1);
    EXPECT_EQ(std::get<0>(unmounted.at(0)), folder.filePath("media/A"));
    ASSERT_EQ(mounted.count(), 1);
    EXPECT_EQ(std::get<0>(mounted.at(0)), folder.filePath("media/C"));
    EXPECT_FALSE(volumes.openDiskSession());
}

// At most the bound of mounts is parsed, and at most the bound of bytes read, in whole lines.
TEST_F(MountTableFile, BoundsHoldAtTheirValueAndOnePast)
{
    for (const qsizetype extra : {0, 1}) {
        const auto mounts = MountTableVolumes::parse(QByteArray("/dev/sdb1 /media/x vfat rw 0 0\n").repeated(MountTableVolumes::maximumMounts + extra));
        EXPECT_EQ(mounts.size(), MountTableVolumes::maximumMounts) << "extra " << extra;
    }
    for (const qsizetype extra : {0, 1}) {
        const QByteArray first = (disk("sdb1", "A") + '\n').toUtf8();
        // The last line ends at the bound plus extra.
        const QByteArray last = (disk("sdc1", "B") + QString(int(extra), QLatin1Char(' ')) + '\n').toUtf8();
        const qsizetype filler = MountTableVolumes::maximumTableBytes - first.size() - qsizetype(last.size() - extra) - 1;
        QFile file(options.mountTable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(first + QByteArray(filler, 'x') + '\n' + last), MountTableVolumes::maximumTableBytes + extra);
        file.close();
        QStringList paths;
        for (const MountedVolume& volume : MountTableVolumes(options).mountedVolumes())
            paths << volume.path;
        const QStringList expected = extra ? QStringList{folder.filePath("media/A")}
                                           : QStringList{folder.filePath("media/A"), folder.filePath("media/B")};
        EXPECT_EQ(paths, expected) << "extra " << extra;
    }
}

// A device that hands out its bytes at most a page a read, as the kernel's table does, and
// notes the largest read asked of it.
class PagedDevice : public QIODevice {
public:
    explicit PagedDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 largestAsk = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        largestAsk = std::max(largestAsk, maxSize);
        const qint64 n = std::min<qint64>({maxSize, 4096, m_bytes.size() - m_at});
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// The table is read whole in asks that grow with it, never the whole bound at once.
TEST(MountTable, ReadsTheTableInAsksThatGrowWithIt)
{
    const QByteArray line("/dev/sdb1 /media/x vfat rw 0 0\n");
    for (const qsizetype lines : {0, 1, 500, 40000}) {
        const QByteArray table = line.repeated(lines);
        PagedDevice device(table);
        EXPECT_EQ(MountTableVolumes::readTable(device), table) << lines << " lines";
        EXPECT_LE(device.largestAsk, std::max<qint64>(MountTableVolumes::initialReadBytes, 2 * table.size()))
            << lines << " lines";
    }
}

// A watched table is read again only after the kernel flagged a change; a plain one every time.
TEST_F(MountTableFile, AWatchedTableIsReadAgainOnlyAfterAChange)
{
    writeTable({disk("sdb1", "A")});
    options.watchesTable = true;
    MountTableVolumes volumes(options);
    SignalLog<QString> mounted(&volumes, &Volumes::didMount);
    const quint64 readsAtStart = volumes.tableReads();
    writeTable({disk("sdb1", "A"), disk("sdc1", "B")});
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(volumes.mountedVolumes().size(), 1) << "call " << call;
    EXPECT_EQ(volumes.tableReads(), readsAtStart);

    volumes.reload(); // what the kernel's flag calls
    EXPECT_EQ(mounted.count(), 1);
    EXPECT_EQ(volumes.mountedVolumes().size(), 2);
    EXPECT_EQ(volumes.tableReads(), readsAtStart + 1);

    options.watchesTable = false;
    const MountTableVolumes plain(options);
    const quint64 plainAtStart = plain.tableReads();
    writeTable({disk("sdb1", "A")});
    EXPECT_EQ(plain.mountedVolumes().size(), 1);
    EXPECT_EQ(plain.tableReads(), plainAtStart + 1);
}

// The kernel's own table, watched: asking again reads nothing while nothing is mounted.
TEST(MountTable, TheKernelsTableIsNotReadAgainWhileNothingChanges)
{
    MountTableVolumes::Options options;
    ASSERT_TRUE(QFile::exists(options.mountTable));
    const MountTableVolumes volumes(options);
    const quint64 readsAtStart = volumes.tableReads();
    ASSERT_GE(readsAtStart, 1u);
    for (int call = 0; call < 5; ++call)
        volumes.mountedVolumes();
    EXPECT_EQ(volumes.tableReads(), readsAtStart);
}

TEST_F(MountTableFile, AnUnreadableTableListsNothing)
{
    const MountTableVolumes volumes(options); // the file does not exist
    EXPECT_TRUE(volumes.mountedVolumes().isEmpty());
}

// --- Merged volume sources ---------------------------------------------------------------------

std::shared_ptr<SimulatedDesktop> desktopWith(const QList<MountedVolume>& volumes)
{
    SimulatedDesktopState state;
    state.volumes = volumes;
    return std::make_shared<SimulatedDesktop>(std::move(state));
}

MountedVolume volume(const QString& name, const QString& path, const QString& device = {})
{
    MountedVolume v;
    v.name = name;
    v.path = path;
    v.deviceIdentifier = device;
    return v;
}

TEST(MergedVolumes, ListsEverySourceInOrderAndAPathOnce)
{
    auto first = desktopWith({volume("Backup", "/Volumes/Backup"), volume("Photos", "/Volumes/Photos")});
    auto second = desktopWith({volume("Backup copy", "/Volumes/Backup"), volume("USB", "/media/ann/USB")});
    MergedVolumes merged({first->platform().volumes, nullptr, second->platform().volumes});
    QStringList names;
    for (const auto& v : merged.mountedVolumes())
        names << v.name;
    EXPECT_EQ(names, (QStringList{"Backup", "Photos", "USB"}));
}

TEST(MergedVolumes, RelaysMountsAndTheDiskEventsOfEverySession)
{
    auto first = desktopWith({});
    auto second = desktopWith({});
    MergedVolumes merged({first->platform().volumes, second->platform().volumes});
    SignalLog<QString> mounted(&merged, &Volumes::didMount);
    SignalLog<QString> unmounted(&merged, &Volumes::didUnmount);
    const auto session = merged.openDiskSession();
    ASSERT_TRUE(session);
    SignalLog<QString> appeared(session.get(), &DiskSession::diskAppeared);
    SignalLog<QString> disappeared(session.get(), &DiskSession::diskDisappeared);

    ASSERT_TRUE(first->mountVolume(volume("A", "/Volumes/A", "disk4s1")));
    ASSERT_TRUE(second->mountVolume(volume("B", "/Volumes/B", "disk5s1")));
    ASSERT_TRUE(second->unmountVolume("/Volumes/B"));
    ASSERT_EQ(mounted.count(), 2);
    EXPECT_EQ(std::get<0>(mounted.at(1)), QString("/Volumes/B"));
    EXPECT_EQ(unmounted.count(), 1);
    ASSERT_EQ(appeared.count(), 2);
    EXPECT_EQ(std::get<0>(appeared.at(0)), QString("disk4s1"));
    EXPECT_EQ(std::get<0>(appeared.at(1)), QString("disk5s1"));
    EXPECT_EQ(disappeared.count(), 1);
    // The sources' sessions stay open as long as the merged one.
    EXPECT_EQ(first->volumes().openSessionCount(), 1);
}

TEST(MergedVolumes, NoSessionWhenNoSourceOpensOne)
{
    auto desktop = desktopWith({});
    desktop->volumes().setDiskSessionsAvailable(false);
    MountTableVolumes::Options options;
    options.mountTable = QStringLiteral("/nonexistent/mounts");
    options.watchesTable = false;
    MergedVolumes merged({desktop->platform().volumes, std::make_shared<MountTableVolumes>(options)});
    EXPECT_FALSE(merged.openDiskSession());
}

} // namespace

TEST_F(MountTableFile, EjectIsAnUmountOfAListedMountPointAndMergedVolumesAskItsSource)
{
    const QString usb = folder.filePath("media/-fUSB");
    writeTable({"/dev/sdb1 " + usb + " vfat rw 0 0", "/dev/sda1 / ext4 rw 0 0"});
    auto table = std::make_shared<MountTableVolumes>(options);
    // The path follows "--": a name that looks like an option stays a path.
    const std::optional<EjectCommand> command = table->ejectCommand(usb);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->program, QStringLiteral("umount"));
    EXPECT_EQ(command->arguments, (QStringList{QStringLiteral("--"), usb}));
    EXPECT_FALSE(table->ejectCommand(QStringLiteral("/")).has_value()) << "the start-up volume is not listed";

    // Merged: the table's volumes by their command; a simulated one has none (it ejects in-process).
    auto simulated = desktopWith({volume("Photos", "/Volumes/Photos")});
    MergedVolumes merged({simulated->platform().volumes, table});
    EXPECT_EQ(merged.ejectCommand(usb).value_or(EjectCommand{}).arguments, command->arguments);
    EXPECT_FALSE(merged.ejectCommand(QStringLiteral("/Volumes/Photos")).has_value());
}
