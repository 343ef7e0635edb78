#include "Support/Panel/PanelCompositionLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quaymark {
namespace {

struct FrameCase {
    const char* name;
    PanelDisplayPosition position;
    QRectF visible;
    double width;
    QRectF expected;
};

class PanelMainFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PanelMainFrameTest, RestingFrame)
{
    const auto& c = GetParam();
    EXPECT_EQ(PanelCompositionLayout::mainFrame(c.position, c.visible, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PanelMainFrameTest,
    ::testing::Values(
        FrameCase{"side", PanelDisplayPosition::side, {0, 0, 1440, 875}, 360, {8, 8, 360, 859}},
        FrameCase{"sidePinnedOffsetScreen", PanelDisplayPosition::sidePinned, {1440, 70, 1920, 1010}, 300, {1448, 78, 300, 994}},
        // A short visible frame still gives a 320-point side panel, taller than the frame.
        FrameCase{"sideShort", PanelDisplayPosition::side, {0, 0, 800, 300}, 240, {8, 8, 240, 320}},
        FrameCase{"centerShort", PanelDisplayPosition::center, {0, 0, 800, 300}, 240, {280, 0, 240, 300}},
        // H = 1000: 760 high; 120 free above and below, or a twelfth of 240 (20) above.
        FrameCase{"center", PanelDisplayPosition::center, {0, 0, 1000, 1000}, 420, {290, 120, 420, 760}},
        FrameCase{"centerTop", PanelDisplayPosition::centerTop, {0, 0, 1000, 1000}, 420, {290, 220, 420, 760}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WidthCase {
    const char* name;
    PanelDisplayPosition position;
    double panelWidth;
    std::optional<double> centeredWidth;
    double expected;
};

class PanelWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PanelWidthTest, ClampedPerPosition)
{
    const auto& c = GetParam();
    AppSettings settings;
    settings.displayPosition = c.position;
    settings.panelWidth = c.panelWidth;
    settings.centeredPanelWidth = c.centeredWidth;
    EXPECT_EQ(PanelCompositionLayout::panelWidth(settings), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, PanelWidthTest,
                         ::testing::Values(WidthCase{"sideNarrow", PanelDisplayPosition::side, 100, 500, 240},
                                           WidthCase{"sideAtMinimum", PanelDisplayPosition::sidePinned, 240, {}, 240},
                                           WidthCase{"sideWide", PanelDisplayPosition::side, 900, {}, 620},
                                           WidthCase{"sideInRange", PanelDisplayPosition::side, 333, 700, 333},
                                           WidthCase{"centeredWide", PanelDisplayPosition::center, 300, 700, 620},
                                           WidthCase{"centeredDefault", PanelDisplayPosition::centerTop, 300, {}, 420},
                                           WidthCase{"sideNotANumber", PanelDisplayPosition::side, std::nan(""), {}, 240},
                                           WidthCase{"centeredNotANumber", PanelDisplayPosition::center, 300, std::nan(""), 240}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuickCase {
    const char* name;
    QSizeF drawer;
    QRectF visible;
    QRectF panel;
    QRectF expected;
};

class QuickDrawerLayoutTest : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickDrawerLayoutTest, DrawerBesideTheCentredPanel)
{
    const auto& c = GetParam();
    const auto layout = PanelCompositionLayout::quickDrawerLayout(c.drawer, c.visible, c.panel, 8);
    EXPECT_EQ(layout.panelFrame, c.panel);
    EXPECT_EQ(layout.drawerFrame, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, QuickDrawerLayoutTest,
    ::testing::Values(
        // Fits: top edges aligned.
        QuickCase{"fits", {400, 500}, {0, 0, 1920, 1080}, {750, 160, 420, 760}, {1178, 420, 400, 500}},
        // Too wide: narrowed to the free width minus twice the gap.
        QuickCase{"narrowed", {780, 500}, {0, 0, 1440, 900}, {510, 100, 420, 700}, {938, 300, 494, 500}},
        // No room at all: 1 point, never less.
        QuickCase{"noRoom", {780, 500}, {0, 0, 1000, 900}, {580, 100, 420, 700}, {1008, 300, 1, 500}},
        // Taller than the panel top allows: lowered to the top margin.
        QuickCase{"lowered", {400, 2000}, {0, 0, 1920, 1080}, {750, 160, 420, 760}, {1178, 8, 400, 1064}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quaymark
