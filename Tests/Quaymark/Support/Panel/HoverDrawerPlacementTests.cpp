#include "Support/Panel/HoverDrawerPlacement.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Role = HoverDrawerLayoutRole;

struct BesideCase {
    const char* name;
    QSizeF size;
    QRectF main;
    Role role;
    QRectF expected;
};

const QRectF kVisible{0, 0, 1440, 875};

class BesidePanelTest : public ::testing::TestWithParam<BesideCase> {};

TEST_P(BesidePanelTest, Frame)
{
    const auto& c = GetParam();
    EXPECT_EQ(HoverDrawerPlacement::besidePanel(c.size, c.main, kVisible, 8, c.role), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, BesidePanelTest,
    ::testing::Values(
        BesideCase{"quickTopAligned", {400, 500}, {8, 8, 360, 859}, Role::quick, {376, 367, 400, 500}},
        BesideCase{"anchoredCentred", {260, 200}, {8, 8, 360, 859}, Role::anchored, {376, 337.5, 260, 200}},
        // Too wide for the room: pushed left so its right edge stays 8 inside, but never past the
        // left margin.
        BesideCase{"pushedLeft", {1200, 500}, {8, 8, 360, 859}, Role::quick, {232, 367, 1200, 500}},
        BesideCase{"leftMarginWins", {1600, 500}, {8, 8, 360, 859}, Role::quick, {8, 367, 1600, 500}},
        // An anchored drawer beside a panel near the bottom is lifted 8 above it.
        BesideCase{"liftedFromBottom", {260, 300}, {8, 8, 360, 200}, Role::anchored, {376, 8, 260, 300}},
        // Taller than the screen: the top margin wins.
        BesideCase{"topMarginWins", {260, 1000}, {8, 8, 360, 859}, Role::quick, {376, -133, 260, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HoverDrawerSizeTest, WidthWithinTheRoomAndHeightWithinTheScreen)
{
    HoverDrawerPlacement::SizingRules rules;
    rules.width = [](double available) { return std::min(available, 780.0); };
    rules.minWidth = 360;
    rules.minHeight = 320;
    const HoverDrawerPlacement::SizingInputs beside{{8, 8, 360, 859}, kVisible, 1, false};
    // Room: 1440 - 368 - 16 = 1056; the drawer wants 780; as tall as the panel.
    EXPECT_EQ(HoverDrawerPlacement::size(rules, beside), QSizeF(780, 859));

    // Little room: never narrower than the minimum beside a side panel...
    const HoverDrawerPlacement::SizingInputs cramped{{8, 8, 1200, 859}, kVisible, 1, false};
    EXPECT_EQ(HoverDrawerPlacement::size(rules, cramped).width(), 360);
    // ...but beside a centred panel a quick drawer takes the room there is, at least 1 point.
    const HoverDrawerPlacement::SizingInputs centred{{8, 8, 1200, 859}, kVisible, 1, true};
    EXPECT_EQ(HoverDrawerPlacement::size(rules, centred).width(), 216);
    const HoverDrawerPlacement::SizingInputs noRoom{{8, 8, 1500, 859}, kVisible, 1, true};
    EXPECT_EQ(HoverDrawerPlacement::size(rules, noRoom).width(), 1);

    // The height never exceeds the visible height minus 16, unless the minimum is larger.
    const HoverDrawerPlacement::SizingInputs tall{{8, 8, 360, 2000}, kVisible, 1, false};
    EXPECT_EQ(HoverDrawerPlacement::size(rules, tall).height(), 859);
    rules.minHeight = 900;
    EXPECT_EQ(HoverDrawerPlacement::size(rules, tall).height(), 900);

    // An owner-managed height keeps the window's own, raised to the minimum.
    rules.minHeight = 320;
    rules.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    EXPECT_EQ(HoverDrawerPlacement::size(rules, beside).height(), 320);
    const HoverDrawerPlacement::SizingInputs owned{{8, 8, 360, 859}, kVisible, 500, false};
    EXPECT_EQ(HoverDrawerPlacement::size(rules, owned).height(), 500);
}

TEST(HoverDrawerCorridorTest, SpansFromTheAnchorToTheDrawer)
{
    const QRectF anchor = HoverDrawerPlacement::anchorFrame({300, 400});
    EXPECT_EQ(anchor, QRectF(272, 372, 56, 56));
    // Drawer to the right: from the anchor (less the tolerance) to the drawer's near edge.
    const QRectF corridor = HoverDrawerPlacement::bridgeFrame(anchor, {376, 100, 260, 600}, 12);
    EXPECT_EQ(corridor, QRectF(316, 360, 72, 80));
    // A drawer overlapping the anchor: at least 1 point wide, centred on the anchor.
    EXPECT_EQ(HoverDrawerPlacement::bridgeFrame(anchor, {200, 100, 260, 600}, 12), QRectF(188, 360, 152, 80));
    EXPECT_EQ(HoverDrawerPlacement::bridgeFrame(std::nullopt, {376, 100, 260, 600}, 12), QRectF());
}

TEST(HoverDrawerSlideTest, StartAndEndFrames)
{
    const QRectF finalFrame{376, 100, 260, 600};
    const QRectF main{8, 8, 360, 859};
    EXPECT_EQ(HoverDrawerPlacement::slideFrame(finalFrame, main, HoverDrawerOpeningPresentation::offsetFromFinal, 12),
              QRectF(364, 100, 260, 600));
    // From the panel's edge: just right of it, at most 8 left of the final place.
    EXPECT_EQ(HoverDrawerPlacement::slideFrame(finalFrame, main, HoverDrawerOpeningPresentation::fromMainPanelEdge, 12),
              QRectF(370, 100, 260, 600));
    EXPECT_EQ(HoverDrawerPlacement::slideFrame({600, 100, 260, 600}, main, HoverDrawerOpeningPresentation::fromMainPanelEdge, 12),
              QRectF(592, 100, 260, 600));
}

} // namespace
} // namespace quaymark
