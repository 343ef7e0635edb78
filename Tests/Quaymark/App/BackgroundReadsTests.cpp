#include "App/BackgroundReads.hpp"

#include "Services/Trash/TrashDirectoryMonitor.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedNetworkConfigurationTool.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

using namespace quaymark;

namespace {

class BackgroundReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SimulatedDesktopState state;
        state.permissions.fullDiskAccess = platform::PermissionStatus::Denied;
        platform::MountedVolume disk;
        disk.name = "Disk";
        disk.path = folder.filePath("Disk");
        state.volumes = {disk};
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
        const platform::Platform served = desktop->platform();
        reads = std::make_unique<BackgroundReads>(BackgroundReads::Sources{
            served.volumes, served.networkConfiguration, served.permissions, folder.filePath("Trash/files"), &clock});
    }
    void write(const QString& path, int bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    BackgroundReadsSeam::TrashRead readTrash(FullDiskAccessEffectiveState state)
    {
        FullDiskAccessSnapshot snapshot;
        snapshot.effectiveState = state;
        std::optional<BackgroundReadsSeam::TrashRead> result;
        reads->readTrash(snapshot, [&](BackgroundReadsSeam::TrashRead read) { result = read; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(BackgroundReadsSeam::TrashRead{});
    }

    QTemporaryDir folder;
    ManualClock clock;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<BackgroundReads> reads;
    QObject context;
};

TEST_F(BackgroundReadsTest, FullDiskAccessSamplesFollowThePermissionWithRisingGenerations)
{
    QList<FullDiskAccessSnapshot> samples;
    const auto sample = [&] {
        const auto count = samples.size();
        reads->sampleFullDiskAccess([&](FullDiskAccessSnapshot s) { samples.append(s); });
        ASSERT_TRUE(waitUntil([&] { return samples.size() > count; }));
    };
    sample();
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    clock.advance(seconds(2));
    sample();
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[0].systemStatus, platform::PermissionStatus::Denied);
    EXPECT_EQ(samples[0].effectiveState, FullDiskAccessEffectiveState::unavailable);
    EXPECT_EQ(samples[1].effectiveState, FullDiskAccessEffectiveState::effective);
    EXPECT_GT(samples[1].generation, samples[0].generation);
    EXPECT_EQ(samples[1].sampledAt, clock.now());
}

TEST_F(BackgroundReadsTest, TheTrashIsTheUsersFolderAndTheVolumesOnlyWithFullDiskAccess)
{
    // No Trash folder yet: nothing was ever trashed.
    auto read = readTrash(FullDiskAccessEffectiveState::unavailable);
    ASSERT_TRUE(read.info);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.info->itemCount, 0);

    write(folder.filePath("Trash/files/a.txt"), 10);
    write(folder.filePath(QStringLiteral("Disk/.Trash-%1/files/b.txt").arg(::getuid())), 20);
    read = readTrash(FullDiskAccessEffectiveState::unavailable);
    ASSERT_TRUE(read.info);
    EXPECT_EQ(read.info->itemCount, 1);
    EXPECT_EQ(read.info->totalBytes, 10);
    read = readTrash(FullDiskAccessEffectiveState::effective);
    ASSERT_TRUE(read.info);
    EXPECT_EQ(read.info->itemCount, 2);
    EXPECT_EQ(read.info->totalBytes, 30);
}

