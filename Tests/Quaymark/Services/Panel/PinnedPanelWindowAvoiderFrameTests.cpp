#include "Services/Panel/PinnedPanelWindowAvoider.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// The visible frame of a screen with the Dock at the bottom, and the pinned side panel in it.
const QRectF kVisible{0, 70, 1512, 875};
const QRectF kPanel{8, 78, 360, 859};
// Right of the panel with an 8-point gap, 8 points inside the visible frame.
const QRectF kClear{376, 78, 1504 - 376, 859};

struct FrameCase {
    const char* name;
    QRectF window;
    std::optional<QRectF> result;
};

class AvoidingFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AvoidingFrameTest, MovesOnlyFullSizeWindowsOverThePanel)
{
    EXPECT_EQ(PinnedPanelWindowAvoider::avoidingFrame(GetParam().window, kVisible, kPanel), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AvoidingFrameTest,
    ::testing::Values(
        FrameCase{"fillsTheVisibleFrame", kVisible, kClear},
        FrameCase{"withinTheEightPointSlack", {8, 78, 1504 - 8, 875 - 8}, kClear},
        FrameCase{"largerThanTheScreen", {-20, 0, 1600, 1000}, kClear},
        FrameCase{"nineInFromTheLeft", {9, 70, 1503, 875}, std::nullopt},
        FrameCase{"nineShortOnTheRight", {0, 70, 1503, 875}, std::nullopt},
        FrameCase{"nineShortInHeight", {0, 70, 1512, 866}, std::nullopt},
        FrameCase{"anOrdinaryWindow", {400, 300, 800, 500}, std::nullopt},
        FrameCase{"alreadyMoved", kClear, std::nullopt},
        // Full size, but on the screen above: it does not touch the panel.
        FrameCase{"onAnotherScreen", {0, 982, 1512, 900}, std::nullopt},
        // Touching the panel's top edge only is no overlap.
        FrameCase{"onlyTouchingThePanel", {0, 937, 1512, 900}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quaymark
