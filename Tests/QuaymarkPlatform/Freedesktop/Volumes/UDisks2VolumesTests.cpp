#include "Freedesktop/Volumes/MountTableVolumes.hpp"
#include "Freedesktop/Volumes/UDisks2Volumes.hpp"

#include "QuaymarkPlatform/Freedesktop/Volumes/FakeUDisks2.hpp"
#include "QuaymarkPlatform/Freedesktop/Volumes/UDisks2ObjectText.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <unistd.h>

using namespace quaymark::platform;
using quaymark::platform::testing::PrivateBus;
using quaymark::platform::testing::FakeUDisks2;
using quaymark::platform::testing::fakeUDisks2Root;
using quaymark::platform::testing::udisks2ObjectsFromText;

namespace {

class UDisks2VolumesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeUDisks2::registerTypes();
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(mounts.isValid());
        fake.mountRoot = mounts.path();
        server = bus.connect(QStringLiteral("udisks2-test-server"));
        client = bus.connect(QStringLiteral("udisks2-test-client"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(server.registerVirtualObject(fakeUDisks2Root, &fake, QDBusConnection::SubPath));
        ASSERT_TRUE(server.registerService(UDisks2Volumes::service));
    }

    // Runs the call on a thread of its own while this thread serves the fake; it must end within
    // the wait (generous: every call has a time-out of its own).
    template <typename F>
    static auto offMainThread(F call, int waitMilliseconds = 90000)
    {
        auto result = std::async(std::launch::async, std::move(call));
        const bool done = QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                          waitMilliseconds);
        EXPECT_TRUE(done);
        return result.get();
    }

    // A stick's partition mounted in a folder of its own.
    QString offerMountedStick()
    {
        const QString point = mounts.filePath("Stick");
        QDir().mkpath(point);
        fake.objects = udisks2ObjectsFromText(QStringLiteral("drives/S Drive Removable b true\n"
                                                             "block_devices/sdb1 Block Device ay /dev/sdb1\n"
                                                             "block_devices/sdb1 Block Drive o drives/S\n"
                                                             "block_devices/sdb1 Block IdLabel s Stick\n"
                                                             "block_devices/sdb1 Block IdUUID s AB-12\n"
                                                             "block_devices/sdb1 Filesystem MountPoints aay %1\n")
                                                  .arg(point)
                                                  .toUtf8());
        return point;
    }

    UDisks2Volumes::Options quick() const
    {
        UDisks2Volumes::Options options;
        options.queryTimeout = std::chrono::milliseconds(500);
        options.actionTimeout = std::chrono::milliseconds(800);
        return options;
    }

