#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupDrag.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

// The tile strip as the started program has it: its tiles follow the dock row's one order, in
// which running applications that are not kept stand behind every pinned tile. Dragging the first
// tile of the demo desktop's strip behind the last one keeps that application in the Dock right
// behind the pinned tiles, where it already stood, and saves the order; after a restart the strip
// shows the same order. The tile is pressed, pulled and let go through XTest where the server
// shows it, under openbox (TileDragStartupOnX11 under Xvfb; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString horizontalOrderKey = QStringLiteral("Quaymark.horizontalRunningAppOrder.v1");

struct TileDragNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class TileDragStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The panel's views read and write the program's shared configuration; the test puts the
        // strip's order back.
        QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
        const QStringList before = shared.configuration().runningApps.horizontalOrder;
        restoreOrder = [before] {
            QuaymarkConfigurationStore::shared().updateConfiguration(
                [&](QuaymarkConfiguration& c) { c.runningApps.horizontalOrder = before; });
        };
        shared.updateConfiguration([](QuaymarkConfiguration& c) { c.runningApps.horizontalOrder.clear(); });
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<TileDragNoLoginItems>();
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        if (restoreOrder)
            restoreOrder();
    }

    // Starts the program and shows its panel; the panel's tile strip.
    HorizontalTileStrip* startAndShowStrip()
    {
        startDelegate();
        EXPECT_TRUE(delegate->didStart());
        if (!delegate->mainPanel())
            return nullptr;
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i) {
            scheduler.advance(200ms);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    }

    std::function<void()> restoreOrder;
};

// The strip's tiles dragged with the real pointer; the program's clock moves only in the case's steps.
class TileDragOnX11 : public TileDragStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TileDragStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(TileDragStartup::SetUp());
        // The screens and the pointer are the X server's.
        platform.displays = std::make_shared<platform::QtDisplays>();
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        user.releaseButtonsAndMenus();
        TileDragStartup::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(TileDragOnX11, ATileDroppedOnANewSlotIsSavedAndShownThereAfterARestart)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    const QStringList shown = dock_row_tiles::ownTileIDs(*strip);
    ASSERT_GE(shown.size(), 3) << "the demo desktop runs several applications";

    // Press the first tile, drag it past the centre of the last one and let go there.
    const QPoint endInStrip = strip->tileFrame(dock_row_tiles::ownTile(*strip, int(shown.size()) - 1)).center() + QPoint(2, 0);
    const std::optional<QPoint> end = user.onScreen(strip, endInStrip);
    ASSERT_TRUE(end.has_value()) << "the panel rests on the screen";
    ASSERT_TRUE(quaymark::testing::pressOn(user, strip, strip->tileFrame(dock_row_tiles::ownTile(*strip)).center()));
    user.moveAlong(QCursor::pos() + QPoint(QApplication::startDragDistance() + 1, 0));
    ASSERT_TRUE(user.stepUntil([&] { return strip->isDragging(); })) << "the strip's own drag carries the tile";
    user.moveAlong(*end);
    ASSERT_TRUE(quaymark::testing::releaseLeft(user));
    ASSERT_TRUE(user.stepUntil([&] { return !strip->isDragging(); }));

    // The old per-strip order is no longer written; the dock order holds the tile, now kept.
    const QStringList expected = shown;
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    EXPECT_EQ(shared.value(horizontalOrderKey, QString()), QString());
    EXPECT_EQ(dock_row_tiles::ownTileIDs(*strip), expected);
    const QString firstKey = strip->tileKeys().at(dock_row_tiles::ownTile(*strip));
    EXPECT_TRUE(firstKey.startsWith(QStringLiteral("a:")));
    const QStringList saved = configuration->value(QStringLiteral("Quaymark.unifiedDockOrder.v1"), QStringList());
    EXPECT_TRUE(saved.contains(firstKey));
    EXPECT_FALSE(configuration->configuration().keptApps.isEmpty());

    // The file holds it: a store opened on it, as at the next start, reads the same order.
    ASSERT_TRUE(configuration->flush().has_value());
    {
        QuaymarkConfigurationStore reopened(configuration->filePath());
        EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.unifiedDockOrder.v1"), QStringList()), saved);
    }

    // Restart: the new panel's strip shows the saved order.
    delegate.reset();
    QCoreApplication::processEvents();
    HorizontalTileStrip* restarted = startAndShowStrip();
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(dock_row_tiles::ownTileIDs(*restarted), expected);
}

} // namespace
