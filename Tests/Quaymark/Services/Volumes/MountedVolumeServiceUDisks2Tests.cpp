// Eject and Delete of a disk image through the real UDisks2 volumes, answered by a stand-in
// UDisks2 on a private bus, into a Trash in a temporary folder.
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Freedesktop/Volumes/UDisks2Volumes.hpp"
#include "Services/Volumes/MountedVolumeService.hpp"

#include "QuaymarkPlatform/Freedesktop/Volumes/FakeUDisks2.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <unistd.h>

using namespace quaymark;
using platform::testing::FakeUDisks2;
using platform::testing::fakeUDisks2Root;
using platform::testing::PrivateBus;
using platform::testing::udisks2ObjectsFromText;

namespace {

class DiskImageDeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeUDisks2::registerTypes();
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(folder.isValid());
        fake.mountRoot = folder.filePath("mounts");
        server = bus.connect(QStringLiteral("udisks2-image-server"));
        client = bus.connect(QStringLiteral("udisks2-image-client"));
        ASSERT_TRUE(server.registerVirtualObject(fakeUDisks2Root, &fake, QDBusConnection::SubPath));
        ASSERT_TRUE(server.registerService(platform::UDisks2Volumes::service));
        platform::FreedesktopTrash::Locations locations;
        locations.homeTrash = folder.filePath("home/Trash");
        locations.uid = ::getuid();
        volumes = std::make_shared<platform::UDisks2Volumes>(client);
        service.emplace(volumes, std::make_shared<platform::FreedesktopTrash>(locations));
        offerImage();
    }

    // A mounted disk image on loop0, its file in a folder of its own.
    void offerImage()
    {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("images")));
        imagePath = QFileInfo(folder.filePath("images")).canonicalFilePath() + "/disk.img";
        writeFile(imagePath, QByteArray(4096, 'i'));
        mountPoint = folder.filePath("mounts/Disk");
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        fake.objects = udisks2ObjectsFromText(QStringLiteral("block_devices/loop0 Block Device ay /dev/loop0\n"
                                                             "block_devices/loop0 Block IdLabel s Disk\n"
                                                             "block_devices/loop0 Loop BackingFile ay %1\n"
                                                             "block_devices/loop0 Filesystem MountPoints aay %2\n")
                                                  .arg(imagePath, mountPoint)
                                                  .toUtf8());
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs the call on a thread of its own while this thread serves the stand-in.
    template <typename F>
    static auto offMainThread(F call)
    {
        auto result = std::async(std::launch::async, std::move(call));
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 90000));
        return result.get();
    }

    MountedVolumeInfo listedImage()
    {
        const QList<MountedVolumeInfo> listed = offMainThread([this] { return service->snapshot(true); });
        for (const MountedVolumeInfo& v : listed)
            if (v.isDiskImage())
                return v;
        ADD_FAILURE() << "the image is not listed";
        return {};
    }

    QString trashed() const { return folder.filePath("home/Trash/files/disk.img"); }

    FakeUDisks2 fake; // gone after the connection that serves it
    PrivateBus bus;
    QTemporaryDir folder;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    QString imagePath;
    QString mountPoint;
    std::shared_ptr<platform::UDisks2Volumes> volumes;
    std::optional<MountedVolumeService> service;
};