// With the Trash folders watched, a read that finds no change noted gives the last answer without
// going to its worker; a change, a new start of the watches or another scope reads again.
TEST_F(BackgroundReadsTest, AWatchedTrashIsReadAgainOnlyAfterAChange)
{
    const QString files = folder.filePath("Trash/files");
    const QString volumeFiles = folder.filePath(QStringLiteral("Disk/.Trash-%1/files").arg(::getuid()));
    QDir().mkpath(folder.filePath("Trash/info"));
    write(files + "/a.txt", 10);
    TrashDirectoryMonitor monitor;
    BackgroundReads* target = reads.get();
    const auto watch = [&](quint64 applied) {
        monitor.start({files, volumeFiles}, [&] {
            QMetaObject::invokeMethod(&context, [target] { target->noteTrashChanged(); }, Qt::QueuedConnection);
        });
        return waitUntil([&] { return monitor.appliedRequests() == applied; });
    };
    ASSERT_TRUE(watch(1));
    reads->useTrashWatches(&monitor);

    struct Case {
        const char* what;
        FullDiskAccessEffectiveState state;
        std::function<void()> change;
        qsizetype items;
        bool reads;
    };
    const auto add = [&](const QString& path) {
        return [this, path, &monitor] {
            const quint64 delivered = monitor.deliveredChanges();
            write(path, 5);
            ASSERT_TRUE(waitUntil([&] { return monitor.deliveredChanges() > delivered; }));
            QCoreApplication::processEvents(); // the noted change
        };
    };
    // Late events of a change make more reads, never a stale answer: once they stop, reads are
    // answered without the worker.
    const auto settles = [&](FullDiskAccessEffectiveState state, qsizetype items) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const quint64 before = reads->trashReadsMade();
            const auto read = readTrash(state);
            if (!read.info || read.info->itemCount != items)
                return false;
            if (reads->trashReadsMade() == before)
                return true;
            waitUntil([] { return false; }, 100);
        }
        return false;
    };
    const std::vector<Case> cases{
        {"first read", FullDiskAccessEffectiveState::unavailable, {}, 1, true},
        {"nothing changed", FullDiskAccessEffectiveState::unavailable, {}, 1, false},
        {"still nothing", FullDiskAccessEffectiveState::unavailable, {}, 1, false},
        {"a file trashed", FullDiskAccessEffectiveState::unavailable, add(files + "/b.txt"), 2, true},
        {"another scope, the volume's Trash missing and watched above", FullDiskAccessEffectiveState::effective, {}, 2, true},
        {"the volume's Trash made", FullDiskAccessEffectiveState::effective, add(volumeFiles + "/c.txt"), 3, true},
        {"watches started again", FullDiskAccessEffectiveState::effective, [&] { ASSERT_TRUE(watch(2)); }, 3, true},
    };
    for (const Case& c : cases) {
        if (c.change)
            c.change();
        const quint64 before = reads->trashReadsMade();
        const auto read = readTrash(c.state);
        ASSERT_TRUE(read.info) << c.what;
        EXPECT_EQ(read.info->itemCount, c.items) << c.what;
        EXPECT_EQ(reads->trashReadsMade() - before, c.reads ? 1u : 0u) << c.what;
        EXPECT_TRUE(settles(c.state, c.items)) << c.what;
    }
}

// Without watches every read goes to the worker: a change is seen by the next read.
TEST_F(BackgroundReadsTest, AnUnwatchedTrashIsReadEachTime)
{
    for (int items = 1; items <= 3; ++items) {
        write(folder.filePath(QStringLiteral("Trash/files/%1.txt").arg(items)), 1);
        const quint64 before = reads->trashReadsMade();
        const auto read = readTrash(FullDiskAccessEffectiveState::unavailable);
        ASSERT_TRUE(read.info);
        EXPECT_EQ(read.info->itemCount, items);
        EXPECT_EQ(reads->trashReadsMade() - before, 1u);
    }
}

TEST_F(BackgroundReadsTest, ATrashThatCannotBeReadFailsWithoutCallingForAPermission)
{
    QDir().mkpath(folder.filePath("Trash"));
    write(folder.filePath("Trash/files"), 1); // a file where the folder belongs
    const auto read = readTrash(FullDiskAccessEffectiveState::effective);
    EXPECT_TRUE(read.failed);
    EXPECT_FALSE(read.info);
}

TEST_F(BackgroundReadsTest, VolumesAndTheVpnAreReadOnTheirWorkersAndAnswerOnTheMainThread)
{
    std::optional<QList<MountedVolumeInfo>> volumes;
    std::optional<bool> connected;
    QThread* volumeThread = nullptr;
    reads->readMountedVolumes(false, [&](QList<MountedVolumeInfo> list) {
        volumeThread = QThread::currentThread();
        volumes = list;
    });
    desktop->networkConfiguration().setServices({{"Shadowrocket", "com.liguangming.Shadowrocket", "ID", true}});
    reads->readVpnConnected([&](bool answer) { connected = answer; });
    EXPECT_EQ(reads->vpnReadsMade(), 1u);
    ASSERT_TRUE(waitUntil([&] { return volumes && connected; }));
    EXPECT_EQ(volumeThread, QThread::currentThread());
    ASSERT_EQ(volumes->size(), 1);
    EXPECT_EQ(volumes->first().name, QString("Disk"));
    EXPECT_TRUE(*connected);
}

TEST_F(BackgroundReadsTest, NoAnswerArrivesOnceTheReadsAreGone)
{
    bool answered = false;
    reads->readMountedVolumes(false, [&](QList<MountedVolumeInfo>) { answered = true; });
    reads.reset(); // the worker finishes its read; its answer is dropped
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

} // namespace
