#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"
#include "Support/UnchangedFor.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QMenu>
#include <QPointer>

// The started program's dock row follows the pointer through the hover tracker: a tile the
// pointer rests on grows to 1.14 through the one magnifier, and a menu puts the hover away. On a
// real X server: the pointer moved along a path and the right click through XTest. Runs as
// DockHoverStartupOnX11 under Xvfb and openbox (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class DockHoverOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as DockHoverStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        quaymark::testing::forceReduceMotion(false);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        DemoDesktopStartup::TearDown();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // The strip once the panel shows it and rests where its reveal put it.
    HorizontalTileStrip* startAndShowStrip()
    {
        startDelegate();
        PanelController* panel = delegate->mainPanel() ? &delegate->mainPanel()->panel() : nullptr;
        if (!panel)
            return nullptr;
        if (!panel->isShown())
            panel->toggleFromKeyboardShortcut();
        HorizontalTileStrip* strip = nullptr;
        const auto shown = [&] {
            auto* dock = dynamic_cast<DockPanel*>(panel->panel());
            auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
            strip = view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
            return strip && strip->isVisible();
        };
        const auto origin = [&]() -> std::optional<QPoint> { return strip ? std::optional(strip->mapToGlobal(QPoint())) : std::nullopt; };
        auto rests = quaymark::testing::unchangedFor(10, origin);
        const QDeadlineTimer deadline(30000);
        while (!(shown() && rests()) && !deadline.hasExpired())
            settle(50ms);
        return shown() ? strip : nullptr;
    }

    // The user's mouse and keys on the X server the program runs on; its steps leave the
    // program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(DockHoverOnX11, ATileThePointerRestsOnGrowsAndAMenuPutsTheHoverAway)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_TRUE(strip && strip->isVisible());
    ASSERT_TRUE(strip->followsDockHover());
    const int second = dock_row_tiles::ownTile(*strip, 1);
    ASSERT_GE(second, 0);
    DockHoverTracker& tracker = delegate->dockTiles()->hoverTracker();
    DockHoverMagnifier& magnifier = delegate->dockTiles()->hoverMagnifier();
    const QString id = strip->tileIDs().at(second);
    ASSERT_NE(strip->hoverTarget(id), nullptr);

    const QPoint centre = strip->tileFrame(second).center();
    const std::optional<QPoint> onScreen = user.onScreen(strip, centre);
    ASSERT_TRUE(onScreen) << "the panel's window rests on the screen";
    desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*onScreen)));
    ASSERT_TRUE(user.moveOnto(*onScreen)) << "the program got the server's pointer event on the tile";
    EXPECT_EQ(strip->hoveredIndex(), -1); // found at the next frame, not at the event
    scheduler.advance(tracker.frameInterval());
    EXPECT_EQ(strip->hoveredIndex(), second);
    EXPECT_EQ(magnifier.magnifiedKey(), std::optional(strip->hoverKey(id)));
    // The tile's growth runs on real time.
    EXPECT_TRUE(user.stepUntil([&] { return strip->tileScale(second) > 1.13; })) << strip->tileScale(second);
    EXPECT_DOUBLE_EQ(strip->tileScale(dock_row_tiles::ownTile(*strip)), 1.0);

    // A right click on the tile opens its application's menu: the tile leaves at once and
    // shrinks back.
    const QPointer<QMenu> menu = quaymark::testing::rightClickForMenu(user, strip, centre);
    ASSERT_TRUE(menu) << "the right click opened the tile's menu";
    EXPECT_EQ(tracker.activeMenuCount(), 1);
    EXPECT_EQ(strip->hoveredIndex(), -1);
    EXPECT_EQ(magnifier.magnifiedKey(), std::nullopt);
    EXPECT_TRUE(user.stepUntil([&] { return strip->tileScale(second) == 1.0; }));

    // Escape closes it; the pointer never left the tile's place.
    user.key(quaymark::testing::X11StartupUser::keysymEscape);
    ASSERT_TRUE(user.stepUntil([&] { return !menu || !menu->isVisible(); })) << "Escape closed the menu";
    ASSERT_EQ(QCursor::pos(), *onScreen);
    ASSERT_TRUE(user.stepUntil([&] { return tracker.activeMenuCount() == 0 && strip->underMouse(); }))
        << "the pointer is over the row again";
    scheduler.advance(tracker.frameInterval());
    EXPECT_EQ(strip->hoveredIndex(), second); // the resting pointer is looked at again
    EXPECT_FALSE(tracker.isFramePending());
}

} // namespace
