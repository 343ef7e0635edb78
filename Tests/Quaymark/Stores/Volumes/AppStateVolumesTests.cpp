#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Platform/System/VolumeEjectCommand.hpp"
#include "Platform/System/Volumes.hpp"
#include "Simulated/SimulatedVolumes.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/ApplicationPresence.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPixmap>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <signal.h>
#include <mutex>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace volumes_test {


MountedVolumeInfo volume(const QString& id, bool mounted, const QString& device = QStringLiteral("disk4s1"))
{
    MountedVolumeInfo v;
    v.id = id;
    v.name = id.toUpper();
    if (mounted)
        v.mountURL = QUrl::fromLocalFile(QStringLiteral("/media/user/") + id);
    if (!device.isEmpty())
        v.deviceIdentifier = device;
    v.totalCapacity = 1000;
    v.availableCapacity = mounted ? std::optional<qint64>(400) : std::nullopt;
    return v;
}

MountedVolumeInfo diskImage(const QString& id, bool mounted)
{
    MountedVolumeInfo v = volume(id, mounted);
    v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/home/user/") + id + QStringLiteral(".img"));
    return v;
}

QIcon redIcon()
{
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

QStringList ids(const QList<MountedVolumeInfo>& volumes)
{
    QStringList result;
    for (const MountedVolumeInfo& v : volumes)
        result.append(v.id);
    return result;
}

// Records the alerts the state shows.
struct VolumeHarness {
    Harness h;
    QStringList alerts;
    VolumeHarness()
    {
        h.beforeCreate = [this](AppState::Environment& env) {
            env.applicationPresence = std::make_shared<platform::InMemoryApplicationPresence>();
            env.runModalAlert = [this](QMessageBox& box) {
                alerts.append(box.text());
                return int(QMessageBox::Ok);
            };
        };
    }
};


TEST(AppStateVolumeMerge, TheFirstListIsPublishedWithoutMarks)
{
    Harness h;
    AppState& state = h.create();
    state.applyMountedVolumes({volume("usb", true), volume("camera", false)});
    EXPECT_EQ(ids(state.mountedVolumes()), (QStringList{"usb", "camera"}));
    EXPECT_TRUE(state.recentVolumeIDs().isEmpty());
    EXPECT_TRUE(state.mountingVolumeIDs().isEmpty());
}

TEST(AppStateVolumeMerge, ChangesOutsideTheSignaturePublishNothingAndIconsCarryOver)
{
    Harness h;
    AppState& state = h.create();
    MountedVolumeInfo usb = volume("usb", true);
    usb.icon = redIcon();
    state.applyMountedVolumes({usb});
    SignalCounter published(&state, &AppState::mountedVolumesChanged);

    struct Case {
        const char* name;
        std::function<void(MountedVolumeInfo&)> change;
        bool publishes;
    };
    const QList<Case> cases{
        {"icon gone", [](MountedVolumeInfo& v) { v.icon.reset(); }, false},
        {"device", [](MountedVolumeInfo& v) { v.deviceIdentifier = QStringLiteral("disk9s9"); }, false},
        {"whole disk", [](MountedVolumeInfo& v) { v.wholeDiskIdentifier = QStringLiteral("disk9"); }, false},
        {"mount path", [](MountedVolumeInfo& v) { v.mountURL = QUrl::fromLocalFile(QStringLiteral("/mnt/other")); }, false},
        {"server", [](MountedVolumeInfo& v) { v.serverHost = QStringLiteral("nas.local"); }, false},
        {"free space", [](MountedVolumeInfo& v) { v.availableCapacity = 1; }, true},
        {"name", [](MountedVolumeInfo& v) { v.name = QStringLiteral("Renamed"); }, true},
        {"read-only", [](MountedVolumeInfo& v) { v.isReadOnly = true; }, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        MountedVolumeInfo changed = state.mountedVolumes().first();
        changed.icon.reset(); // the new list brings no icon of its own
        c.change(changed);
        state.applyMountedVolumes({changed});
        expected += c.publishes ? 1 : 0;
        EXPECT_EQ(published.count(), expected) << c.name;
        ASSERT_TRUE(state.mountedVolumes().first().icon.has_value()) << c.name << ": the icon of the same id stays";
        EXPECT_FALSE(state.mountedVolumes().first().icon->isNull()) << c.name;
    }
}

TEST(AppStateVolumeMerge, NewDisksAreMarkedRecentAndMountingUntilTheyMountOrTwentySecondsPass)
{
    Harness h;
    AppState& state = h.create();
    state.applyMountedVolumes({volume("usb", true)});

    // A disk and a disk image appear unmounted: the disk is recent and mounting, the image neither.
    state.applyMountedVolumes({volume("usb", true), volume("camera", false), diskImage("installer", false)});
    EXPECT_EQ(state.recentVolumeIDs(), QStringList{"camera"});
    EXPECT_EQ(state.mountingVolumeIDs(), QSet<QString>{"camera"});

    // It mounts: the mark goes in the same publish, and it is recent once more (already first).
    SignalCounter published(&state, &AppState::mountedVolumesChanged);
    state.applyMountedVolumes({volume("usb", true), volume("camera", true), diskImage("installer", false)});
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(state.mountingVolumeIDs().isEmpty());
    EXPECT_EQ(state.recentVolumeIDs(), QStringList{"camera"});

    // One that never mounts loses its mark after 20 seconds.
    state.applyMountedVolumes({volume("usb", true), volume("camera", true), volume("card", false, "disk6s1")});
    EXPECT_TRUE(state.mountingVolumeIDs().contains("card"));
    h.scheduler.advance(19999ms);
    EXPECT_TRUE(state.mountingVolumeIDs().contains("card"));
    h.scheduler.advance(1ms);
    EXPECT_FALSE(state.mountingVolumeIDs().contains("card"));
    EXPECT_EQ(state.recentVolumeIDs(), (QStringList{"card", "camera"}));
}

TEST(AppStateVolumeMerge, OnlyVolumesThatBecameMountedAreMarkedRecent)
{
    Harness h;
    AppState& state = h.create();
    state.applyMountedVolumes({volume("usb", true), volume("backup", false)});
    // usb stays mounted (free space changes), backup mounts now, share is new and mounted.
    MountedVolumeInfo usb = volume("usb", true);
    usb.availableCapacity = 1;
    MountedVolumeInfo share = volume("share", true, QString());
    share.isNetwork = true;
    state.applyMountedVolumes({usb, volume("backup", true), share});
    EXPECT_EQ(state.recentVolumeIDs(), (QStringList{"share", "backup"}));
    EXPECT_TRUE(state.mountingVolumeIDs().isEmpty()) << "appeared mounted: nothing to wait for";
}

TEST(AppStateVolumeMarks, TheRecentListHoldsTwentyDistinctIdsNewestFirst)
{
    Harness h;
    AppState& state = h.create();
    for (int i = 1; i <= 21; ++i)
        state.markVolumeAsRecent(volume(QStringLiteral("v%1").arg(i), true));
    ASSERT_EQ(state.recentVolumeIDs().size(), 20);
    EXPECT_EQ(state.recentVolumeIDs().first(), "v21");
    EXPECT_EQ(state.recentVolumeIDs().last(), "v2") << "the oldest went";
    state.markVolumeAsRecent(volume("v10", true));
    EXPECT_EQ(state.recentVolumeIDs().size(), 20);
    EXPECT_EQ(state.recentVolumeIDs().first(), "v10");
    EXPECT_EQ(state.recentVolumeIDs().count("v10"), 1);
}

// Ejecting through the simulated desktop's volumes, as the program does.
class AppStateEject : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = &v.h.create();
        for (const QString& name : {QStringLiteral("usb"), QStringLiteral("card")}) {
            platform::MountedVolume mounted;
            mounted.name = name;
            mounted.path = QStringLiteral("/media/user/") + name;
            mounted.deviceIdentifier = name == QStringLiteral("usb") ? QStringLiteral("sdb1") : QStringLiteral("mmcblk0p1");
            mounted.isRemovable = true;
            ASSERT_TRUE(v.h.desktop->mountVolume(mounted));
        }
        usb = volume("/media/user/usb", true, "sdb1");
        usb.name = "USB";
        usb.mountURL = QUrl::fromLocalFile("/media/user/usb");
        card = volume("/media/user/card", true, "mmcblk0p1");
        card.name = "CARD";
        card.mountURL = QUrl::fromLocalFile("/media/user/card");
        state->applyMountedVolumes({card, usb});
    }

    void TearDown() override
    {
        // The commands still out end before the state and its scheduler go.
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    std::optional<MountedVolumeService::EjectResult> ejectAndWait(const MountedVolumeInfo& target)
    {
        std::optional<MountedVolumeService::EjectResult> answer;
        state->eject(target, [&](MountedVolumeService::EjectResult r) { answer = r; });
        EXPECT_FALSE(answer.has_value()) << "the eject runs off the main thread";
        waitUntil([&] { return answer.has_value(); });
        return answer;
    }

    VolumeHarness v;
    AppState* state = nullptr;
    MountedVolumeInfo usb;
    MountedVolumeInfo card;
};

TEST_F(AppStateEject, AnEjectedDiskStaysListedUnmountedAndIsMarkedRecent)
{
    const auto result = ejectAndWait(usb);
    ASSERT_TRUE(result && result->didEject);
    EXPECT_EQ(v.h.desktop->volumes().mountedVolumes().size(), 1);
    ASSERT_EQ(state->mountedVolumes().size(), 2);
    const MountedVolumeInfo& listed = state->mountedVolumes()[1];
    EXPECT_EQ(listed.id, usb.id);
    EXPECT_FALSE(listed.isMounted());
    EXPECT_FALSE(listed.availableCapacity.has_value());
    EXPECT_EQ(listed.totalCapacity, usb.totalCapacity);
    EXPECT_EQ(state->recentVolumeIDs(), QStringList{usb.id});
    EXPECT_EQ(state->backgroundValues().mountedVolumesSignature, MountedVolumeSignature::of(state->mountedVolumes()));
    EXPECT_TRUE(v.alerts.isEmpty()) << "a single eject leaves reporting to its caller";

    // Opening it again mounts the device, and the list is read once the mount has ended.
    state->open(state->mountedVolumes()[1]);
    waitUntil([&] { return v.h.desktop->volumes().mountedVolumes().size() == 2; });
    EXPECT_EQ(v.h.desktop->volumes().mountedVolumes().size(), 2);
}

TEST_F(AppStateEject, ABusyDiskIsNotEjectedAndNamesItsApplication)
{
    v.h.desktop->volumes().setBusyApplication("/media/user/usb", QStringLiteral("Editor"));
    const auto result = ejectAndWait(usb);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->didEject);
    EXPECT_EQ(result->blockingApplicationName, QStringLiteral("Editor"));
    EXPECT_TRUE(state->mountedVolumes()[1].isMounted());
    EXPECT_TRUE(state->recentVolumeIDs().isEmpty());
}

