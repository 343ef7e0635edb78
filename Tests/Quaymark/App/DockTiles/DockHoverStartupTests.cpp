#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QMenu>
#include <QThread>

// The started program's dock row follows the pointer through the hover tracker: a tile the
// pointer rests on grows to 1.14 through the one magnifier, and a menu puts the hover away.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class DockHoverStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(false);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    HorizontalTileStrip* startAndShowStrip()
    {
        startDelegate();
        PanelController* panel = delegate->mainPanel() ? &delegate->mainPanel()->panel() : nullptr;
        if (!panel)
            return nullptr;
        if (!panel->isShown())
            panel->toggleFromKeyboardShortcut();
        HorizontalTileStrip* strip = nullptr;
        for (int i = 0; i < 40 && !(strip && strip->isVisible()); ++i) {
            scheduler.advance(100ms);
            QCoreApplication::processEvents();
            auto* dock = dynamic_cast<DockPanel*>(panel->panel());
            auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
            strip = view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
        }
        return strip;
    }

    // The tile's growth runs on real time: waited for with a generous deadline.
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return done();
    }
};

TEST_F(DockHoverStartup, ATileThePointerRestsOnGrowsAndAMenuPutsTheHoverAway)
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
    sendMouseEvent(strip, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(strip->hoveredIndex(), -1); // found at the next frame, not at the event
    scheduler.advance(tracker.frameInterval());
    EXPECT_EQ(strip->hoveredIndex(), second);
    EXPECT_EQ(magnifier.magnifiedKey(), std::optional(strip->hoverKey(id)));
    EXPECT_TRUE(waitFor([&] { return strip->tileScale(second) > 1.13; })) << strip->tileScale(second);
    EXPECT_DOUBLE_EQ(strip->tileScale(dock_row_tiles::ownTile(*strip)), 1.0);

    // A menu of the program opens: the tile leaves at once and shrinks back.
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(strip->mapToGlobal(centre));
    QCoreApplication::processEvents();
    EXPECT_EQ(tracker.activeMenuCount(), 1);
    EXPECT_EQ(strip->hoveredIndex(), -1);
    EXPECT_EQ(magnifier.magnifiedKey(), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return strip->tileScale(second) == 1.0; }));
    menu.hide();
    QCoreApplication::processEvents();
    scheduler.advance(tracker.frameInterval());
    EXPECT_EQ(strip->hoveredIndex(), second); // the resting pointer is looked at again
    EXPECT_FALSE(tracker.isFramePending());
}

} // namespace
