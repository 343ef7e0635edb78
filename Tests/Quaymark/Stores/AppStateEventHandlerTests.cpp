#include "AppStateTestSupport.hpp"

#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Simulated/SimulatedDesktopState.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>

#include <unistd.h>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

FullDiskAccessSnapshot fullDiskAccess(FullDiskAccessEffectiveState state, quint64 generation)
{
    FullDiskAccessSnapshot snapshot;
    snapshot.effectiveState = state;
    snapshot.generation = generation;
    return snapshot;
}

// A started central state whose start-up reads have ended.
struct Started {
    Harness h;
    AppState& state;
    explicit Started(FullDiskAccessSnapshot snapshot = FullDiskAccessSnapshot::unavailable(),
                     std::function<void(Harness&)> beforeStart = {}, bool withWindowScans = false)
        : state((h.withWindowScans = withWindowScans, h.create()))
    {
        if (beforeStart)
            beforeStart(h);
        state.loadInitialRunningApps();
        h.startState(snapshot);
        h.advance(0ms);
        finishVolumeReads({});
        finishTrashReads();
        EXPECT_TRUE(monitorSettled(1));
    }
    void finishVolumeReads(const QList<MountedVolumeInfo>& volumes)
    {
        for (auto& done : std::exchange(h.reads->volumeReads, {}))
            done(volumes);
    }
    int finishTrashReads()
    {
        auto reads = std::exchange(h.reads->trashReads, {});
        for (auto& done : reads)
            done({TrashInfo{}});
        return int(reads.size());
    }
    // The monitor's thread has applied this many starts.
    bool monitorSettled(quint64 starts) const
    {
        return waitUntil([&] { return state.trashDirectoryMonitor().appliedRequests() == starts; });
    }
    QStringList watched() const { return state.trashDirectoryMonitor().watchedDirectories(); }
};

// A folder standing in for a removable volume, with this user's Trash on it.
struct VolumeFolder {
    QTemporaryDir root;
    QString trash;
    platform::MountedVolume volume;
    explicit VolumeFolder(const QString& device = QStringLiteral("disk4s1"))
    {
        trash = root.filePath(QStringLiteral(".Trash-%1/files").arg(::getuid()));
        QDir().mkpath(trash);
        volume = {QStringLiteral("USB"), root.path(), device, true, false};
    }
};

// The platform's volumes, counting on which threads the mounted volumes were asked for.
class ThreadCountingVolumes final : public platform::Volumes {
public:
    explicit ThreadCountingVolumes(std::shared_ptr<platform::Volumes> inner) : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &Volumes::didMount, this, &Volumes::didMount);
        connect(m_inner.get(), &Volumes::didUnmount, this, &Volumes::didUnmount);
    }
    QList<platform::MountedVolume> mountedVolumes() const override
    {
        ++(QThread::currentThread() == qApp->thread() ? mainThreadCalls : otherThreadCalls);
        return m_inner->mountedVolumes();
    }
    std::shared_ptr<platform::DiskSession> openDiskSession() override { return m_inner->openDiskSession(); }
    platform::EjectOutcome eject(const QString& path) override { return m_inner->eject(path); }
    QList<platform::MountedVolume> unmountedVolumes() const override { return m_inner->unmountedVolumes(); }
    bool mount(const QString& device) override { return m_inner->mount(device); }
    bool attachDiskImage(const QString& imagePath) override { return m_inner->attachDiskImage(imagePath); }
    platform::EjectOutcome detachDiskImage(const QString& device) override { return m_inner->detachDiskImage(device); }
    mutable std::atomic<int> mainThreadCalls{0};
    mutable std::atomic<int> otherThreadCalls{0};

private:
    std::shared_ptr<platform::Volumes> m_inner;
};

} // namespace

