#include "Support/Shortcuts/EdgeAlignedShortcutGridLayout.hpp"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(EdgeAlignedShortcutGridLayout, PlacesTilesInCellsAndParksTheHiddenOne)
{
    QWidget host;
    auto* layout = new EdgeAlignedShortcutGridLayout(&host);
    EdgeAlignedShortcutGrid grid;
    grid.iconSize = 28;
    grid.itemHeight = 40;
    grid.minimumColumnSpacing = 8;
    grid.rowSpacing = 6;
    layout->setGrid(grid);
    QList<QWidget*> tiles;
    for (const char* key : {"s:A", "s:B", "s:C"}) {
        auto* tile = new QWidget;
        layout->addTile(tile, QString::fromUtf8(key));
        tiles.append(tile);
    }
    EXPECT_EQ(layout->heightForWidth(64), 40 + 6 + 40);

    grid.order = QStringList{"s:C", "s:A", "s:B"};
    grid.hiddenKey = QStringLiteral("s:A");
    grid.gapIndex = 0;
    layout->setGrid(grid);
    host.resize(100, 200);
    layout->setGeometry(QRect(0, 0, 100, 200));

    // 100 wide: three columns of 28, gaps of 8; gap first, then C, then B.
    EXPECT_EQ(tiles[2]->geometry(), QRect(36, 0, 28, 40));
    EXPECT_EQ(tiles[1]->geometry(), QRect(72, 0, 28, 40));
    EXPECT_EQ(tiles[0]->geometry().topLeft(), QPoint(-10000, 0));
    EXPECT_EQ(tiles[0]->parentWidget(), &host);
    EXPECT_EQ(layout->key(0), QStringLiteral("s:A"));
}

} // namespace
