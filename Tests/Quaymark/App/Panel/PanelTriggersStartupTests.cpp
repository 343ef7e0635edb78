#include "App/AppDelegate.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "Support/OwnUserFolders.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include <gtest/gtest.h>
#include "Support/InlineExecutors.hpp"
#include "Support/LogSince.hpp"

namespace quaymark {
namespace {

// The program started by its delegate on the demo desktop, with a configuration of the test's.
class PanelTriggersStartupTest : public ::testing::Test {
protected:
    // First: the program started here writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    // What an earlier test left in the process (runtime values, held mouse buttons) is gone.
    FreshProcessState processState;

    void TearDown() override
    {
        delegate.reset();
        WindowFrameEngine::queue().waitUntilIdle();
    }

    void start(const QuaymarkConfigurationStore::Mutation& change)
    {
        auto loaded = platform::SimulatedDesktop::fromFile(
            QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"), scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        platform::Platform platform = desktop->platform();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        configuration->updateConfiguration(change);
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccess);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        settle();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }
    // The window-layout queue's jobs and their hops back to the main thread.
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            WindowFrameEngine::queue().waitUntilIdle();
            QCoreApplication::processEvents();
        }
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    QRectF primaryFrame() const { return desktop->state().displays.first().display.frame; }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<FullDiskAccessGate> gate;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(PanelTriggersStartupTest, APinnedPanelMovesTheFrontmostApplicationsFullSizeWindowOutOfItsWay)
{
    start([](QuaymarkConfiguration& c) { c.appSettings.displayPosition = PanelDisplayPosition::sidePinned; });
    const PinnedPanelWindowAvoider* avoider = delegate->mainPanel()->pinnedWindowAvoider();
    ASSERT_NE(avoider, nullptr);
    ASSERT_TRUE(avoider->isEnabled());
    ASSERT_TRUE(panel().isShown());
    ASSERT_EQ(avoider->observedPID(), desktop->frontmostPid());
    EXPECT_TRUE(avoider->isWatching());

    // Chrome's front window is zoomed to fill the built-in display's visible frame.
    const platform::Display builtIn = desktop->state().displays.first().display;
    const QRectF zoomed = platform::ScreenGeometry::toTopLeft(builtIn.visibleFrame, primaryFrame());
    ASSERT_TRUE(desktop->moveWindow(2101, zoomed));
    settle();

    const QRectF pinned = panel().restingFrame();
    const double x = pinned.right() + 8;
    const QRectF expected(x, builtIn.visibleFrame.y() + 8, builtIn.visibleFrame.right() - 8 - x,
                          builtIn.visibleFrame.height() - 16);
    EXPECT_EQ(desktop->window(2101)->bounds, platform::ScreenGeometry::toTopLeft(expected, primaryFrame()));
    EXPECT_FALSE(desktop->window(2101)->bounds.intersects(platform::ScreenGeometry::toTopLeft(pinned, primaryFrame())));
}

TEST_F(PanelTriggersStartupTest, WithTheNotchOptionOnTheBuiltInDisplaysNotchOpensThePanel)
{
    start([](QuaymarkConfiguration& c) { c.notchHoverOpensMainPanel = true; });
    EdgeHoverMonitor& monitor = delegate->mainPanel()->edgeHover();
    ASSERT_TRUE(monitor.isNotchHoverEnabled());
    const platform::Display builtIn = desktop->state().displays.first().display;
    ASSERT_TRUE(builtIn.notchArea.has_value());
    EXPECT_EQ(monitor.notchRegions().first().region, *builtIn.notchArea);

    // The panel the start-up showed goes away; the pointer then reaches the notch.
    panel().hide(PanelDisplayReason::menu(), false, false);
    desktop->movePointer({1200, 500});
    scheduler.advance(std::chrono::milliseconds(240));
    ASSERT_FALSE(panel().isShown());
    // The next tick finds the pointer on the notch.
    desktop->movePointer(builtIn.notchArea->center());
    scheduler.advance(std::chrono::milliseconds(120));
    EXPECT_TRUE(panel().isShown());
    EXPECT_TRUE(panel().displayReasons().contains(PanelDisplayReason::edgeHover()));
    EXPECT_EQ(panel().currentScreen()->id, builtIn.id);
}

// Another application came to the front (a card or a History item activated it) and took the
// keyboard from the panel, which went away; the edge brings it back as it did before.
TEST_F(PanelTriggersStartupTest, AfterAnotherApplicationTookTheKeyboardTheEdgeShowsThePanelAgain)
{
    start([](QuaymarkConfiguration&) {});
    ASSERT_TRUE(panel().isShown());
    auto* window = dynamic_cast<QWidget*>(panel().panel());
    ASSERT_NE(window, nullptr);
    const QRectF screen = primaryFrame();
    desktop->movePointer({screen.center().x(), screen.center().y()});
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window, &deactivate);
    scheduler.advance(std::chrono::milliseconds(240));
    settle();
    ASSERT_FALSE(panel().isShown());

    desktop->movePointer({screen.left() + 1, screen.center().y()});
    scheduler.advance(std::chrono::milliseconds(240));
    settle();
    EXPECT_TRUE(panel().isShown());
    EXPECT_TRUE(panel().displayReasons().contains(PanelDisplayReason::edgeHover()));
}

} // namespace
} // namespace quaymark
