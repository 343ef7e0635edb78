// The trackpad gestures as the program's start-up installs them on the demo desktop: frames fed
// into the simulated trackpad reach the main panel and the desktop's show-desktop mode.
#include "App/AppDelegate.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedMultitouch.hpp"
#include "Simulated/Workspace/SimulatedShowDesktop.hpp"

#include "Support/OwnUserFolders.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include "Support/InlineExecutors.hpp"
#include "Support/LogSince.hpp"

using namespace quaymark;
using platform::MultitouchContact;
using platform::MultitouchFrame;

namespace {

MultitouchFrame fourFingers(double radius)
{
    QList<MultitouchContact> contacts;
    for (int i = 0; i < 4; ++i) {
        const double angle = M_PI / 4 + M_PI / 2 * i;
        contacts << MultitouchContact{i + 1, 4, float(0.5 + radius * std::cos(angle)), float(0.5 + radius * std::sin(angle)), 0.2f};
    }
    return MultitouchFrame{4, contacts};
}

MultitouchFrame topCentre(qint32 id, qint32 state)
{
    return MultitouchFrame{1, QList<MultitouchContact>{{id, state, 0.5f, 0.98f, 0.1f}}};
}

class TrackpadGesturesStartupTest : public ::testing::Test {
protected:
    // First: the program started here writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    // What an earlier test left in the process (runtime values, held mouse buttons) is gone.
    FreshProcessState processState;

    void SetUp() override
    {
        log.mark();
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        platform = desktop->platform();
        platform.multitouch = multitouch;
        platform.showDesktop = showDesktop;
        QuaymarkConfigurationStore::Options slowWriter;
        slowWriter.coalesceDelay = std::chrono::hours(1);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"), slowWriter);
        configuration->updateConfiguration([](QuaymarkConfiguration& c) {
            c.launchpadGestureOpensApplicationDrawer = true;
            c.trackpadTopCenterOpensMainPanel = true;
        });
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccess);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delegate.reset();
    }

    void feed(const MultitouchFrame& frame)
    {
        multitouch->feed(frame);
        QCoreApplication::processEvents();
    }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }
    void tap(qint32 id)
    {
        feed(topCentre(id, 4));
        advance(0.1);
        feed(topCentre(id, 3));
        advance(0.4); // past the tap cooldown
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<platform::SimulatedMultitouch> multitouch = std::make_shared<platform::SimulatedMultitouch>();
    std::shared_ptr<platform::SimulatedShowDesktop> showDesktop = std::make_shared<platform::SimulatedShowDesktop>();
    platform::Platform platform;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<FullDiskAccessGate> gate;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(TrackpadGesturesStartupTest, TapTogglesThePanelAndPinchAndSpreadReachTheDesktopAndTheDrawer)
{
    ASSERT_TRUE(delegate->didStart());
    ASSERT_NE(delegate->trackpadGestures(), nullptr);
    EXPECT_EQ(TrackpadLaunchpadGestureService::shared(), delegate->trackpadGestures());
    EXPECT_TRUE(delegate->trackpadGestures()->isListening());
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(panel.isShown()); // shown after start-up

    tap(21);
    EXPECT_FALSE(panel.isShown());
    tap(22);
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(panel.displayReasons().contains(PanelDisplayReason::menu()));
    tap(23);
    EXPECT_FALSE(panel.isShown());

    // Spread: the desktop's show-desktop mode; the pinch after it brings the windows back.
    feed(fourFingers(0.20));
    feed(fourFingers(0.30));
    EXPECT_TRUE(showDesktop->isShowingDesktop());
    advance(1);
    feed(fourFingers(0.30));
    feed(fourFingers(0.20));
    EXPECT_FALSE(showDesktop->isShowingDesktop());
    EXPECT_FALSE(panel.isShown());

    // Pinch: the panel shows for the gesture drawer; the spread after it takes that away again
    // and leaves the desktop alone.
    advance(1);
    feed(fourFingers(0.20));
    feed(fourFingers(0.14));
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer()));
    advance(1);
    feed(fourFingers(0.14));
    feed(fourFingers(0.20));
    EXPECT_FALSE(panel.isShown());
    EXPECT_FALSE(delegate->trackpadGestures()->hasOpenedApplicationDrawerFromGesture());
    EXPECT_EQ(showDesktop->requestCount(), 2);
}

TEST_F(TrackpadGesturesStartupTest, TurningBothOptionsOffStopsListening)
{
    ASSERT_NE(delegate->trackpadGestures(), nullptr);
    configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.launchpadGestureOpensApplicationDrawer = false;
        c.trackpadTopCenterOpensMainPanel = false;
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate->trackpadGestures()->isListening());
    advance(0.1);
    EXPECT_TRUE(multitouch->runningDevices().isEmpty());
    EXPECT_EQ(multitouch->feed(fourFingers(0.20)), 0);
}

} // namespace