TEST_F(AppStateEject, AnEjectedDiskImageLeavesTheList)
{
    MountedVolumeInfo image = usb;
    image.sourceImageURL = QUrl::fromLocalFile("/home/user/usb.img");
    state->applyMountedVolumes({card, image});
    const auto result = ejectAndWait(image);
    ASSERT_TRUE(result && result->didEject);
    EXPECT_EQ(ids(state->mountedVolumes()), QStringList{card.id});
    EXPECT_EQ(state->backgroundValues().mountedVolumesSignature.size(), 1);
}

TEST_F(AppStateEject, EjectAllAppliesTheSuccessesThenReportsEachFailureInOrder)
{
    v.h.desktop->volumes().setBusyApplication("/media/user/usb", QStringLiteral("Editor"));
    v.h.desktop->volumes().setBusyApplication("/media/user/card", QString());
    platform::MountedVolume third;
    third.name = "stick";
    third.path = "/media/user/stick";
    third.deviceIdentifier = "sdc1";
    ASSERT_TRUE(v.h.desktop->mountVolume(third));
    MountedVolumeInfo stick = volume("/media/user/stick", true, "sdc1");
    stick.mountURL = QUrl::fromLocalFile("/media/user/stick");
    state->applyMountedVolumes({card, usb, stick});

    state->ejectAllVolumes();
    EXPECT_TRUE(state->backgroundValues().isEjectingAllVolumes);
    state->ejectAllVolumes(); // ignored while one runs
    state->refreshMountedVolumes();
    EXPECT_TRUE(v.h.reads->volumeReads.empty()) << "no volume read while ejecting all";
    waitUntil([&] { return !state->backgroundValues().isEjectingAllVolumes; });
    ASSERT_FALSE(state->backgroundValues().isEjectingAllVolumes);

    EXPECT_EQ(v.alerts, (QStringList{QStringLiteral("The disk “CARD” couldn't be ejected."),
                                     QStringLiteral("The disk “USB” couldn't be ejected because “Editor” is using it.")}));
    EXPECT_EQ(state->recentVolumeIDs(), QStringList{stick.id});
    EXPECT_FALSE(state->mountedVolumes()[2].isMounted());
    EXPECT_TRUE(state->mountedVolumes()[0].isMounted());
    EXPECT_TRUE(v.h.desktop->volumes().mountedVolumes().size() == 2) << "only the stick was ejected";
}