TEST(AppStateEventHandlers, VolumeTrashFoldersAreLookedUpOffTheMainThread)
{
    // A volume's Trash lookup can hang on a dead network share: it must not hold the main thread.
    VolumeFolder usb;
    Harness h;
    std::shared_ptr<ThreadCountingVolumes> volumes;
    h.beforeCreate = [&](AppState::Environment& env) {
        volumes = std::make_shared<ThreadCountingVolumes>(env.volumes);
        env.volumes = volumes;
    };
    AppState& state = h.create();
    ASSERT_TRUE(h.desktop->mountVolume(usb.volume));
    state.loadInitialRunningApps();
    h.startState(fullDiskAccess(FullDiskAccessEffectiveState::effective, 1));
    h.advance(0ms);
    ASSERT_TRUE(waitUntil([&] { return state.trashDirectoryMonitor().appliedRequests() >= 1; }));
    EXPECT_EQ(state.trashDirectoryMonitor().watchedDirectories(), QStringList{usb.trash});
    EXPECT_EQ(volumes->mainThreadCalls.load(), 0);
    EXPECT_GT(volumes->otherThreadCalls.load(), 0);
}

TEST(AppStateEventHandlers, EachLaunchAsksForBadgesWhileTheRefreshWaitsForTheLast)
{
    Started s;
    const int before = s.h.state->runningAppsValues().rebuildCount;
    const auto badgeReadsSettle = [&] { return waitUntil([&] { return !s.h.badges->isRefreshing(); }); };
    ASSERT_TRUE(badgeReadsSettle());
    const int readsBefore = s.h.statusLabels->reads();

    s.h.desktop->launch(QStringLiteral("com.apple.calculator"));
    s.h.deliver();
    EXPECT_EQ(s.state.runningAppsValues().lastRunningAppsRefreshAt, s.h.scheduler.clock().now())
        << "the refresh time is taken when the refresh is requested";
    ASSERT_TRUE(badgeReadsSettle());
    EXPECT_EQ(s.h.statusLabels->reads(), readsBefore + 1) << "the first launch asks for badge counts";

    s.h.advance(200ms);
    s.h.desktop->launch(QStringLiteral("com.apple.TextEdit"));
    s.h.deliver();
    const QDateTime secondRequest = s.h.scheduler.clock().now();
    EXPECT_EQ(s.state.runningAppsValues().lastRunningAppsRefreshAt, secondRequest);
    ASSERT_TRUE(badgeReadsSettle());
    EXPECT_EQ(s.h.statusLabels->reads(), readsBefore + 2) << "the second launch asks again";

    s.h.advance(349ms);
    EXPECT_EQ(s.h.state->runningAppsValues().rebuildCount, before);
    s.h.advance(1ms);
    EXPECT_EQ(s.h.state->runningAppsValues().rebuildCount, before + 1) << "one refresh, 0.35 s after the second launch";
    EXPECT_GT(s.state.runningAppsValues().lastRunningAppsRefreshAt, secondRequest);
}

TEST(AppStateEventHandlers, BrowserWindowsAreForgottenWithTheLastProcessOfTheirApplication)
{
    Started s(FullDiskAccessSnapshot::unavailable(), {}, true);
    const QString browser = QStringLiteral("com.example.browser");
    startProcess(*s.h.desktop, browser, QStringLiteral("Browser"));
    startProcess(*s.h.desktop, browser, QStringLiteral("Browser")); // a second process of the same application
    platform::SimulatedApplication tool;
    tool.info.name = QStringLiteral("tool"); // neither a bundle identifier nor a bundle
    tool.isRunning = true;
    s.h.desktop->installApplication(tool);
    s.h.advance(1s);

    QList<qint32> browserPids;
    qint32 toolPid = 0;
    for (const auto& app : s.h.desktop->workspace().runningApplications()) {
        if (app.bundleIdentifier == browser)
            browserPids << app.pid;
        if (app.name == tool.info.name)
            toolPid = app.pid;
    }
    ASSERT_EQ(browserPids.size(), 2);
    ASSERT_NE(toolPid, 0);

    BrowserWindowRegistry& registry = *s.state.browserWindowRegistry();
    const QString browserID = QStringLiteral("bundle:com.example.browser");
    const QString toolID = QStringLiteral("pid:%1").arg(toolPid);
    WindowInfo remembered;
    remembered.id = 4401;
    remembered.ownerPID = browserPids[1];
    remembered.title = QStringLiteral("Page");
    rememberWindows(registry, browserID, browserPids[1], {remembered});
    remembered.id = 4402;
    remembered.ownerPID = toolPid;
    rememberWindows(registry, toolID, toolPid, {remembered});

    const int before = s.h.state->runningAppsValues().rebuildCount;
    s.h.desktop->quit(browserPids[0]);
    s.h.advance(80ms);
    EXPECT_EQ(registry.cachedWindows(browserID).size(), 1) << "another process of the browser still runs";
    EXPECT_EQ(s.h.state->runningAppsValues().rebuildCount, before + 1);

    s.h.desktop->quit(browserPids[1]);
    s.h.deliver();
    EXPECT_TRUE(registry.cachedWindows(browserID).isEmpty()) << "forgotten before the refresh";
    EXPECT_EQ(registry.cachedWindows(toolID).size(), 1);
    EXPECT_EQ(s.h.state->runningAppsValues().rebuildCount, before + 1);
    s.h.advance(80ms);
    EXPECT_EQ(s.h.state->runningAppsValues().rebuildCount, before + 2);

    s.h.desktop->quit(toolPid);
    s.h.advance(80ms);
    EXPECT_TRUE(registry.cachedWindows(toolID).isEmpty());
}

