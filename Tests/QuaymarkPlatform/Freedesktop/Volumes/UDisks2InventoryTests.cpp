#include "Freedesktop/Volumes/UDisks2Inventory.hpp"

#include "QuaymarkPlatform/Freedesktop/Volumes/UDisks2ObjectText.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark::platform;
using quaymark::platform::testing::udisks2ObjectsFromText;

namespace {

// A USB stick (removable) with a data partition and an EFI partition; an internal system disk;
// an external hard disk that is not removable but not a system drive either.
const QByteArray udisksMachine = R"(
drives/Stick Drive Removable b true
drives/Internal Drive Removable b false
drives/Internal Drive Ejectable b false
drives/Backup Drive Removable b false
block_devices/sdb Block Device ay /dev/sdb
block_devices/sdb Block Drive o drives/Stick
block_devices/sdb1 Block Device ay /dev/sdb1
block_devices/sdb1 Block Drive o drives/Stick
block_devices/sdb1 Block IdLabel s My Stick
block_devices/sdb1 Block IdUUID s 1234-ABCD
block_devices/sdb1 Block Size t 8000
block_devices/sdb1 Partition Table o block_devices/sdb
block_devices/sdb1 Partition Type s 0x0c
block_devices/sdb1 Filesystem MountPoints aay /media/ann/My Stick
block_devices/sdb2 Block Device ay /dev/sdb2
block_devices/sdb2 Block Drive o drives/Stick
block_devices/sdb2 Block IdLabel s BOOT
block_devices/sdb2 Partition Table o block_devices/sdb
block_devices/sdb2 Partition Type s C12A7328-F81F-11D2-BA4B-00A0C93EC93B
block_devices/sdb2 Filesystem
block_devices/sda2 Block Device ay /dev/sda2
block_devices/sda2 Block Drive o drives/Internal
block_devices/sda2 Block HintSystem b true
block_devices/sda2 Block IdLabel s Home
block_devices/sda2 Filesystem MountPoints aay /home
block_devices/sdc1 Block Device ay /dev/sdc1
block_devices/sdc1 Block Drive o drives/Backup
block_devices/sdc1 Block HintSystem b false
block_devices/sdc1 Block IdLabel s Backup
block_devices/sdc1 Block Size t 5000
block_devices/sdc1 Partition UUID s part-uuid-1
block_devices/sdc1 Filesystem
)";

UDisks2FileFacts udisksFacts(QSet<QString> files = {}, std::optional<std::pair<qint64, qint64>> capacity = std::nullopt)
{
    UDisks2FileFacts result;
    result.exists = [files](const QString& path) { return files.contains(path); };
    result.fileSize = [files](const QString& path) -> std::optional<qint64> {
        return files.contains(path) ? std::optional<qint64>(4096) : std::nullopt;
    };
    result.capacity = [capacity](const QString&) { return capacity; };
    return result;
}

const UDisks2Volume* udisksVolumeNamed(const QList<UDisks2Volume>& volumes, const QString& name)
{
    for (const UDisks2Volume& volume : volumes)
        if (volume.volume.name == name)
            return &volume;
    return nullptr;
}

TEST(UDisks2Inventory, ListsExternalFileSystemsWithTheirIdentityDevicesAndCapacities)
{
    const QList<UDisks2Volume> volumes = UDisks2Inventory::volumes(udisks2ObjectsFromText(udisksMachine), udisksFacts({}, std::pair{qint64(900), qint64(300)}));
    QStringList names;
    for (const UDisks2Volume& volume : volumes)
        names << volume.volume.name;
    // The EFI partition and the internal system disk are left out.
    EXPECT_EQ(names, (QStringList{"My Stick", "Backup"}));

    const UDisks2Volume* stick = udisksVolumeNamed(volumes, "My Stick");
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->volume.path, "/media/ann/My Stick");
    EXPECT_EQ(stick->volume.identity, "1234-ABCD");
    EXPECT_EQ(stick->volume.deviceIdentifier, "sdb1");
    EXPECT_EQ(stick->volume.wholeDeviceIdentifier, "sdb");
    EXPECT_EQ(stick->volume.totalCapacity, 900); // the mounted file system's own
    EXPECT_EQ(stick->volume.availableCapacity, 300);
    EXPECT_EQ(stick->blockObject, "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(stick->driveObject, "/org/freedesktop/UDisks2/drives/Stick");
    EXPECT_TRUE(stick->loopObject.isEmpty());

    // Not mounted: listed to be mounted again, with the partition's size and no free space.
    const UDisks2Volume* backup = udisksVolumeNamed(volumes, "Backup");
    ASSERT_NE(backup, nullptr);
    EXPECT_FALSE(backup->isMounted());
    EXPECT_EQ(backup->volume.identity, "part-uuid-1");
    EXPECT_EQ(backup->volume.totalCapacity, 5000);
    EXPECT_EQ(backup->volume.availableCapacity, std::nullopt);
    EXPECT_EQ(backup->volume.wholeDeviceIdentifier, "sdc1");
}

