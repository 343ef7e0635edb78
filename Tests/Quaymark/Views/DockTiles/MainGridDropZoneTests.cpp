#include "Views/DockTiles/MainGridDropZone.hpp"

#include "Quaymark/Services/DockTiles/DockOrderTestState.hpp"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {


// A grid of 34-point icons, 40 points high, 8 apart, in a widget with 10-point margins whose
// contents are 218 points wide: 5 columns of 34 with 12-point gaps.
class MainGridDropZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setContentsMargins(10, 10, 10, 10);
        grid.resize(238, 120);
        grid.move(100, 100);
        grid.show();
        layout.iconSize = 34;
        layout.itemHeight = 40;
        layout.minimumColumnSpacing = 8;
        layout.rowSpacing = 8;
        state.inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"), urlShortcut(uuidB, "https://b"),
                                           urlShortcut(uuidC, "https://c")};
        MainGridDropZoneAnchor anchor;
        anchor.view = [this]() -> QWidget* { return &grid; };
        anchor.layout = [this]() -> std::optional<HorizontalRunningAppsLayout> { return layout; };
        anchor.state = &state;
        anchor.addQuickApp = [this](const LaunchpadAppDragPayload& payload) -> std::optional<QString> {
            added.append(payload.appPath);
            return addedKey;
        };
        zone.updateAnchor(std::move(anchor));
    }

    // The centre of a slot's cell on screen.
    QPointF slotPoint(int slot, int count)
    {
        const auto frame = zone.screenIconFrame(slot, count);
        EXPECT_TRUE(frame.has_value());
        return frame ? frame->center() : QPointF();
    }

    static IconDragItem tile(const QString& key) { return IconDragItem{IconDragItem::Kind::dockTile, key}; }
    static IconDragItem app(const QString& path)
    {
        LaunchpadAppDragPayload payload;
        payload.id = QStringLiteral("bundle:x");
        payload.name = QStringLiteral("X");
        payload.appPath = path;
        return IconDragItem::quickApp(payload);
    }

    QWidget grid;
    HorizontalRunningAppsLayout layout;
    DockOrderTestState state;
    UnifiedDockOrder order{UnifiedDockOrder::Environment{}};
    MainGridDropZone zone{order};
    QStringList added;
    std::optional<QString> addedKey = QStringLiteral("s:ADDED");
};

TEST_F(MainGridDropZoneTest, SlotGeometrySpreadsTheColumnsOverTheGridAndOneColumnHasNoSpacing)
{
    const auto geometry = zone.geometry(3);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->columns, 5);
    EXPECT_DOUBLE_EQ(geometry->columnSpacing, 12);
    EXPECT_EQ(zone.screenIconFrame(1, 3), QRectF(QPointF(grid.mapToGlobal(QPoint(10, 10))) + QPointF(46, 0), QSizeF(34, 34)));

    grid.resize(70, 120); // 50 points of content: narrower than two icons
    const auto narrow = zone.geometry(3);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(narrow->columns, 1);
    EXPECT_DOUBLE_EQ(narrow->columnSpacing, 0);
    EXPECT_EQ(narrow->slot(QPointF(45, 50), 3), 1);
}

TEST_F(MainGridDropZoneTest, ADockTileMovesSlotBySlotAndItsDropCommitsOnceLanded)
{
    order.session().begin(skey(uuidC), &state);
    zone.iconDragMoved(tile(skey(uuidC)), slotPoint(0, 3));
    EXPECT_EQ(order.session().draft()->first(), skey(uuidC));
    // Right of the last column and below the tiles: the last slot.
    zone.iconDragMoved(tile(skey(uuidC)), QPointF(grid.mapToGlobal(QPoint(233, 115))));
    EXPECT_EQ(order.session().draft()->last(), skey(uuidC));

    const auto drop = zone.iconDragDropped(tile(skey(uuidC)), slotPoint(1, 3));
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->landing, *zone.screenIconFrame(1, 3));
    EXPECT_TRUE(order.saved().isEmpty()) << "nothing is saved before the icon landed";
    drop->commit();
    EXPECT_EQ(order.saved(), (QStringList{skey(uuidA), skey(uuidC), skey(uuidB)}));
    EXPECT_FALSE(order.session().isDragging());
}