TEST(AppStateEventHandlers, AMountReadsVolumesAtOnceAndItsDiskEventsAddOneRefreshAfterTheLast)
{
    Started s(fullDiskAccess(FullDiskAccessEffectiveState::effective, 1));
    EXPECT_EQ(s.watched(), QStringList{}) << "the user's Trash folder does not exist in this home";
    EXPECT_EQ(s.h.desktop->volumes().openSessionCount(), 1);

    VolumeFolder usb;
    ASSERT_TRUE(s.h.desktop->mountVolume(usb.volume));
    EXPECT_TRUE(s.h.reads->volumeReads.empty()) << "the mount notification is handled in a later turn";
    s.h.deliver();
    ASSERT_EQ(s.h.reads->volumeReads.size(), 1u) << "volumes are read at once";
    s.finishVolumeReads({});
    ASSERT_TRUE(s.monitorSettled(2));
    EXPECT_EQ(s.watched(), QStringList{usb.trash}) << "the monitor follows the volumes mounted now";

    // Appeared and volume path changed came together: one more read, 0.15 s after them.
    s.h.advance(149ms);
    EXPECT_TRUE(s.h.reads->volumeReads.empty());
    s.h.advance(1ms);
    EXPECT_EQ(s.h.reads->volumeReads.size(), 1u);
    s.finishVolumeReads({});
    s.h.advance(1s);
    EXPECT_TRUE(s.h.reads->volumeReads.empty());

    // Disk events 0.1 s apart collapse into one refresh after the last of them.
    VolumeFolder second(QStringLiteral("disk5s1"));
    ASSERT_TRUE(s.h.desktop->unmountVolume(usb.volume.path));
    s.h.deliver();
    s.finishVolumeReads({});
    s.h.advance(100ms);
    ASSERT_TRUE(s.h.desktop->mountVolume(second.volume));
    s.h.deliver();
    s.finishVolumeReads({});
    s.h.advance(149ms);
    EXPECT_TRUE(s.h.reads->volumeReads.empty());
    s.h.advance(1ms);
    EXPECT_EQ(s.h.reads->volumeReads.size(), 1u);
    ASSERT_TRUE(s.monitorSettled(4));
    EXPECT_EQ(s.watched(), QStringList{second.trash});
}

TEST(AppStateEventHandlers, WithoutADiskSessionOnlyTheMountNotificationRefreshes)
{
    Started s(FullDiskAccessSnapshot::unavailable(), [](Harness& h) { h.desktop->volumes().setDiskSessionsAvailable(false); });
    EXPECT_EQ(s.h.desktop->volumes().openSessionCount(), 0);
    VolumeFolder usb;
    ASSERT_TRUE(s.h.desktop->mountVolume(usb.volume));
    s.h.deliver();
    EXPECT_EQ(s.h.reads->volumeReads.size(), 1u);
    s.finishVolumeReads({});
    s.h.advance(1s);
    EXPECT_TRUE(s.h.reads->volumeReads.empty());
}

