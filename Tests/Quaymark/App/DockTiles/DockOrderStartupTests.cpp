#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/DockTiles/MainGridDropZone.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QApplication>

// The dock row as the started program has it: its tiles follow the one dock order; a running
// application's tile dragged to the front with the mouse is kept in the Dock there, the order is
// saved, and a second start on the same home shows it there again.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct DockOrderNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class DockOrderStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<DockOrderNoLoginItems>();
    }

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

    static QStringList shownOnly(const QStringList& saved, const QStringList& shown)
    {
        QStringList result;
        for (const QString& key : saved)
            if (shown.contains(key))
                result.append(key);
        return result;
    }

    QStringList savedKeys() const
    {
        return DockOrderSavedKeys::decode(configuration->withConfiguration(
            [](const QuaymarkConfiguration& c) { return c.preferences.value(DockOrderSavedKeys::configurationKey); }));
    }
};

TEST_F(DockOrderStartup, ARunningAppDraggedToTheFrontIsKeptThereAndShownThereAfterARestart)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->followsDockOrder());
    ASSERT_NE(delegate->dockTiles(), nullptr);
    EXPECT_TRUE(IconDragController::shared().isRegistered(&delegate->dockTiles()->dropZone()));
    const QStringList keys = strip->tileKeys();
    ASSERT_GE(keys.size(), 3) << "the demo desktop runs several applications";
    EXPECT_EQ(keys.last(), UnifiedDockOrder::trashKey()) << "the Trash is shown, last";
    qsizetype last = -1;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].startsWith(QStringLiteral("a:")))
            last = i;
    ASSERT_GT(last, 0);
    const QString dragged = keys[last];
    EXPECT_TRUE(savedKeys().isEmpty());

    // Press the last running application's tile, drag it over the left half of the first tile
    // and let go there.
    const QPoint start = strip->tileFrame(int(last)).center();
    sendMouseEvent(strip, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouseEvent(strip, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0), Qt::NoButton,
                   Qt::LeftButton);
    ASSERT_TRUE(strip->isDragging());
    ASSERT_TRUE(delegate->dockTiles()->order().session().isDragging());
    const QPoint end = strip->tileFrame(0).topLeft() + QPoint(3, strip->tileFrame(0).height() / 2);
    sendMouseEvent(strip, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(strip->tileKeys().first(), dragged) << "the row follows the draft while the tile is dragged";
    sendMouseEvent(strip, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    ASSERT_FALSE(strip->isDragging());
    EXPECT_FALSE(delegate->dockTiles()->order().session().isDragging());

    // The saved order leads with the dragged tile among the tiles the strip shows (the built-in
    // drawer shortcuts, which the strip shows no tile for, keep their places before it).
    const QStringList saved = shownOnly(savedKeys(), keys);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.first(), dragged);
    QString firstApplication;
    for (const QString& key : keys)
        if (firstApplication.isEmpty() && key.startsWith(QStringLiteral("a:")))
            firstApplication = key;
    EXPECT_FALSE(saved.contains(firstApplication)) << "the other running applications stay out of the saved order";
    EXPECT_EQ(strip->tileKeys().first(), dragged);
    bool kept = false;
    for (const RunningAppInfo& app : delegate->appState()->runningApps())
        kept = kept || (UnifiedDockOrder::appKey(app.id) == dragged && app.isKeptInDock);
    EXPECT_TRUE(kept) << "a temporary application dropped on the row is kept in the Dock";

    // A second start on the same home reads the order back.
    ASSERT_TRUE(configuration->flush().has_value());
    delegate.reset();
    QCoreApplication::processEvents();
    HorizontalTileStrip* restarted = startAndShowStrip();
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(shownOnly(delegate->dockTiles()->order().saved(), keys).value(0), dragged);
    ASSERT_FALSE(restarted->tileKeys().isEmpty());
    EXPECT_EQ(restarted->tileKeys().first(), dragged);
}

// An icon dragged in from the drawer over the row: the tiles part where it would land, the
// gap follows the pointer, and the row closes again when the icon leaves.
TEST_F(DockOrderStartup, AnIncomingIconOpensAGapTheTilesPartFor)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    const int tiles = int(strip->tileKeys().size());
    ASSERT_GE(tiles, 3);
    QList<QRect> before;
    for (int i = 0; i < tiles; ++i)
        before.append(strip->tileFrame(i));
    MainGridDropZone& zone = delegate->dockTiles()->dropZone();
    const IconDragItem incoming{IconDragItem::Kind::quickApp, QStringLiteral("bundle:org.example.incoming"), std::nullopt};
    const auto over = [&](int tile) {
        const QRect frame = before[tile];
        return QPointF(strip->mapToGlobal(QPoint(frame.left() + 2, frame.center().y())));
    };

    zone.iconDragMoved(incoming, over(1));
    EXPECT_EQ(delegate->dockTiles()->order().session().incomingIndex(), std::optional(1));
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::optional(1));
    EXPECT_EQ(strip->tileFrame(0), before[0]);
    for (int i = 1; i + 1 < tiles; ++i)
        EXPECT_EQ(strip->tileFrame(i), before[i + 1]) << "tile " << i << " moved one cell on";
    EXPECT_EQ(strip->tileKeys().size(), tiles) << "the gap is no tile";

    zone.iconDragMoved(incoming, over(0));
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::optional(0));
    EXPECT_EQ(strip->tileFrame(0), before[1]);

    zone.iconDragExited(incoming);
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::nullopt);
    for (int i = 0; i < tiles; ++i)
        EXPECT_EQ(strip->tileFrame(i), before[i]) << "tile " << i << " back in its place";
}

} // namespace
