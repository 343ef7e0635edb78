#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QMouseEvent>

// The tile strip as the started program has it: its tiles follow the dock row's one order, in
// which running applications that are not kept stand behind every pinned tile. Dragging the first
// tile of the demo desktop's strip behind the last one keeps that application in the Dock right
// behind the pinned tiles, where it already stood, and saves the order; after a restart the strip
// shows the same order.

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

TEST_F(TileDragStartup, ATileDroppedOnANewSlotIsSavedAndShownThereAfterARestart)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    const QStringList shown = dock_row_tiles::ownTileIDs(*strip);
    ASSERT_GE(shown.size(), 3) << "the demo desktop runs several applications";

    // Press the first tile, drag it past the centre of the last one and let go there.
    const QPoint start = strip->tileFrame(dock_row_tiles::ownTile(*strip)).center();
    sendMouseEvent(strip, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouseEvent(strip, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0), Qt::NoButton,
                  Qt::LeftButton);
    ASSERT_TRUE(strip->isDragging());
    const QPoint end = strip->tileFrame(dock_row_tiles::ownTile(*strip, int(shown.size()) - 1)).center() + QPoint(2, 0);
    sendMouseEvent(strip, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    sendMouseEvent(strip, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    ASSERT_FALSE(strip->isDragging());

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
