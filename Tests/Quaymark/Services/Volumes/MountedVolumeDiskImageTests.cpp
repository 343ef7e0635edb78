#include "Services/Volumes/MountedVolumeService.hpp"

#include "Platform/System/Volumes.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

// A volume list that records what the service asks of it.
class RecordingImageVolumes final : public platform::Volumes {
public:
    QList<platform::MountedVolume> mounted;
    QList<platform::MountedVolume> unmounted;
    QStringList calls;
    bool mountSucceeds = false;

    QList<platform::MountedVolume> mountedVolumes() const override { return mounted; }
    QList<platform::MountedVolume> unmountedVolumes() const override { return unmounted; }
    std::shared_ptr<platform::DiskSession> openDiskSession() override { return nullptr; }
    platform::EjectOutcome eject(const QString& path) override
    {
        calls << "eject " + path;
        return {true, {}};
    }
    bool mount(const QString& device) override
    {
        calls << "mount " + device;
        return mountSucceeds;
    }
    bool attachDiskImage(const QString& path) override
    {
        calls << "attach " + path;
        return true;
    }
    platform::EjectOutcome detachDiskImage(const QString& disk) override
    {
        calls << "detach " + disk;
        return {false, "sleep"};
    }
};

TEST(MountedVolumeDiskImages, TheListCarriesTheImageIdentityAndFile)
{
    auto volumes = std::make_shared<RecordingImageVolumes>();
    platform::MountedVolume image;
    image.name = "Image";
    image.path = "/media/ann/Image";
    image.identity = "dmg:/home/ann/a.img";
    image.deviceIdentifier = "loop0p1";
    image.wholeDeviceIdentifier = "loop0";
    image.sourceImagePath = "/home/ann/a.img";
    image.sourceImageFileSize = 4096;
    image.availableCapacity = 10;
    platform::MountedVolume spare = image;
    spare.name = "Spare";
    spare.identity = "UUID-1";
    spare.sourceImagePath.clear();
    volumes->mounted = {image};
    volumes->unmounted = {spare};

    const QList<MountedVolumeInfo> listed = MountedVolumeService(volumes).snapshot(false);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, "dmg:/home/ann/a.img");
    EXPECT_EQ(listed[0].sourceImageURL, QUrl::fromLocalFile("/home/ann/a.img"));
    EXPECT_EQ(listed[0].sourceImageFileSize, 4096);
    EXPECT_EQ(listed[0].wholeDiskIdentifier, QString("loop0"));
    EXPECT_TRUE(listed[0].isMounted());
    EXPECT_EQ(listed[1].id, "UUID-1"); // the same id mounted or not
    EXPECT_FALSE(listed[1].isMounted());
    EXPECT_EQ(listed[1].availableCapacity, std::nullopt);
}

TEST(MountedVolumeDiskImages, EjectDetachesTheWholeDiskAndMountFallsBackToAttachingTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("a.img");
    QFile image(file);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.close();

    struct Case {
        const char* what;
        std::optional<QString> device;
        std::optional<QString> whole;
        QString imagePath;
        bool mountSucceeds;
        QStringList mountCalls;
        QStringList ejectCalls;
        bool didEject;
    };
    const Case cases[] = {
        {"slice and whole disk", "loop0p1", "loop0", file, false, {"mount loop0p1", "attach " + file}, {"detach loop0"}, false},
        {"device mounts", "loop0p1", "loop0", file, true, {"mount loop0p1"}, {"detach loop0"}, false},
        {"device only", "loop3", std::nullopt, file, false, {"mount loop3", "attach " + file}, {"detach loop3"}, false},
        {"not attached", std::nullopt, std::nullopt, file, false, {"attach " + file}, {}, true},
        {"file gone", "loop0p1", "loop0", folder.filePath("gone.img"), false, {"mount loop0p1"}, {"detach loop0"}, false},
    };
    for (const Case& c : cases) {
        auto volumes = std::make_shared<RecordingImageVolumes>();
        volumes->mountSucceeds = c.mountSucceeds;
        MountedVolumeInfo info;
        info.id = "dmg:" + c.imagePath;
        info.name = "Image";
        info.deviceIdentifier = c.device;
        info.wholeDiskIdentifier = c.whole;
        info.sourceImageURL = QUrl::fromLocalFile(c.imagePath);
        const MountedVolumeService service(volumes);
        service.mount(info);
        EXPECT_EQ(volumes->calls, c.mountCalls) << c.what;
        volumes->calls.clear();
        info.mountURL = QUrl::fromLocalFile("/media/ann/Image");
        const MountedVolumeService::EjectResult result = service.eject(info);
        EXPECT_EQ(volumes->calls, c.ejectCalls) << c.what;
        EXPECT_EQ(result.didEject, c.didEject) << c.what;
        // The busy detach names its blocker.
        EXPECT_EQ(result.blockingApplicationName, c.didEject ? std::nullopt : std::optional<QString>("sleep")) << c.what;
    }
}

} // namespace
