#include "Services/DockTiles/AppContextMenuAnchor.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct MenuAnchorCase {
    const char* name;
    double x;
    double menuWidth;
    double submenuWidth;
    QRectF visible;
    double expected;
};

// A 1440-wide visible frame from x = 0 unless a row says otherwise.
const QRectF anchorWideFrame(0, 25, 1440, 875);

class AppContextMenuAnchorTest : public ::testing::TestWithParam<MenuAnchorCase> {};

TEST_P(AppContextMenuAnchorTest, MovesOnlyAsFarLeftAsTheMenuAndItsWidestSubmenuNeed)
{
    const MenuAnchorCase& row = GetParam();
    EXPECT_DOUBLE_EQ(AppContextMenuAnchor::adjustedX(row.x, row.menuWidth, row.submenuWidth, row.visible), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppContextMenuAnchorTest,
    ::testing::Values(
        // No submenu: never moved, even at the right edge.
        MenuAnchorCase{"noSubmenuAtTheEdge", 1435, 200, 0, anchorWideFrame, 1435},
        MenuAnchorCase{"negativeSubmenuWidth", 1435, 200, -5, anchorWideFrame, 1435},
        // 240 + 200 + 4 = 444 reserved: 300 left of the edge moves to 1440 - 452.
        MenuAnchorCase{"narrowSubmenuReserves240", 1140, 200, 100, anchorWideFrame, 1440 - 452},
        // A wider submenu reserves its own width.
        MenuAnchorCase{"wideSubmenuReservesItsWidth", 1140, 200, 300, anchorWideFrame, 1440 - 8 - 504},
        // Far enough left: unchanged.
        MenuAnchorCase{"alreadyFarEnoughLeft", 400, 200, 100, anchorWideFrame, 400},
        // Left of the visible frame: moved in to its left edge plus 8.
        MenuAnchorCase{"leftOfTheFrame", -30, 200, 100, anchorWideFrame, 8},
        // A screen narrower than the reserved width plus 16: its left edge plus 8.
        MenuAnchorCase{"screenTooNarrow", 300, 200, 100, QRectF(1000, 0, 450, 600), 1008},
        // A second screen to the right: its own frame counts.
        MenuAnchorCase{"secondScreen", 2800, 200, 100, QRectF(1440, 0, 1440, 900), 2880 - 452}),
    [](const ::testing::TestParamInfo<MenuAnchorCase>& info) { return std::string(info.param.name); });

} // namespace
