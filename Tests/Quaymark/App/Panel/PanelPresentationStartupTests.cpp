#include "App/AppDelegate.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Support/OwnUserFolders.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include <gtest/gtest.h>
#include "Support/InlineExecutors.hpp"
#include "Support/ReduceMotionEnvironment.hpp"
#include "Support/LogSince.hpp"

namespace quaymark {
namespace {

// The program started by its delegate on the demo desktop, stepped a frame at a time so the
// panel's first reveal can be watched.
class PanelPresentationStartupTest : public ::testing::Test {
protected:
    // First: the program started here writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    // What an earlier test left in the process (runtime values, held mouse buttons) is gone.
    FreshProcessState processState;

    void SetUp() override
    {
        log.mark();
        quaymark::testing::forceReduceMotion(false);
    }
    void TearDown() override
    {
        delegate.reset();
        WindowFrameEngine::queue().waitUntilIdle();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    void start(const QuaymarkConfigurationStore::Mutation& change = {})
    {
        auto loaded = platform::SimulatedDesktop::fromFile(
            QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"), scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        const platform::Platform platform = desktop->platform();
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        if (change)
            configuration->updateConfiguration(change);
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccess);
        delegate->applicationDidFinishLaunching();
        for (int step = 0; step < 400 && !delegate->didStart(); ++step) {
            scheduler.advance(Duration(4));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    void finish()
    {
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<FullDiskAccessGate> gate;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(PanelPresentationStartupTest, TheFirstShowingPlaysTheDefaultStyleAndEndsAtTheRestingFrame)
{
    start();
    PanelRevealPlayer& player = panel().revealPlayer();
    ASSERT_TRUE(player.isAnimating()) << "the start-up showing plays the configured reveal";
    ASSERT_TRUE(player.currentFrame().has_value());
    EXPECT_EQ(player.currentFrame()->style, PanelAnimationStyle::hinge) << "the configuration's default";
    EXPECT_LT(player.currentFrame()->time, 1);

    finish();
    EXPECT_FALSE(player.isAnimating());
    EXPECT_TRUE(panel().isShown());

    // The main shortcut hides the panel with its conceal and shows it again with the reveal.
    panel().toggleFromKeyboardShortcut();
    EXPECT_TRUE(player.isAnimating());
    finish();
    EXPECT_FALSE(panel().isShown());
    panel().toggleFromKeyboardShortcut();
    EXPECT_TRUE(player.isAnimating());
    finish();
    EXPECT_TRUE(panel().isShown());
    EXPECT_FALSE(player.isAnimating());
}

TEST_F(PanelPresentationStartupTest, ACentredPanelPlaysTheStoredCentredStyle)
{
    start([](QuaymarkConfiguration& c) {
        c.appSettings.displayPosition = PanelDisplayPosition::center;
        c.appearance.centeredPanelAnimationStyle = CenteredPanelAnimationStyle::butterfly;
    });
    PanelRevealPlayer& player = panel().revealPlayer();
    ASSERT_TRUE(player.isAnimating());
    ASSERT_TRUE(player.currentFrame().has_value());
    EXPECT_EQ(player.currentFrame()->centeredStyle, std::optional(CenteredPanelAnimationStyle::butterfly));
    // The real panel's surface seen through the wings' outline, and its content on the two wings.
    ASSERT_NE(player.overlay(), nullptr);
    ASSERT_EQ(player.overlay()->layers().size(), 3);
    EXPECT_TRUE(player.overlay()->layers()[0].shape.has_value());
    for (int wing = 1; wing <= 2; ++wing) {
        EXPECT_TRUE(player.overlay()->layers()[wing].transform.has_value());
        EXPECT_FALSE(player.overlay()->layers()[wing].picture.isNull());
    }
    EXPECT_DOUBLE_EQ(player.duration(), 0.3);
    finish();
    EXPECT_FALSE(player.isAnimating());

    // Switched off in the configuration, the centred panel comes and goes at once.
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.centeredPanelAnimationEnabled = false; });
    panel().toggleFromKeyboardShortcut();
    EXPECT_FALSE(player.isAnimating());
    EXPECT_FALSE(panel().isShown());
    panel().toggleFromKeyboardShortcut();
    EXPECT_FALSE(player.isAnimating());
    EXPECT_TRUE(panel().isShown());
}

} // namespace
} // namespace quaymark