TEST(AppStateEventHandlers, FullDiskAccessAddsVolumeTrashesFromTheNextRetargetOnly)
{
    VolumeFolder usb;
    Started s(FullDiskAccessSnapshot::unavailable(), [&](Harness& h) {
        QDir().mkpath(h.folder.filePath(QStringLiteral("Trash/files")));
        h.desktop->mountVolume(usb.volume);
    });
    const QString userTrash = s.h.folder.filePath(QStringLiteral("Trash/files"));
    EXPECT_EQ(s.watched(), QStringList{userTrash});

    s.state.updateFullDiskAccessSnapshot(fullDiskAccess(FullDiskAccessEffectiveState::effective, 2));
    s.h.advance(2s);
    EXPECT_EQ(s.state.trashDirectoryMonitor().appliedRequests(), 1u) << "nothing re-targets on its own";

    // Two delayed volume refreshes 0.1 s apart: both run, each re-targets the monitor.
    s.state.refreshMountedVolumesSoon();
    s.h.advance(100ms);
    s.state.refreshMountedVolumesSoon();
    s.h.advance(549ms);
    EXPECT_TRUE(s.h.reads->volumeReads.empty());
    s.h.advance(1ms);
    ASSERT_EQ(s.h.reads->volumeReads.size(), 1u);
    s.finishVolumeReads({});
    ASSERT_TRUE(s.monitorSettled(2));
    EXPECT_EQ(s.watched(), (QStringList{userTrash, usb.trash}));
    s.h.advance(100ms);
    EXPECT_EQ(s.h.reads->volumeReads.size(), 1u) << "the second request refreshes too";

    // One still running when the next one's time has come: that read is dropped, the monitor
    // is re-targeted anyway.
    s.state.refreshMountedVolumesSoon();
    s.h.advance(650ms);
    EXPECT_EQ(s.h.reads->volumeReads.size(), 1u);
    EXPECT_TRUE(s.monitorSettled(4));
}

TEST(AppStateEventHandlers, ABurstOfTrashChangesGivesOneReadAfterTheLast)
{
    Started s(FullDiskAccessSnapshot::unavailable(),
              [](Harness& h) { QDir().mkpath(h.folder.filePath(QStringLiteral("Trash/files"))); });
    const QString trash = s.h.folder.filePath(QStringLiteral("Trash/files"));
    ASSERT_EQ(s.watched(), QStringList{trash});

    for (int i = 0; i < 6; ++i) {
        QFile file(QDir(trash).filePath(QStringLiteral("item-%1").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFile::remove(QDir(trash).filePath(QStringLiteral("item-0")));
    const TrashDirectoryMonitor& monitor = s.state.trashDirectoryMonitor();
    ASSERT_TRUE(waitUntil([&] { return monitor.deliveredChanges() > 0; }));
    // Let the rest of the burst arrive; the manual clock stands still meanwhile.
    quint64 seen = 0;
    while (seen != monitor.deliveredChanges()) {
        seen = monitor.deliveredChanges();
        waitUntil([] { return false; }, 150);
    }
    s.h.advance(119ms);
    EXPECT_TRUE(s.h.reads->trashReads.empty());
    s.h.advance(1ms);
    EXPECT_EQ(s.finishTrashReads(), 1);
    s.h.advance(1s);
    EXPECT_TRUE(s.h.reads->trashReads.empty());
}

TEST(AppStateEventHandlers, DelayedRunningAppsRefreshesNeverCollapse)
{
    Harness h;
    AppState& state = h.create();
    state.refreshRunningAppsSoon(false, false);
    h.advance(100ms);
    state.refreshRunningAppsSoon(false, true);
    h.advance(249ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 0);
    h.advance(1ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 1);
    EXPECT_EQ(h.state->chromeTabValues().refreshRequests, 0) << "the first request's flags: no panel details";
    h.advance(100ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 2);
    EXPECT_EQ(h.state->chromeTabValues().refreshRequests, 1) << "the second request's own flags";
}
