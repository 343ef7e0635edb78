#include "Support/Settings/SettingsSliderModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {

// The panel-width slider: 240...620 in steps of 10, default 400, 150 points wide.
SettingsSliderModel widthSlider()
{
    return SettingsSliderModel{.lower = 240, .upper = 620, .step = 10, .defaultValue = 400, .thumbSize = 15,
                               .defaultMarkerSize = 5};
}

constexpr double kWidth = 150;

// x of a raw value in the 150-point slider (inverse of the drag mapping).
double xFor(const SettingsSliderModel& m, double raw)
{
    return m.thumbSize / 2 + (kWidth - m.thumbSize) * (raw - m.lower) / (m.upper - m.lower);
}

struct DragCase {
    const char* name;
    SettingsSliderModel model;
    double x;
    double expected;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class SettingsSliderDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(SettingsSliderDragTest, SnapsToTheStepFromTheLowerBoundAndClamps)
{
    const DragCase& c = GetParam();
    const auto value = c.model.valueAt(c.x, kWidth);
    ASSERT_TRUE(value.has_value());
    EXPECT_DOUBLE_EQ(*value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSliderDragTest,
    ::testing::Values(
        DragCase{"LeftOfHalfThumbGivesLower", widthSlider(), 3, 240},
        DragCase{"BeyondRightGivesUpper", widthSlider(), 149, 620},
        DragCase{"FarOutsideBothWays", widthSlider(), 10000, 620},
        DragCase{"JustBelowHalfStepRoundsDown", widthSlider(), xFor(widthSlider(), 243), 240},
        DragCase{"HalfStepRoundsAwayFromZero", widthSlider(), xFor(widthSlider(), 245.0001), 250},
        DragCase{"OffGridTopReachesUpper",
                 SettingsSliderModel{.lower = 0, .upper = 25, .step = 10, .defaultValue = 0}, 150, 25},
        DragCase{"StepsCountFromLowerNotZero",
                 SettingsSliderModel{.lower = 3, .upper = 23, .step = 5, .defaultValue = 3},
                 7.5 + 135 * (9.0 / 20.0), 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSliderModelTest, HalfwayBetweenStepsGoesUp)
{
    // Exactly on a half step (15 / 10 = 1.5) the value rounds away from zero.
    SettingsSliderModel m{.lower = 0, .upper = 100, .step = 10, .defaultValue = 0, .thumbSize = 0};
    EXPECT_DOUBLE_EQ(*m.valueAt(15, 100), 20);
    EXPECT_DOUBLE_EQ(*m.valueAt(14.9, 100), 10);
}

TEST(SettingsSliderModelTest, PositionsPutTheThumbEdgesAtTheEnds)
{
    const auto m = widthSlider();
    EXPECT_DOUBLE_EQ(m.thumbCenterX(240, kWidth), 7.5);
    EXPECT_DOUBLE_EQ(m.thumbCenterX(620, kWidth), 142.5);
    EXPECT_DOUBLE_EQ(m.thumbCenterX(430, kWidth), 75);
    // Outside the range the thumb is drawn clamped at an end.
    EXPECT_DOUBLE_EQ(m.thumbCenterX(100, kWidth), 7.5);
    EXPECT_DOUBLE_EQ(m.thumbCenterX(9000, kWidth), 142.5);
    EXPECT_DOUBLE_EQ(m.defaultMarkerCenterX(kWidth), 7.5 + 135 * (160.0 / 380.0));
    // At the lower bound the fill is half the thumb, never under 3 points.
    EXPECT_DOUBLE_EQ(m.fillWidth(240, kWidth), 7.5);
    SettingsSliderModel tiny = m;
    tiny.thumbSize = 4;
    EXPECT_DOUBLE_EQ(tiny.fillWidth(240, kWidth), 3);
    // A slider narrower than its thumb lays out in the thumb's width.
    EXPECT_DOUBLE_EQ(m.thumbCenterX(620, 5), 7.5);
}

TEST(SettingsSliderModelTest, EmptyRangeDrawsEverythingAtHalfTheThumb)
{
    SettingsSliderModel m{.lower = 10, .upper = 10, .step = 1, .defaultValue = 10, .thumbSize = 15};
    EXPECT_DOUBLE_EQ(m.thumbCenterX(10, kWidth), 7.5);
    EXPECT_DOUBLE_EQ(m.defaultMarkerCenterX(kWidth), 7.5);
    SettingsSliderModel reversed{.lower = 20, .upper = 10, .step = 1, .defaultValue = 15, .thumbSize = 15};
    EXPECT_DOUBLE_EQ(reversed.thumbCenterX(15, kWidth), 7.5);
}

TEST(SettingsSliderModelTest, DefaultToleranceAndTicks)
{
    const auto m = widthSlider();
    EXPECT_DOUBLE_EQ(m.tolerance(), 5);
    EXPECT_TRUE(m.isAtDefault(400));
    EXPECT_TRUE(m.isAtDefault(404.9));
    EXPECT_FALSE(m.isAtDefault(405));
    EXPECT_FALSE(m.isAtDefault(410));

    EXPECT_TRUE(m.entersDefault(410, 400)) << "onto the default from outside ticks";
    EXPECT_FALSE(m.entersDefault(400, 400)) << "staying on it does not";
    EXPECT_FALSE(m.entersDefault(400, 410)) << "leaving does not";
    EXPECT_TRUE(m.entersDefault(390, 400)) << "coming back ticks again";

    SettingsSliderModel fine{.lower = 0, .upper = 1, .step = 0.00001, .defaultValue = 0.5};
    EXPECT_DOUBLE_EQ(fine.tolerance(), 0.0001);
}

TEST(SettingsSliderModelTest, AccessibilityStepsAreBoundedButNotSnapped)
{
    const auto m = widthSlider();
    EXPECT_DOUBLE_EQ(m.incremented(243), 253);
    EXPECT_DOUBLE_EQ(m.incremented(615), 620);
    EXPECT_DOUBLE_EQ(m.decremented(243), 240);
    EXPECT_DOUBLE_EQ(m.decremented(400), 390);
}

TEST(SettingsSliderModelTest, InvalidModelsWriteNothing)
{
    for (double step : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SettingsSliderModel m = widthSlider();
        m.step = step;
        EXPECT_FALSE(m.isValid());
        EXPECT_FALSE(m.valueAt(50, kWidth).has_value()) << "step " << step;
    }
    SettingsSliderModel m = widthSlider();
    m.upper = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(m.valueAt(50, kWidth).has_value());
    EXPECT_FALSE(widthSlider().valueAt(std::nan(""), kWidth).has_value());
}

TEST(SettingsSliderModelTest, DisplayIntegerTruncatesTowardZeroAndSaturates)
{
    EXPECT_EQ(SettingsSliderModel::displayInteger(399.9), 399);
    EXPECT_EQ(SettingsSliderModel::displayInteger(-2.7), -2);
    EXPECT_EQ(SettingsSliderModel::displayInteger(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(SettingsSliderModel::displayInteger(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(SettingsSliderModel::displayInteger(std::nan("")), 0);
}

} // namespace
