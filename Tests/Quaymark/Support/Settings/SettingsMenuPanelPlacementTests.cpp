#include "Support/Settings/SettingsMenuPanelPlacement.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// A 1440 x 900 screen whose visible frame leaves out a 25-point menu bar at the top and a
// 70-point Dock at the bottom (y grows upwards).
const QRectF kMenuVisible(0, 70, 1440, 805);

struct PlacementCase {
    const char* name;
    QRectF anchor;
    QSizeF panel;
    std::optional<QRectF> visible;
    QPointF expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SettingsMenuPanelPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SettingsMenuPanelPlacementTest, PlacesThePanel)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(SettingsMenuPanelPlacement::origin(c.anchor, c.panel, c.visible), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMenuPanelPlacementTest,
    ::testing::Values(
        // Right edges aligned, top 4 points under the control.
        PlacementCase{"BelowRightAligned", QRectF(600, 500, 120, 34), QSizeF(200, 150), kMenuVisible, QPointF(520, 346)},
        // The bottom would come lower than 8 points above the visible bottom: above the control.
        PlacementCase{"NearBottomGoesAbove", QRectF(600, 150, 120, 34), QSizeF(200, 150), kMenuVisible,
                      QPointF(520, 188)},
        // Exactly 8 points above the bottom is still fine below.
        PlacementCase{"ExactlyAtBottomMarginStaysBelow", QRectF(600, 232, 120, 34), QSizeF(200, 150), kMenuVisible,
                      QPointF(520, 78)},
        // Too tall for either side: above, past the top of the frame.
        PlacementCase{"TooTallGoesAboveUnclamped", QRectF(600, 400, 120, 34), QSizeF(200, 900), kMenuVisible,
                      QPointF(520, 438)},
        // Starting at or left of 8 points inside the left edge: exactly 8 inside.
        PlacementCase{"LeftMarginAtBoundary", QRectF(0, 500, 208, 34), QSizeF(200, 100), kMenuVisible, QPointF(8, 396)},
        PlacementCase{"LeftMarginBeyond", QRectF(0, 500, 50, 34), QSizeF(200, 100), kMenuVisible, QPointF(8, 396)},
        // Right side past 8 inside the right edge: moved left to exactly 8 inside.
        PlacementCase{"RightMargin", QRectF(1400, 500, 60, 34), QSizeF(200, 100), kMenuVisible, QPointF(1232, 396)},
        // Wider than the frame less 16: the right margin wins, left of the left margin.
        PlacementCase{"WiderThanFrameRightWins", QRectF(600, 500, 120, 34), QSizeF(1430, 100), kMenuVisible,
                      QPointF(2, 396)},
        // A screen whose visible frame does not start at 0.
        PlacementCase{"SecondScreenLeftMargin", QRectF(1440, 500, 100, 34), QSizeF(200, 100),
                      QRectF(1440, 0, 1920, 1080), QPointF(1448, 396)},
        // No screen: the plain position, even off-screen.
        PlacementCase{"NoScreenUnchanged", QRectF(0, 10, 50, 34), QSizeF(200, 150), std::nullopt,
                      QPointF(-150, -144)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