TEST_F(AppStateEject, EjectAllWithNothingMountedDoesNothing)
{
    state->applyMountedVolumes({volume("camera", false)});
    state->ejectAllVolumes();
    EXPECT_FALSE(state->backgroundValues().isEjectingAllVolumes);
    EXPECT_EQ(v.h.desktop->volumes().mountedVolumes().size(), 2);
}


// Volumes whose eject waits until the test lets it go, as a disk that does not answer.
class StuckVolumes final : public platform::Volumes {
public:
    QList<platform::MountedVolume> mountedVolumes() const override { return {}; }
    std::shared_ptr<platform::DiskSession> openDiskSession() override { return nullptr; }
    platform::EjectOutcome eject(const QString&) override
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_release; });
        return {true, {}};
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};


TEST(AppStateVolumeOpen, AnUnmountableVolumeIsStillMarkedRecentAndReadAgainAfterTheMountEnded)
{
    Harness h;
    AppState& state = h.create();
    const MountedVolumeInfo share = volume("share", false, QString());
    state.applyMountedVolumes({share});
    state.open(share);
    EXPECT_EQ(state.recentVolumeIDs(), QStringList{"share"});
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    h.scheduler.advance(649ms);
    QCoreApplication::processEvents(); // the mount's end reaches the main thread
    h.scheduler.advance(649ms);
    EXPECT_TRUE(h.reads->volumeReads.empty()) << "0.65 s after the mount ended, not after the click";
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.reads->volumeReads.size(), 1u);
}

