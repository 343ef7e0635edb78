// The settings drawer's tile grid: columns for a drawer width, and rows as tall as their tallest tile.
#include "Support/SettingsDrawer/SettingsItemGridLayout.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// The width the drawer's insets leave (the drawer's width less 30).
TEST(SettingsItemGridLayout, ColumnsForTheAvailableWidth)
{
    struct Case {
        int availableWidth;
        SettingsItemGrid grid;
    };
    for (const Case c : {Case{750, {110, 6}}, Case{370, {111, 3}}, Case{270, {126, 2}}, Case{100, {106, 1}},
                         Case{30, {106, 1}}, Case{-30, {106, 1}}, Case{230, {106, 2}}, Case{229, {229, 1}}}) {
        SCOPED_TRACE(c.availableWidth);
        EXPECT_EQ(SettingsItemGridLayout::gridLayout(c.availableWidth), c.grid);
    }
}

TEST(SettingsItemGridLayout, RowsTakeTheirTallestTileAndFillFromTheLeft)
{
    struct Case {
        const char* name;
        QList<int> heights;
        int columns;
        QList<QRect> frames;
        QSize size;
    };
    const Case cases[] = {
        {"no tiles", {}, 3, {}, {100 * 3 + 18 * 2, 0}},
        {"five tiles in two columns", {50, 50, 50, 50, 50}, 2,
         {{0, 0, 100, 50}, {118, 0, 100, 50}, {0, 68, 100, 50}, {118, 68, 100, 50}, {0, 136, 100, 50}}, {218, 186}},
        {"a taller neighbour", {50, 70, 40}, 2, {{0, 0, 100, 70}, {118, 0, 100, 70}, {0, 88, 100, 40}}, {218, 128}},
        {"one column", {30, 60}, 1, {{0, 0, 100, 30}, {0, 48, 100, 60}}, {100, 108}},
        {"no columns counts as one", {30, 60}, 0, {{0, 0, 100, 30}, {0, 48, 100, 60}}, {100, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsItemGridLayout::frames(c.heights, c.columns, 100), c.frames);
        EXPECT_EQ(SettingsItemGridLayout::size(c.heights, c.columns, 100), c.size);
    }
    EXPECT_EQ(SettingsItemGridLayout::frames({10}, 2, 100, {5, 7}).front(), QRect(5, 7, 100, 10));
}

// A tile that wants a given height.
class Tile final : public QWidget {
public:
    explicit Tile(int height)
        : m_height(height)
    {
    }
    QSize sizeHint() const override { return {40, m_height}; }

private:
    int m_height;
};

TEST(SettingsItemGridLayout, LaysOutRealWidgets)
{
    QWidget group;
    auto* grid = new SettingsItemGridLayout(&group);
    grid->setGrid(SettingsItemGridLayout::gridLayout(270));
    QList<Tile*> tiles;
    for (int height : {98, 124, 98}) {
        tiles.append(new Tile(height));
        grid->addWidget(tiles.back());
    }
    auto* hidden = new Tile(500);
    grid->addWidget(hidden);
    hidden->hide();
    group.show();
    grid->activate();
    EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, 126, 124));
    EXPECT_EQ(tiles[1]->geometry(), QRect(144, 0, 126, 124));
    EXPECT_EQ(tiles[2]->geometry(), QRect(0, 142, 126, 98));
    EXPECT_EQ(group.size(), QSize(270, 240)) << "the group takes the grid's size";
    EXPECT_EQ(grid->count(), 4);

    grid->setGrid({100, 3});
    grid->activate();
    EXPECT_EQ(tiles[2]->geometry(), QRect(236, 0, 100, 124));
    EXPECT_EQ(group.size(), QSize(336, 124));
    delete grid->takeAt(0);
    EXPECT_EQ(grid->count(), 3);
}

} // namespace
} // namespace quaymark