TEST_F(MainGridDropZoneTest, ADockTileOfAnotherDragNeitherMovesNorCommits)
{
    order.session().begin(skey(uuidA), &state);
    zone.iconDragMoved(tile(skey(uuidB)), slotPoint(2, 3));
    EXPECT_EQ(order.session().draft()->first(), skey(uuidA));
    EXPECT_FALSE(zone.iconDragDropped(tile(skey(uuidB)), slotPoint(2, 3)).has_value());
    zone.iconDragExited(tile(skey(uuidA)));
    EXPECT_TRUE(order.session().isDraggedOutside());
    EXPECT_FALSE(zone.iconDragDropped(IconDragItem{IconDragItem::Kind::reorder, skey(uuidA)}, slotPoint(0, 3)).has_value());
}

TEST_F(MainGridDropZoneTest, AnApplicationOpensAGapWhoseSlotCountIsFixedUntilItLeaves)
{
    DockOrderTestState empty;
    MainGridDropZoneAnchor anchor = zone.anchor();
    anchor.state = &empty;
    zone.updateAnchor(anchor);
    zone.iconDragMoved(app("/apps/x.desktop"), QPointF(grid.mapToGlobal(QPoint(200, 100))));
    EXPECT_EQ(order.session().incomingIndex(), 0) << "an empty grid: one slot";
    EXPECT_EQ(zone.incomingCount(), 1);
    empty.inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"), urlShortcut(uuidB, "https://b")};
    zone.iconDragMoved(app("/apps/x.desktop"), QPointF(grid.mapToGlobal(QPoint(200, 100))));
    EXPECT_EQ(zone.incomingCount(), 1) << "tiles that appear while it hovers change no count";
    zone.iconDragExited(app("/apps/x.desktop"));
    EXPECT_EQ(zone.incomingCount(), std::nullopt);
    EXPECT_EQ(order.session().incomingIndex(), std::nullopt);
    zone.iconDragMoved(app("/apps/x.desktop"), slotPoint(1, 3));
    EXPECT_EQ(zone.incomingCount(), 3);
    EXPECT_EQ(order.session().incomingIndex(), 1);
}

TEST_F(MainGridDropZoneTest, ADroppedApplicationLandsOnTheGapAndBecomesATileThere)
{
    const auto drop = zone.iconDragDropped(app("/apps/x.desktop"), slotPoint(1, 4));
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->landing, *zone.screenIconFrame(1, 4));
    EXPECT_EQ(zone.incomingCount(), std::nullopt);
    drop->commit();
    EXPECT_EQ(added, QStringList{QStringLiteral("/apps/x.desktop")});
    EXPECT_EQ(order.saved(), (QStringList{skey(uuidA), QStringLiteral("s:ADDED"), skey(uuidB), skey(uuidC)}));

    // No key back: the drop still lands, then the gap closes.
    addedKey.reset();
    const auto declined = zone.iconDragDropped(app("/apps/y.desktop"), slotPoint(0, 4));
    ASSERT_TRUE(declined.has_value());
    declined->commit();
    EXPECT_EQ(order.session().incomingIndex(), std::nullopt);
}

TEST_F(MainGridDropZoneTest, AHiddenGridIsNoTarget)
{
    EXPECT_TRUE(zone.iconDropFrameOnScreen().has_value());
    EXPECT_EQ(zone.iconDragDisplaySize(app("/apps/x.desktop")), QSizeF(34, 34));
    EXPECT_EQ(zone.iconDragDisplaySize(tile(skey(uuidA))), std::nullopt);
    grid.hide();
    EXPECT_FALSE(zone.iconDropFrameOnScreen().has_value());
    EXPECT_FALSE(zone.iconDragDropped(app("/apps/x.desktop"), QPointF(150, 150)).has_value());
    EXPECT_EQ(order.session().incomingIndex(), std::nullopt);
}

} // namespace
