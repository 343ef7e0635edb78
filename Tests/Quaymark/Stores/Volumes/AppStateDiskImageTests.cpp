// Mount and Eject and Delete as the volume cards ask the central state for them: off the main
// thread, the list changed only by the outcome, read again 0.65 s later.
#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Platform/System/Volumes.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace disk_image_state_test {

// An attached image whose detach answers as told (and may wait until released).
class DetachingVolumes final : public platform::Volumes {
public:
    platform::EjectOutcome outcome{true, {}};
    bool holds = false;
    QStringList calls; // read once the work has ended

    QList<platform::MountedVolume> mountedVolumes() const override { return {}; }
    std::shared_ptr<platform::DiskSession> openDiskSession() override { return nullptr; }
    bool mount(const QString& device) override
    {
        record("mount " + device);
        return true;
    }
    platform::EjectOutcome detachDiskImage(const QString& disk) override
    {
        record("detach " + disk);
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !holds || m_release; });
        return outcome;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }

private:
    void record(const QString& call)
    {
        const std::lock_guard lock(m_mutex);
        calls << call;
    }
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

class RecordingRecycler final : public platform::FileRecycler {
public:
    bool fails = false;
    QStringList recycled;
    platform::RecycleOutcome recycle(const QStringList& paths) override
    {
        platform::RecycleOutcome outcome;
        if (fails) {
            outcome.error = QStringLiteral("no room");
            return outcome;
        }
        recycled += paths;
        for (const QString& path : paths)
            outcome.trashed.append({path, path + ".trashed"});
        return outcome;
    }
    platform::PutBackOutcome putBack(const QString&) override { return {}; }
};

class AppStateDiskImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        imageFile = folder.filePath("disk.img");
        QFile file(imageFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("image");
        file.close();
        h.beforeCreate = [this](AppState::Environment& env) {
            env.volumes = volumes;
            env.fileRecycler = recycler;
            env.beep = [this] { ++beeps; };
        };
        state = &h.create();
        image.id = "dmg:" + imageFile;
        image.name = "Disk";
        image.mountURL = QUrl::fromLocalFile("/media/user/Disk");
        image.deviceIdentifier = "loop0";
        image.wholeDiskIdentifier = "loop0";
        image.sourceImageURL = QUrl::fromLocalFile(imageFile);
        other.id = "/media/user/usb";
        other.name = "USB";
        other.mountURL = QUrl::fromLocalFile(other.id);
        state->applyMountedVolumes({image, other});
    }
    void TearDown() override
    {
        volumes->release();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    QStringList listed() const
    {
        QStringList ids;
        for (const MountedVolumeInfo& v : state->mountedVolumes())
            ids << v.id;
        return ids;
    }

    QTemporaryDir folder;
    QString imageFile;
    std::shared_ptr<DetachingVolumes> volumes = std::make_shared<DetachingVolumes>();
    std::shared_ptr<RecordingRecycler> recycler = std::make_shared<RecordingRecycler>();
    Harness h;
    AppState* state = nullptr;
    MountedVolumeInfo image;
    MountedVolumeInfo other;
    int beeps = 0;
};

TEST_F(AppStateDiskImage, TheImageLeavesTheListOnlyWhenItsFileReachedTheTrash)
{
    struct Case {
        const char* name;
        platform::EjectOutcome detach;
        bool recycleFails;
        bool fileGone;
        bool deleted;
        bool recycled;
    };
    const Case cases[] = {
        {"ejected and trashed", {true, {}}, false, false, true, true},
        {"busy", {false, "sleep"}, false, false, false, false},
        {"trash refused", {true, {}}, true, false, false, true},
        {"file already gone: ejected only", {true, {}}, false, true, true, false},
        {"file already gone and busy", {false, "sleep"}, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->applyMountedVolumes({image, other});
        volumes->outcome = c.detach;
        recycler->fails = c.recycleFails;
        recycler->recycled.clear();
        beeps = 0;
        {
            QFile file(imageFile);
            if (c.fileGone) {
                ASSERT_TRUE(!file.exists() || file.remove());
            } else {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("image");
            }
        }
        h.reads->volumeReads.clear();
        std::optional<bool> answer;
        state->deleteDiskImage(image, [&](bool deleted) { answer = deleted; });
        EXPECT_FALSE(answer.has_value()) << "the work runs off the main thread";
        waitUntil([&] { return answer.has_value(); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.deleted);
        EXPECT_EQ(listed(), c.deleted ? QStringList{other.id} : (QStringList{image.id, other.id}));
        EXPECT_EQ(recycler->recycled, c.recycled && !c.recycleFails ? QStringList{imageFile} : QStringList{});
        EXPECT_EQ(beeps, c.deleted ? 0 : 1) << "a delete that left the image beeps once";
        // Read again 0.65 s after, whatever came of it.
        h.scheduler.advance(649ms);
        EXPECT_TRUE(h.reads->volumeReads.empty());
        h.scheduler.advance(1ms);
        ASSERT_EQ(h.reads->volumeReads.size(), 1u);
        // The read answers, so the next request reads again.
        auto read = std::move(h.reads->volumeReads.front());
        h.reads->volumeReads.clear();
        read(state->mountedVolumes());
    }
}

TEST_F(AppStateDiskImage, ADetachThatNeverAnswersCountsAsNotDoneAtItsTimeOut)
{
    volumes->holds = true;
    int answers = 0;
    std::optional<bool> answer;
    state->deleteDiskImage(image, [&](bool deleted) {
        ++answers;
        answer = deleted;
    });
    h.scheduler.advance(AppState::volumeCommandTimeout - 1ms);
    EXPECT_EQ(answers, 0);
    h.scheduler.advance(1ms);
    ASSERT_EQ(answers, 1);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(listed(), (QStringList{image.id, other.id}));
    volumes->release();
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1) << "the late answer changes nothing";
    EXPECT_EQ(listed(), (QStringList{image.id, other.id}));
}

TEST_F(AppStateDiskImage, MountMarksTheVolumeRecentAndReadsTheListOnceTheMountEnded)
{
    MountedVolumeInfo ejected = other;
    ejected.mountURL.reset();
    ejected.deviceIdentifier = "sdb1";
    state->mount(ejected);
    EXPECT_EQ(state->recentVolumeIDs(), QStringList{other.id});
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    EXPECT_EQ(volumes->calls, QStringList{"mount sdb1"});
    h.scheduler.advance(649ms);
    QCoreApplication::processEvents(); // the mount's end reaches the main thread
    h.scheduler.advance(649ms);
    EXPECT_TRUE(h.reads->volumeReads.empty()) << "0.65 s after the mount ended";
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.reads->volumeReads.size(), 1u);
}

} // namespace disk_image_state_test