TEST_F(DiskImageDeletionTest, UnmountsDeletesTheLoopThenTrashesTheBackingFile)
{
    const MountedVolumeInfo image = listedImage();
    ASSERT_EQ(image.sourceImageURL, QUrl::fromLocalFile(imagePath));
    fake.calls.clear();
    EXPECT_TRUE(offMainThread([&] { return service->deleteDiskImage(image); }));
    const QStringList actions = fake.calls.filter(QRegularExpression("^(Unmount|Delete) "));
    EXPECT_EQ(actions, (QStringList{"Unmount " + fakeUDisks2Root + "/block_devices/loop0",
                                    "Delete " + fakeUDisks2Root + "/block_devices/loop0"}));
    EXPECT_FALSE(QFileInfo::exists(imagePath));
    EXPECT_EQ(QFileInfo(trashed()).size(), 4096);
    QFile info(folder.filePath("home/Trash/info/disk.img.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(imagePath, "/")));
}

TEST_F(DiskImageDeletionTest, AnImageNotLeftByItsDeviceStaysWhereItIs)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString lastCall; // the last action the stand-in saw
    };
    QProcess holder;
    const Case cases[] = {
        {"busy",
         [&] {
             fake.busyBlocks = {fakeUDisks2Root + "/block_devices/loop0"};
             holder.setWorkingDirectory(mountPoint);
             holder.start("sleep", {"300"});
             ASSERT_TRUE(holder.waitForStarted(10000));
         },
         "Unmount"},
        {"loop not deleted", [&] { fake.failingMethods = {"Delete"}; }, "Delete"},
        // Another file put at the image's path while it was detached is not the image.
        {"replaced while detaching",
         [&] {
             fake.beforeAnswer = [&](const QString& method) {
                 if (method != QLatin1String("Delete"))
                     return;
                 writeFile(imagePath + ".new", "other");
                 ASSERT_EQ(::rename(QFile::encodeName(imagePath + ".new").constData(), QFile::encodeName(imagePath).constData()), 0);
             };
         },
         "Delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerImage();
        const MountedVolumeInfo image = listedImage();
        c.arrange();
        fake.calls.clear();
        EXPECT_FALSE(offMainThread([&] { return service->deleteDiskImage(image); }));
        if (holder.state() != QProcess::NotRunning) {
            const auto outcome = offMainThread([&] { return service->eject(image); });
            EXPECT_EQ(outcome.blockingApplicationName, QStringLiteral("sleep")) << "the busy error names the blocker";
            holder.kill();
            holder.waitForFinished(10000);
        }
        const QStringList actions = fake.calls.filter(QRegularExpression("^(Unmount|Delete) "));
        ASSERT_FALSE(actions.isEmpty());
        EXPECT_TRUE(actions.last().startsWith(c.lastCall)) << actions.join(", ").toStdString();
        EXPECT_TRUE(QFileInfo(imagePath).isFile());
        EXPECT_FALSE(QFileInfo::exists(trashed()));
        fake.busyBlocks.clear();
        fake.failingMethods.clear();
        fake.beforeAnswer = nullptr;
    }
}

TEST_F(DiskImageDeletionTest, NothingIsAskedOfTheBusForALinkOrAVolumeWithoutImage)
{
    const QString link = folder.filePath("images/link.img");
    ASSERT_TRUE(QFile::link(imagePath, link));
    MountedVolumeInfo throughLink = listedImage();
    throughLink.sourceImageURL = QUrl::fromLocalFile(link);
    MountedVolumeInfo plain = throughLink;
    plain.sourceImageURL.reset();
    for (const MountedVolumeInfo& v : {throughLink, plain}) {
        fake.calls.clear();
        EXPECT_FALSE(offMainThread([&] { return service->deleteDiskImage(v); }));
        EXPECT_TRUE(fake.calls.filter(QRegularExpression("^(Unmount|Delete) ")).isEmpty());
    }
    EXPECT_TRUE(QFileInfo(imagePath).isFile());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(DiskImageDeletionTest, AnImageAlreadyDetachedGoesToTheTrashWithoutACall)
{
    MountedVolumeInfo detached;
    detached.id = "dmg:" + imagePath;
    detached.name = "Disk";
    detached.sourceImageURL = QUrl::fromLocalFile(imagePath);
    fake.calls.clear();
    EXPECT_TRUE(offMainThread([&] { return service->deleteDiskImage(detached); }));
    EXPECT_TRUE(fake.calls.filter(QRegularExpression("^(Unmount|Delete) ")).isEmpty());
    EXPECT_TRUE(QFileInfo(trashed()).isFile());
}

} // namespace
