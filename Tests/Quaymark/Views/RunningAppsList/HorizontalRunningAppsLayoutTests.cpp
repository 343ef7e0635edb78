#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

HorizontalRunningAppsLayout strip(int count)
{
    return {count, 34, 40, 8, 8};
}
} // namespace

TEST(HorizontalRunningAppsLayout, ColumnsFitWithTheSpareWidthSpreadOverTheGaps)
{
    struct Case {
        HorizontalRunningAppsLayout layout;
        double width;
        int columns;
        double gap;
    };
    const Case cases[] = {
        {strip(10), 300, 7, (300.0 - 238) / 6},
        {{15, 34, 40, 10, 10}, 300, 7, (300.0 - 238) / 6}, // (300 + 10) / 44 = 7.04
        {strip(10), 34, 1, 0},                               // exactly one tile wide
        {strip(10), 75, 1, 0},                               // not yet room for a second tile
        {strip(10), 76, 2, 8},                               // just room for two
        {strip(10), 120, 3, 9},                              // the spare 18 points shared by two gaps
        {strip(10), 20, 1, 0},                               // narrower than a tile
        {strip(10), 0, 1, 0},
        {strip(10), -50, 1, 0},
        {strip(10), kNaN, 1, 0},
        {strip(10), kInfinity, 1, 0},
        {{10, -8, 40, 8, 8}, 300, 1, 0},                     // no column step
        {{10, 34, 40, kNaN, 8}, 300, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " icon " << c.layout.iconSize);
        const auto columns = c.layout.columns(c.width);
        EXPECT_EQ(columns.count, c.columns);
        EXPECT_NEAR(columns.gap, c.gap, 1e-9);
    }
}

TEST(HorizontalRunningAppsLayout, SizeCountsRowsOfAppCountWhateverIsProposed)
{
    struct Case {
        HorizontalRunningAppsLayout layout;
        double proposedWidth;
        QSizeF expected;
    };
    const Case cases[] = {
        {{15, 34, 40, 10, 10}, 300, {300, 40 * 3 + 10 * 2}},
        {strip(10), 300, {300, 40 * 2 + 8}},
        {strip(3), kNaN, {34, 40 * 3 + 8 * 2}},      // ideal size: one tile wide, one column
        {strip(3), 0, {34, 40 * 3 + 8 * 2}},
        {strip(3), 10, {34, 40 * 3 + 8 * 2}},        // never narrower than a tile
        {strip(7), 300, {300, 40}},                  // one full row
        {strip(8), 300, {300, 40 * 2 + 8}},          // one tile more starts a row
        {strip(0), 300, {300, 0}},
        {strip(-2), kNaN, {34, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.layout.appCount << " width " << c.proposedWidth);
        EXPECT_EQ(c.layout.size(c.proposedWidth), c.expected);
    }
}

TEST(HorizontalRunningAppsLayout, PlacementSpreadsColumnsEdgeToEdgeAndStartsEveryRowAtTheLeft)
{
    const HorizontalRunningAppsLayout layout{15, 34, 40, 10, 10};
    const QRectF bounds(20, 100, 300, 140);
    const QList<QRectF> frames = layout.placements(15, bounds);
    ASSERT_EQ(frames.size(), 15);
    const double gap = (300.0 - 34 * 7) / 6;
    for (int i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(frames[i].x(), 20 + (34 + gap) * (i % 7), 1e-9);
        EXPECT_DOUBLE_EQ(frames[i].y(), 100 + 50.0 * (i / 7));
        EXPECT_EQ(frames[i].size(), QSizeF(34, 40));
    }
    EXPECT_NEAR(frames[1].x() - 20, 44.33, 0.01);
    EXPECT_NEAR(frames[6].right(), bounds.right(), 1e-9) << "the last column ends at the right edge";
    EXPECT_DOUBLE_EQ(frames[14].x(), bounds.left()) << "the unfilled last row starts at the left edge";
}

TEST(HorizontalRunningAppsLayout, PlacesOnlyTheTilesAppCountCovers)
{
    struct Case {
        int appCount;
        int tiles;
        double width;
        int placed;
    };
    const Case cases[] = {
        {4, 6, 300, 4}, // more tiles than counted: the rest are not placed
        {6, 4, 300, 4}, // fewer: all of them
        {0, 5, 300, 0},
        {-1, 5, 300, 0},
        {3, 3, 10, 3},  // narrower than a tile: one column at the left edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.appCount << " of " << c.tiles);
        const HorizontalRunningAppsLayout layout = strip(c.appCount);
        const QList<QRectF> frames = layout.placements(c.tiles, QRectF(0, 0, c.width, 500));
        ASSERT_EQ(frames.size(), c.placed);
        if (c.width < layout.iconSize)
            for (int i = 0; i < frames.size(); ++i) {
                EXPECT_DOUBLE_EQ(frames[i].x(), 0);
                EXPECT_DOUBLE_EQ(frames[i].y(), 48.0 * i);
                EXPECT_DOUBLE_EQ(frames[i].width(), 34);
            }
    }
}

TEST(HorizontalRunningAppsLayout, InsertionIndexMovesPastATileAtItsCentre)
{
    struct Case {
        double x, y, width;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 300, 0},    {16, 0, 300, 0},  {20, 0, 300, 1},   // first centre at 17
        {299, 0, 300, 7},                                         // slot after the row's last tile
        {0, 48, 300, 7},   {20, 48, 300, 8},                      // second row
        {0, 500, 300, 10},                                        // below the last row
        {0, 0, 0, 0},      {30, 0, 0, 1},     {30, 96, 0, 3},     // one column
        {-40, -40, 300, 0},                                       // above and left of the strip
        {kInfinity, kNaN, 300, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " w" << c.width);
        EXPECT_EQ(strip(10).insertionIndex({c.x, c.y}, c.width), c.expected);
    }
}

// A held-open cell: the tiles at and after it stand one cell on, a wrapped tile starts the next
// row, and the strip grows by a row when the gap needs one.
TEST(HorizontalRunningAppsLayout, AGapPushesTheTilesAtAndAfterItOneCellOn)
{
    // 76 points wide: two columns 42 apart (34 + 8).
    struct Case {
        int count;
        std::optional<int> gap;
        int tile;
        QPointF origin;
    };
    const Case cases[] = {
        {3, std::nullopt, 1, {42, 0}}, {3, 1, 0, {0, 0}},  {3, 1, 1, {0, 48}},
        {3, 1, 2, {42, 48}},           {3, 0, 0, {42, 0}}, {3, 3, 2, {0, 48}}, // a gap after the last tile
    };
    for (const Case& c : cases) {
        HorizontalRunningAppsLayout layout = strip(c.count);
        layout.gapIndex = c.gap;
        EXPECT_EQ(layout.tileFrame(c.tile, 76).topLeft(), c.origin) << c.count << " tiles, gap " << c.gap.value_or(-1) << ", tile " << c.tile;
    }
    HorizontalRunningAppsLayout layout = strip(4);
    EXPECT_EQ(layout.size(76).height(), 88) << "two rows";
    layout.gapIndex = 2;
    EXPECT_EQ(layout.cellCount(), 5);
    EXPECT_EQ(layout.size(76).height(), 136) << "the gap takes a third row";
    layout = strip(0);
    layout.gapIndex = 0;
    EXPECT_EQ(layout.size(76).height(), 40) << "an empty row shows the gap";
}