    FakeUDisks2 fake; // gone after the connection that serves it
    PrivateBus bus;
    QTemporaryDir mounts;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST_F(UDisks2VolumesTest, ListsTheBusObjectsMountedAndNot)
{
    const QString point = offerMountedStick();
    fake.objects.insert(udisks2ObjectsFromText("block_devices/sdb2 Block Device ay /dev/sdb2\n"
                                               "block_devices/sdb2 Block Drive o drives/S\n"
                                               "block_devices/sdb2 Block IdLabel s Spare\n"
                                               "block_devices/sdb2 Block Size t 777\n"
                                               "block_devices/sdb2 Filesystem\n"));
    UDisks2Volumes volumes(client);
    const QList<MountedVolume> mounted = offMainThread([&] { return volumes.mountedVolumes(); });
    ASSERT_EQ(mounted.size(), 1);
    EXPECT_EQ(mounted[0].name, "Stick");
    EXPECT_EQ(mounted[0].path, point);
    EXPECT_EQ(mounted[0].deviceIdentifier, "sdb1");
    EXPECT_EQ(mounted[0].identity, "AB-12");
    EXPECT_TRUE(mounted[0].totalCapacity.has_value()); // the folder's file system, read by statvfs
    const QList<MountedVolume> unmounted = offMainThread([&] { return volumes.unmountedVolumes(); });
    ASSERT_EQ(unmounted.size(), 1);
    EXPECT_EQ(unmounted[0].name, "Spare");
    EXPECT_EQ(unmounted[0].totalCapacity, 777);
}

TEST_F(UDisks2VolumesTest, TheMainThreadIsAnsweredFromTheLastListAndNeverCallsTheBus)
{
    offerMountedStick();
    UDisks2Volumes volumes(client);
    EXPECT_TRUE(volumes.mountedVolumes().isEmpty()); // nothing read yet
    ASSERT_EQ(offMainThread([&] { return volumes.mountedVolumes(); }).size(), 1);
    fake.calls.clear();
    EXPECT_EQ(volumes.mountedVolumes().size(), 1);
    EXPECT_FALSE(volumes.eject(fake.mountRoot + "/Stick").didEject);
    EXPECT_FALSE(volumes.mount("sdb1"));
    QTest::qWait(50);
    EXPECT_TRUE(fake.calls.isEmpty()) << fake.calls.join(", ").toStdString();
}

TEST_F(UDisks2VolumesTest, MountsAnUnmountedPartitionAndEjectingItsLastFileSystemReleasesTheDrive)
{
    const QString point = offerMountedStick();
    UDisks2Volumes volumes(client);
    const EjectOutcome ejected = offMainThread([&] { return volumes.eject(point); });
    EXPECT_TRUE(ejected.didEject);
    EXPECT_EQ(fake.calls.filter(QRegularExpression("^(Unmount|Eject|PowerOff) ")),
              (QStringList{"Unmount /org/freedesktop/UDisks2/block_devices/sdb1", "Eject /org/freedesktop/UDisks2/drives/S",
                           "PowerOff /org/freedesktop/UDisks2/drives/S"}))
        << "the stick's only file system went, so the stick goes too";
    ASSERT_EQ(offMainThread([&] { return volumes.unmountedVolumes(); }).size(), 1);

    EXPECT_TRUE(offMainThread([&] { return volumes.mount("sdb1"); }));
    EXPECT_TRUE(fake.calls.contains("Mount /org/freedesktop/UDisks2/block_devices/sdb1"));
    const QList<MountedVolume> mounted = offMainThread([&] { return volumes.mountedVolumes(); });
    ASSERT_EQ(mounted.size(), 1);
    EXPECT_EQ(mounted[0].path, point);
    // A device it does not list is not mounted.
    EXPECT_FALSE(offMainThread([&] { return volumes.mount("sdz9"); }));
}

TEST_F(UDisks2VolumesTest, EjectingOneOfADrivesMountedFileSystemsKeepsTheDriveUntilTheLastGoes)
{
    const QString first = offerMountedStick();
    const QString second = mounts.filePath("Second");
    QDir().mkpath(second);
    fake.objects.insert(udisks2ObjectsFromText(QStringLiteral("block_devices/sdb2 Block Device ay /dev/sdb2\n"
                                                              "block_devices/sdb2 Block Drive o drives/S\n"
                                                              "block_devices/sdb2 Block IdLabel s Second\n"
                                                              "block_devices/sdb2 Filesystem MountPoints aay %1\n")
                                                   .arg(second)
                                                   .toUtf8()));
    UDisks2Volumes volumes(client);
    EXPECT_TRUE(offMainThread([&] { return volumes.eject(first); }).didEject);
    EXPECT_TRUE(fake.calls.filter(QRegularExpression("^(Eject|PowerOff) ")).isEmpty()) << "the second is still mounted";
    EXPECT_TRUE(offMainThread([&] { return volumes.eject(second); }).didEject);
    EXPECT_EQ(fake.calls.filter(QRegularExpression("^(Eject|PowerOff) ")),
              (QStringList{"Eject /org/freedesktop/UDisks2/drives/S", "PowerOff /org/freedesktop/UDisks2/drives/S"}));
}

TEST_F(UDisks2VolumesTest, ABusyUnmountNamesTheProcessWorkingInsideTheVolume)
{
    const QString point = offerMountedStick();
    fake.busyBlocks.insert("/org/freedesktop/UDisks2/block_devices/sdb1");
    QDir().mkpath(point + "/Photos");
    QProcess holder;
    holder.setWorkingDirectory(point + "/Photos");
    holder.start("sleep", {"300"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    UDisks2Volumes volumes(client);
    const EjectOutcome outcome = offMainThread([&] { return volumes.eject(point); });
    holder.kill();
    holder.waitForFinished(10000);
    EXPECT_FALSE(outcome.didEject);
    EXPECT_EQ(outcome.blockingApplicationName, "sleep");
}

TEST_F(UDisks2VolumesTest, GivesUpOnAServiceThatDoesNotAnswer)
{
    const QString point = offerMountedStick();
    struct Case {
        const char* hanging;
    };
    for (const Case c : {Case{"GetManagedObjects"}, Case{"Unmount"}}) {
        fake.hangingMethods = {c.hanging};
        fake.calls.clear();
        UDisks2Volumes volumes(client, quick());
        // Its own time-out (under a second), well before the bus's default of 25 s.
        const EjectOutcome outcome = offMainThread([&] { return volumes.eject(point); }, 15000);
        EXPECT_FALSE(outcome.didEject) << c.hanging;
        EXPECT_TRUE(outcome.blockingApplicationName.isEmpty()) << c.hanging;
        EXPECT_TRUE(fake.calls.filter(c.hanging).size() == 1) << c.hanging;
    }
    fake.hangingMethods = {"GetManagedObjects"};
    UDisks2Volumes volumes(client, quick());
    EXPECT_TRUE(offMainThread([&] { return volumes.mountedVolumes(); }).isEmpty());
}

TEST_F(UDisks2VolumesTest, AttachesADiskImageAsALoopDeviceAndDetachesIt)
{
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString image = images.filePath("disk.img");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\0'));
    file.close();
    UDisks2Volumes volumes(client);

    ASSERT_TRUE(offMainThread([&] { return volumes.attachDiskImage(image); }));
    EXPECT_EQ(fake.attachedFile, QFileInfo(image).canonicalFilePath()); // the file itself went over the bus
    EXPECT_TRUE(fake.calls.contains("Mount /org/freedesktop/UDisks2/block_devices/loop0"));
    const QList<MountedVolume> mounted = offMainThread([&] { return volumes.mountedVolumes(); });
    ASSERT_EQ(mounted.size(), 1);
    EXPECT_EQ(mounted[0].identity, "dmg:" + QFileInfo(image).canonicalFilePath());
    EXPECT_EQ(mounted[0].sourceImageFileSize, 4096);
    EXPECT_EQ(mounted[0].wholeDeviceIdentifier, "loop0");

    // Ejecting its volume detaches the device: unmount first, then the loop goes.
    const EjectOutcome ejected = offMainThread([&] { return volumes.eject(mounted[0].path); });
    EXPECT_TRUE(ejected.didEject);
    const qsizetype unmountAt = fake.calls.indexOf("Unmount /org/freedesktop/UDisks2/block_devices/loop0");
    const qsizetype deleteAt = fake.calls.indexOf("Delete /org/freedesktop/UDisks2/block_devices/loop0");
    EXPECT_GE(unmountAt, 0);
    EXPECT_GT(deleteAt, unmountAt);
    EXPECT_TRUE(offMainThread([&] { return volumes.mountedVolumes(); }).isEmpty());

    // Neither a folder nor a missing file is attached.
    fake.calls.clear();
    EXPECT_FALSE(offMainThread([&] { return volumes.attachDiskImage(images.path()); }));
    EXPECT_FALSE(offMainThread([&] { return volumes.attachDiskImage(images.filePath("none.img")); }));
    EXPECT_TRUE(fake.calls.filter("LoopSetup").isEmpty());
}

TEST_F(UDisks2VolumesTest, TheProgramsVolumesPutUDisks2BeforeTheMountTable)
{
    const QString point = offerMountedStick();
    QTemporaryDir tables;
    ASSERT_TRUE(tables.isValid());
    QFile table(tables.filePath("mounts"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(QStringLiteral("/dev/sdb1 %1 vfat rw 0 0\nserver:/share /net/share nfs4 rw 0 0\n").arg(point).toUtf8());
    table.close();
    MountTableVolumes::Options options;
    options.mountTable = table.fileName();
    options.userRoots = {mounts.path() + "/"};
    options.watchesTable = false;

    const auto withBus = UDisks2Volumes::withMountTable(nullptr, client, std::make_shared<MountTableVolumes>(options));
    const QList<MountedVolume> listed = offMainThread([&] { return withBus->mountedVolumes(); });
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].identity, "AB-12"); // UDisks2's, not the table's line for the same path
    EXPECT_EQ(listed[1].path, "/net/share");

    // A bus without UDisks2: the table lists everything.
    ASSERT_TRUE(server.unregisterService(UDisks2Volumes::service));
    const auto withoutService = UDisks2Volumes::withMountTable(nullptr, client, std::make_shared<MountTableVolumes>(options));
    const QList<MountedVolume> tableOnly = offMainThread([&] { return withoutService->mountedVolumes(); });
    ASSERT_EQ(tableOnly.size(), 2);
    EXPECT_EQ(tableOnly[0].path, point);
    EXPECT_TRUE(tableOnly[0].identity.isEmpty());
}

} // namespace
