#include "Support/Panel/PanelPresentationTimeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quaymark {
namespace {

namespace Timeline = PanelPresentationTimeline;
constexpr double kTimelineNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PanelPresentationTimelineTest, ASideAnimationLastsTheDistanceLeftTimesItsRate)
{
    struct Case {
        PanelAnimationStyle style;
        bool shown;
        double from;
        double seconds;
    };
    const Case cases[] = {
        {PanelAnimationStyle::hinge, true, 0, 0.52},
        {PanelAnimationStyle::hingeInward, true, 0, 0.52},
        {PanelAnimationStyle::magnetic, true, 0, 0.52},
        {PanelAnimationStyle::reveal, true, 0, 0.46},
        {PanelAnimationStyle::hinge, true, 0.5, 0.26},
        {PanelAnimationStyle::reveal, true, 0.75, 0.115},
        {PanelAnimationStyle::hinge, false, 1, 0.12},
        {PanelAnimationStyle::reveal, false, 1, 0.12},
        {PanelAnimationStyle::magnetic, false, 0.5, 0.06},
        // Nothing left to go, or no rate: the shortest animation still plays.
        {PanelAnimationStyle::hinge, true, 1, 0.001},
        {PanelAnimationStyle::hinge, false, 0, 0.001},
        {PanelAnimationStyle::off, true, 0, 0.001},
        {PanelAnimationStyle::hinge, true, kTimelineNaN, 0.52},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Timeline::sideDuration(c.style, c.shown, c.from), c.seconds, 1e-12)
            << qPrintable(toRaw(c.style)) << " shown " << c.shown << " from " << c.from;
    }
}

TEST(PanelPresentationTimelineTest, TheCentredStylesHaveFixedLengths)
{
    struct Case {
        CenteredPanelAnimationStyle style;
        bool shown;
        double seconds;
    };
    const Case cases[] = {{CenteredPanelAnimationStyle::off, true, 0.001},
                          {CenteredPanelAnimationStyle::off, false, 0.001},
                          {CenteredPanelAnimationStyle::butterfly, true, 0.3},
                          {CenteredPanelAnimationStyle::butterfly, false, 0.3},
                          {CenteredPanelAnimationStyle::curtain, true, 0.22},
                          {CenteredPanelAnimationStyle::curtain, false, 0.165}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Timeline::centeredDuration(c.style, c.shown), c.seconds) << qPrintable(toRaw(c.style));
}

TEST(PanelPresentationTimelineTest, ThePositionRunsLinearlyFromWhereTheAnimationStarted)
{
    struct Case {
        const char* name;
        Timeline::State state;
        double now;
        double position;
    };
    const Case cases[] = {
        {"at rest", {0.3, 0.7, 10, 0.2, false}, 10.1, 0.7},
        {"at its start", {0, 1, 10, 0.52, true}, 10, 0},
        {"half-way through a show", {0, 1, 10, 0.52, true}, 10.26, 0.5},
        {"a hide from the middle", {0.5, 0, 10, 0.06, true}, 10.03, 0.25},
        {"past its end", {0.5, 0, 10, 0.06, true}, 11, 0},
        {"a clock behind its start", {0.2, 1, 10, 0.4, true}, 9, 0.2},
        {"without a length", {0.2, 1, 10, 0, true}, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Timeline::position(c.state, c.now), c.position, 1e-12) << c.name;
}

TEST(PanelPresentationTimelineTest, AShareFallsBetweenTwoKeyframes)
{
    struct Case {
        qsizetype count;
        double share;
        qsizetype index;
        double fraction;
    };
    const Case cases[] = {
        {65, 0, 0, 0},         {65, 1, 63, 1},        {65, 0.5, 32, 0},  {65, 1.0 / 128, 0, 0.5},
        {65, 0.75 + 1.0 / 256, 48, 0.25}, {65, -1, 0, 0}, {65, 2, 63, 1}, {65, kTimelineNaN, 0, 0},
        {2, 0.3, 0, 0.3},      {1, 0.5, 0, 0},        {0, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        const Timeline::KeyframeSpan span = Timeline::locate(c.count, c.share);
        EXPECT_EQ(span.index, c.index) << c.count << " " << c.share;
        EXPECT_NEAR(span.fraction, c.fraction, 1e-12) << c.count << " " << c.share;
    }
}

TEST(PanelPresentationTimelineTest, KeyframesSampleTheProfileOverThePartTravelled)
{
    // A profile whose samples are not linear in time, so a partial range shows its own knots.
    PanelRevealMotion::Profile profile;
    for (int i = 0; i < 65; ++i) {
        const double t = i / 64.0;
        profile.samples.append({t * t, t, 1 - t, 100 * t});
    }
    const auto values = Timeline::keyframes(profile, 0.8, 0.2);
    ASSERT_EQ(values.size(), 65);
    for (int i = 0; i <= 64; i += 16) {
        const PanelRevealMotion::Sample expected = profile.sample(0.8 - 0.6 * i / 64.0);
        EXPECT_NEAR(values[i].progress, expected.progress, 1e-12) << i;
        EXPECT_NEAR(values[i].opacity, expected.opacity, 1e-12) << i;
        EXPECT_NEAR(values[i].contentOpacity, expected.contentOpacity, 1e-12) << i;
        EXPECT_NEAR(values[i].contentX, expected.contentX, 1e-9) << i;
    }

    // Between keyframes the values mix linearly; at a keyframe they are its own.
    const auto atKeyframe = Timeline::sampleKeyframes(values, 0.25);
    EXPECT_EQ(atKeyframe, values[16]);
    const auto between = Timeline::sampleKeyframes(values, 0.25 + 0.5 / 64);
    EXPECT_NEAR(between.progress, (values[16].progress + values[17].progress) / 2, 1e-12);
    EXPECT_NEAR(between.contentX, (values[16].contentX + values[17].contentX) / 2, 1e-12);
    EXPECT_EQ(Timeline::sampleKeyframes(values, 1), values.back());

    // A show at rest: every keyframe is the resting sample.
    const auto still = Timeline::keyframes(profile, 1, 1);
    EXPECT_EQ(still.front(), still.back());
    EXPECT_EQ(Timeline::sampleKeyframes({}, 0.5), PanelRevealMotion::Sample{});
}

} // namespace
} // namespace quaymark