// One data partition on a removable drive, changed by each case.
TEST(UDisks2Inventory, HidesSystemPartitionsAndNamesAndDrivesThatAreNotExternal)
{
    struct Case {
        const char* what;
        QByteArray extra;
        bool listed;
    };
    const QByteArray base = "drives/D Drive Removable b false\n"
                            "block_devices/sdd1 Block Device ay /dev/sdd1\n"
                            "block_devices/sdd1 Block Drive o drives/D\n"
                            "block_devices/sdd1 Filesystem\n";
    const Case cases[] = {
        {"labelled, external drive", "block_devices/sdd1 Block IdLabel s Data\nblock_devices/sdd1 Block HintSystem b false\n", true},
        {"removable drive", "block_devices/sdd1 Block IdLabel s Data\ndrives/D Drive Removable b true\n", true},
        {"ejectable drive", "block_devices/sdd1 Block IdLabel s Data\ndrives/D Drive Ejectable b true\n", true},
        {"system drive", "block_devices/sdd1 Block IdLabel s Data\nblock_devices/sdd1 Block HintSystem b true\n", false},
        {"system flag not reported", "block_devices/sdd1 Block IdLabel s Data\n", false},
        {"ignored by the system", "block_devices/sdd1 Block IdLabel s Data\nblock_devices/sdd1 Block HintSystem b false\n"
                                  "block_devices/sdd1 Block HintIgnore b true\n", false},
        {"EFI in upper case", "block_devices/sdd1 Block IdLabel s Data\nblock_devices/sdd1 Block HintSystem b false\n"
                              "block_devices/sdd1 Partition Type s 0XEF\n", false},
        {"Microsoft reserved", "block_devices/sdd1 Block IdLabel s Data\nblock_devices/sdd1 Block HintSystem b false\n"
                               "block_devices/sdd1 Partition Type s e3c9e316-0b5c-4db8-817d-f92df00215ae\n", false},
        {"Recovery with a trailing space", "block_devices/sdd1 Block IdLabel s Recovery \nblock_devices/sdd1 Block HintSystem b false\n", false},
        {"no label, not mounted", "block_devices/sdd1 Block HintSystem b false\n", false},
        {"no label, mounted", "block_devices/sdd1 Block HintSystem b false\nblock_devices/sdd1 Filesystem MountPoints aay /media/ann/NONAME\n", true},
        {"mounted on a hidden name", "block_devices/sdd1 Block HintSystem b false\nblock_devices/sdd1 Filesystem MountPoints aay /media/ann/EFI\n", false},
    };
    for (const Case& c : cases) {
        const QList<UDisks2Volume> volumes = UDisks2Inventory::volumes(udisks2ObjectsFromText(base + c.extra), udisksFacts());
        EXPECT_EQ(volumes.size(), c.listed ? 1 : 0) << c.what;
    }
}

