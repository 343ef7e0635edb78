// The started program on the demo desktop samples the screen-picture permission into its store at
// once and again when the desktop announces a change; its guide opens the guidance window for the
// pane and, once the simulated permission is granted, closes it, calls back once and stops polling.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Views/Permissions/PermissionGuidanceWindow.hpp"

#include <QTest>

using namespace quaymark;
using namespace std::chrono_literals;

namespace permission_guide_startup_test {

class PermissionGuideStartup : public DemoDesktopStartup {
protected:
    // The gates confirm a grant as a fresh copy of the program reads it: the real program.
    void SetUp() override { platform::SelfProbeProcess::setExecutable(QStringLiteral(QUAYMARK_APP_BINARY)); }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        platform::SelfProbeProcess::setExecutable({});
    }
    // Until the gate's reading on the shared pool has come back to the main thread.
    void settleSampling(PermissionGuideWiring& wiring)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wiring.screenRecordingGate().isSampling(); }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST_F(PermissionGuideStartup, TheStoreFollowsTheDesktopAndTheGuideStopsOnceScreenRecordingIsGranted)
{
    loadDemoDesktop();
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, platform::PermissionStatus::Denied);
    startDelegate();
    PermissionGuideWiring* wiring = delegate->permissionGuide();
    ASSERT_NE(wiring, nullptr);
    ScreenRecordingSnapshotStore& store = wiring->screenRecordingStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.snapshot().generation >= 1; }, 20000));
    EXPECT_EQ(store.snapshot().systemStatus, platform::PermissionStatus::Denied);
    EXPECT_EQ(store.effectiveState(), ScreenRecordingEffectiveState::unavailable);

    std::vector<PermissionGuidancePane> openedPanes;
    wiring->useSettingsPaneOpener([&](PermissionGuidancePane pane) { openedPanes.push_back(pane); });
    int granted = 0;
    wiring->guide().requestScreenRecording([&] { ++granted; });
    PermissionGuidanceWindow& window = wiring->guidanceWindow();
    ASSERT_TRUE(window.isShown());
    EXPECT_TRUE(window.titleText().contains(QLatin1String("Screen Recording")));
    EXPECT_EQ(openedPanes, std::vector<PermissionGuidancePane>{PermissionGuidancePane::screenRecording});

    // Still denied at the first poll: the window stays and the guide keeps watching.
    scheduler.advance(2s);
    settleSampling(*wiring);
    EXPECT_TRUE(window.isShown());
    EXPECT_TRUE(wiring->guide().isWatching(PermissionGuidancePane::screenRecording));
    EXPECT_EQ(granted, 0);

    // The user turns it on: the announced change reaches the store without a poll.
    const quint64 before = store.snapshot().generation;
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, platform::PermissionStatus::Allowed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.effectiveState() == ScreenRecordingEffectiveState::effective; }, 20000));
    EXPECT_GT(store.snapshot().generation, before);
    EXPECT_TRUE(window.isShown());

    scheduler.advance(2s);
    settleSampling(*wiring);
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted == 1; }, 20000));
    EXPECT_FALSE(window.isShown());
    EXPECT_FALSE(wiring->guide().isWatching(PermissionGuidancePane::screenRecording));
    EXPECT_EQ(store.effectiveState(), ScreenRecordingEffectiveState::effective);

    // Nothing polls any more.
    const quint64 settled = wiring->screenRecordingGate().generation();
    scheduler.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(wiring->screenRecordingGate().generation(), settled);
    EXPECT_EQ(granted, 1);
}

TEST_F(PermissionGuideStartup, FullDiskAccessGuidanceUsesTheProgramsOwnGateAndStore)
{
    loadDemoDesktop();
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    startDelegate();
    PermissionGuideWiring* wiring = delegate->permissionGuide();
    ASSERT_NE(wiring, nullptr);
    EXPECT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::unavailable);
    int granted = 0;
    wiring->guide().requestFullDiskAccess([&] { ++granted; });
    EXPECT_TRUE(wiring->guidanceWindow().isShown());
    EXPECT_TRUE(wiring->guidanceWindow().titleText().contains(QLatin1String("Full Disk Access")));
    scheduler.advance(500ms);
    EXPECT_EQ(granted, 0);
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    scheduler.advance(500ms);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(wiring->guidanceWindow().isShown());
    EXPECT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::effective);
}

} // namespace permission_guide_startup_test