TEST(AppStateEjectTimeout, AnEjectThatNeverAnswersCountsAsFailedAfterItsTimeOut)
{
    Harness h;
    auto stuck = std::make_shared<StuckVolumes>();
    h.beforeCreate = [&](AppState::Environment& env) { env.volumes = stuck; };
    AppState& state = h.create();
    const MountedVolumeInfo usb = volume("usb", true);
    state.applyMountedVolumes({usb});

    int answers = 0;
    std::optional<MountedVolumeService::EjectResult> answer;
    state.eject(usb, [&](MountedVolumeService::EjectResult r) {
        ++answers;
        answer = r;
    });
    h.scheduler.advance(AppState::volumeCommandTimeout - 1ms);
    EXPECT_EQ(answers, 0);
    h.scheduler.advance(1ms);
    ASSERT_EQ(answers, 1);
    EXPECT_FALSE(answer->didEject);
    EXPECT_TRUE(state.mountedVolumes().first().isMounted());

    // The late answer changes nothing.
    stuck->release();
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(state.mountedVolumes().first().isMounted());
}

// Volumes that name a child process for their eject which never ends, as a disk that does not
// answer. Their in-process eject blocks until released, so a caller that held a thread for it
// would keep that thread.
class NeverEndingEjectVolumes final : public platform::Volumes, public platform::EjectCommandSource {
public:
    explicit NeverEndingEjectVolumes(QString pidFile) : m_pidFile(std::move(pidFile)) {}
    ~NeverEndingEjectVolumes() override { release(); }
    QList<platform::MountedVolume> mountedVolumes() const override { return {}; }
    std::shared_ptr<platform::DiskSession> openDiskSession() override { return nullptr; }
    std::optional<platform::EjectCommand> ejectCommand(const QString& path) const override
    {
        // Writes its process id, then waits far beyond any time-out.
        return platform::EjectCommand{QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1\"; exec sleep 600"),
                                       QStringLiteral("eject"), m_pidFile, path}};
    }
    platform::EjectOutcome eject(const QString&) override
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_release; });
        return {true, {}};
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }

private:
    QString m_pidFile;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

bool ejectTestWaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

TEST(AppStateEjectTimeout, AnEjectProcessThatNeverAnswersIsKilledAtItsTimeOutAndHoldsNoThread)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("eject.pid"));
    Harness h;
    auto stuck = std::make_shared<NeverEndingEjectVolumes>(pidFile);
    h.beforeCreate = [&](AppState::Environment& env) { env.volumes = stuck; };
    AppState& state = h.create();
    const MountedVolumeInfo usb = volume("usb", true);
    state.applyMountedVolumes({usb});

    int answers = 0;
    std::optional<MountedVolumeService::EjectResult> answer;
    state.eject(usb, [&](MountedVolumeService::EjectResult r) {
        ++answers;
        answer = r;
    });
    qint64 pid = 0;
    const bool started = ejectTestWaitFor([&] {
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) && (pid = file.readAll().trimmed().toLongLong()) > 0;
    });
    EXPECT_TRUE(started) << "the eject runs as its own process";
    // Every pooled job ends while the eject still runs: no pool thread waits for the disk.
    EXPECT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::seconds(20))) << "no thread waits for the disk";
    EXPECT_EQ(answers, 0);

    h.scheduler.advance(AppState::volumeCommandTimeout);
    ASSERT_EQ(answers, 1);
    EXPECT_FALSE(answer->didEject);
    EXPECT_TRUE(state.mountedVolumes().first().isMounted());
    if (started) {
        EXPECT_TRUE(ejectTestWaitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }))
            << "the process is killed and reaped at the time-out";
    }
    // Its end after the kill answers nothing more.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    stuck->release();
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
}

} // namespace volumes_test