TEST(UDisks2Inventory, DiskImagesAreKnownByTheirFileWhileItExists)
{
    const QByteArray images = R"(
block_devices/loop0 Block Device ay /dev/loop0
block_devices/loop0 Loop BackingFile ay /home/ann/Disks/a.img
block_devices/loop0p1 Block Device ay /dev/loop0p1
block_devices/loop0p1 Block IdLabel s Image A
block_devices/loop0p1 Partition Table o block_devices/loop0
block_devices/loop0p1 Filesystem MountPoints aay /media/ann/Image A
block_devices/loop1 Block Device ay /dev/loop1
block_devices/loop1 Block IdLabel s Image B
block_devices/loop1 Loop BackingFile ay /home/ann/Disks/./b.img
block_devices/loop1 Filesystem
block_devices/loop2 Block Device ay /dev/loop2
block_devices/loop2 Block IdLabel s Gone Unmounted
block_devices/loop2 Loop BackingFile ay /home/ann/Disks/gone.img
block_devices/loop2 Filesystem
block_devices/loop3 Block Device ay /dev/loop3
block_devices/loop3 Block IdLabel s Gone Mounted
block_devices/loop3 Block IdUUID s u-3
block_devices/loop3 Loop BackingFile ay /home/ann/Disks/gone2.img
block_devices/loop3 Filesystem MountPoints aay /media/ann/Gone Mounted
)";
    const QList<UDisks2Volume> volumes =
        UDisks2Inventory::volumes(udisks2ObjectsFromText(images), udisksFacts({"/home/ann/Disks/a.img", "/home/ann/Disks/b.img"}));
    QStringList names;
    for (const UDisks2Volume& volume : volumes)
        names << volume.volume.name;
    EXPECT_EQ(names, (QStringList{"Image A", "Image B", "Gone Mounted"}));

    const UDisks2Volume* a = udisksVolumeNamed(volumes, "Image A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->volume.identity, "dmg:/home/ann/Disks/a.img");
    EXPECT_EQ(a->volume.sourceImagePath, "/home/ann/Disks/a.img");
    EXPECT_EQ(a->volume.sourceImageFileSize, 4096);
    EXPECT_EQ(a->volume.deviceIdentifier, "loop0p1");
    EXPECT_EQ(a->volume.wholeDeviceIdentifier, "loop0");
    EXPECT_EQ(a->loopObject, "/org/freedesktop/UDisks2/block_devices/loop0");

    const UDisks2Volume* b = udisksVolumeNamed(volumes, "Image B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->volume.identity, "dmg:/home/ann/Disks/b.img"); // the standardized path
    EXPECT_FALSE(b->isMounted());
    EXPECT_EQ(b->volume.wholeDeviceIdentifier, "loop1");

    // Its file deleted: an ordinary volume while mounted, with no image facts.
    const UDisks2Volume* gone = udisksVolumeNamed(volumes, "Gone Mounted");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->volume.identity, "u-3");
    EXPECT_TRUE(gone->volume.sourceImagePath.isEmpty());
    EXPECT_EQ(gone->volume.sourceImageFileSize, std::nullopt);
}

TEST(UDisks2Inventory, DeviceNamesComeOnlyFromBelowDev)
{
    const struct {
        QByteArray device;
        QString name;
    } cases[] = {
        {QByteArray("/dev/sdb1\0", 10), "sdb1"},
        {"/dev/sdb1", "sdb1"},
        {"/dev/", ""},
        {"/dev/mapper/x", ""},
        {"/tmp/sdb1", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UDisks2Inventory::deviceName(c.device), c.name) << c.device.constData();
}

TEST(UDisks2Inventory, IllTypedValuesAreIgnored)
{
    // A label that is a number, mount points that are text, a size that is text.
    const QByteArray odd = "drives/D Drive Removable b true\n"
                           "block_devices/sde1 Block Device ay /dev/sde1\n"
                           "block_devices/sde1 Block Drive o drives/D\n"
                           "block_devices/sde1 Block IdLabel t 7\n"
                           "block_devices/sde1 Block HintName s Fallback\n"
                           "block_devices/sde1 Block Size s 100\n"
                           "block_devices/sde1 Filesystem MountPoints s /media/x\n";
    const QList<UDisks2Volume> volumes = UDisks2Inventory::volumes(udisks2ObjectsFromText(odd), udisksFacts());
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_EQ(volumes[0].volume.name, "Fallback");
    EXPECT_FALSE(volumes[0].isMounted());
    EXPECT_EQ(volumes[0].volume.totalCapacity, std::nullopt);
}

// The volume and object bounds hold at their value and leave out what is past them.
TEST(UDisks2Inventory, BoundsHoldAtTheirValueAndOnePast)
{
    // `volumes` listable file systems after `fillers` block objects without one; the drive object
    // sorts last.
    const auto machine = [](qsizetype fillers, qsizetype volumes) {
        QByteArray text = "drives/D Drive Removable b true\n";
        for (qsizetype i = 0; i < fillers; ++i)
            text += "block_devices/a" + QByteArray::number(i).rightJustified(5, '0') + " Block Device ay /dev/a\n";
        for (qsizetype i = 0; i < volumes; ++i) {
            const QByteArray object = "block_devices/v" + QByteArray::number(i).rightJustified(5, '0');
            text += object + " Block Device ay /dev/v\n" + object + " Block Drive o drives/D\n" + object
                + " Block IdLabel s V" + QByteArray::number(i) + "\n" + object + " Filesystem\n";
        }
        return udisks2ObjectsFromText(text);
    };
    const qsizetype most = UDisks2Inventory::maximumVolumes;
    const qsizetype objects = UDisks2Inventory::maximumObjects;
    struct Case {
        const char* name;
        UDisks2Objects objects;
        qsizetype listed;
    };
    const Case cases[] = {
        {"most volumes", machine(0, most), most},
        {"one volume too many", machine(0, most + 1), most},
        {"the volume is the last object read", machine(objects - 1, 1), 1},
        {"the volume is one object past", machine(objects, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UDisks2Inventory::volumes(c.objects, udisksFacts()).size(), c.listed) << c.name;
}

} // namespace
