#include "Views/HorizontalRunningAppsLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {
HorizontalRunningAppsLayout strip(int count)
{
    return {count, 34, 40, 8, 8};
}
} // namespace

TEST(HorizontalRunningAppsLayout, ColumnsFitWithTheSpareWidthSpreadOverTheGaps)
{
    const auto columns = strip(10).columns(300);
    EXPECT_EQ(columns.count, 7);
    EXPECT_NEAR(columns.gap, (300.0 - 238) / 6, 1e-9);
    EXPECT_EQ(strip(10).columns(0).count, 1);
    EXPECT_EQ(strip(10).columns(0).gap, 0);
    EXPECT_EQ(strip(10).columns(std::numeric_limits<double>::quiet_NaN()).count, 1);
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
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 300, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " w" << c.width);
        EXPECT_EQ(strip(10).insertionIndex({c.x, c.y}, c.width), c.expected);
    }
}

TEST(HorizontalRunningAppsLayout, SizeAndPlacementUseTheSameGrid)
{
    const auto layout = strip(10);
    EXPECT_EQ(layout.size(300), QSizeF(300, 40 * 2 + 8));
    EXPECT_EQ(strip(0).size(300).height(), 0);
    const QRectF eighth = layout.tileFrame(7, 300);
    EXPECT_DOUBLE_EQ(eighth.x(), 0);
    EXPECT_DOUBLE_EQ(eighth.y(), 48);
    EXPECT_NEAR(layout.tileFrame(1, 300).x(), 34 + (300.0 - 238) / 6, 1e-9);
}
