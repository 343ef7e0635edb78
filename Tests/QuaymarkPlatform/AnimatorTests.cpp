#include "Foundation/Animator.hpp"
#include "Foundation/KeyframeTrack.hpp"
#include "Foundation/Scheduler.hpp"
#include "Foundation/Spring.hpp"
#include "Foundation/TimingCurve.hpp"
#include "Foundation/Transform3D.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quaymark {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(TimingCurveTest, ValuesAtChosenTimes)
{
    struct Case {
        const char* name;
        TimingCurve curve;
        double t;
        double expected;
    };
    const Case cases[] = {
        {"linear middle", TimingCurve::linear(), 0.25, 0.25},
        {"before the start", TimingCurve::easeInOut(), -0.5, 0},
        {"after the end", TimingCurve::easeOut(), 1.5, 1},
        {"not a number", TimingCurve::easeIn(), kNaN, 0},
        {"ease-in-out is symmetric", TimingCurve::easeInOut(), 0.5, 0.5},
        // Reference values of the standard curves.
        {"ease-in slow start", TimingCurve::easeIn(), 0.25, 0.0934},
        {"ease-out fast start", TimingCurve::easeOut(), 0.25, 0.3781},
        {"a Bézier equal to linear", TimingCurve::cubicBezier(1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3), 0.7, 0.7},
        {"overshooting control point", TimingCurve::cubicBezier(0.3, 1.6, 0.6, 1), 0.5, 1.1081},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.value(c.t), c.expected, 5e-4) << c.name;
}

TEST(TimingCurveTest, IsMonotonicForOrdinaryControlPoints)
{
    const TimingCurve curve = TimingCurve::cubicBezier(0.3, 0.65, 0.25, 1.0);
    double last = 0;
    for (int i = 1; i <= 200; ++i) {
        const double v = curve.value(i / 200.0);
        EXPECT_GE(v, last - 1e-9) << i;
        last = v;
    }
    EXPECT_DOUBLE_EQ(last, 1);
}

TEST(SpringTest, StartsAtZeroSettlesAtOneAndBouncesOnlyWhenUnderdamped)
{
    struct Case {
        const char* name;
        Spring spring;
        bool overshoots;
    };
    const Case cases[] = {
        {"critically damped", Spring::withResponse(0.4, 1), false},
        {"over-damped", Spring{1, 200, 60, 0}, false},
        {"bouncy", Spring::withResponse(0.4, 0.5), true},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.spring.value(0), 0) << c.name;
        const double settle = c.spring.settlingDuration();
        ASSERT_GT(settle, 0) << c.name;
        ASSERT_LT(settle, 10) << c.name;
        double peak = 0;
        for (double t = 0; t <= settle; t += 0.005)
            peak = std::max(peak, c.spring.value(t));
        EXPECT_EQ(peak > 1.001, c.overshoots) << c.name << " peak " << peak;
        for (double t = settle; t < settle + 1; t += 0.01)
            EXPECT_NEAR(c.spring.value(t), 1, 0.0011) << c.name << " after settling, at " << t;
        double lateSwing = 0;
        for (double t = settle * 0.5; t <= settle * 0.9; t += 0.002)
            lateSwing = std::max(lateSwing, std::abs(c.spring.value(t) - 1));
        EXPECT_GT(lateSwing, 0.001) << c.name << " settled too early";
    }
}

TEST(SpringTest, NonFiniteParametersStillGiveAFiniteMotion)
{
    const Spring broken{kNaN, kInfinity, kNaN, kNaN};
    EXPECT_TRUE(std::isfinite(broken.value(0.3)));
    EXPECT_TRUE(std::isfinite(broken.settlingDuration()));
}

TEST(KeyframeTrackTest, EvenlySpacedAndTimedKeys)
{
    const KeyframeTrack<double> even({0, 10, 40});
    EXPECT_DOUBLE_EQ(even.value(0), 0);
    EXPECT_DOUBLE_EQ(even.value(0.25), 5);
    EXPECT_DOUBLE_EQ(even.value(0.75), 25);
    EXPECT_DOUBLE_EQ(even.value(2), 40);
    EXPECT_DOUBLE_EQ(even.value(kNaN), 0);

    const KeyframeTrack<double> timed({0, 10, 40}, {0, 0.8, 1});
    EXPECT_DOUBLE_EQ(timed.value(0.4), 5);
    EXPECT_DOUBLE_EQ(timed.value(0.9), 25);

    EXPECT_DOUBLE_EQ(KeyframeTrack<double>().value(0.5), 0) << "an empty track gives the neutral value";
    EXPECT_DOUBLE_EQ(KeyframeTrack<double>({7}).value(0.5), 7);
}

TEST(Transform3DTest, FollowsTheRowVectorConventions)
{
    // Translate then rotate a quarter turn about z: (1, 0) -> (3, 0) -> (0, 3).
    const Transform3D moveThenTurn =
        Transform3D::translation(2, 0).concat(Transform3D::rotation(std::numbers::pi / 2, 0, 0, 1));
    const QPointF p = moveThenTurn.project({1, 0});
    EXPECT_NEAR(p.x(), 0, 1e-12);
    EXPECT_NEAR(p.y(), 3, 1e-12);
    // translated() applies its translation first.
    EXPECT_EQ(Transform3D::rotation(0.3, 0, 1, 0).translated(5, 0),
              Transform3D::translation(5, 0).concat(Transform3D::rotation(0.3, 0, 1, 0)));

    const Transform3D y = Transform3D::rotation(0.5, 0, 1, 0);
    EXPECT_DOUBLE_EQ(y.m[0][0], std::cos(0.5));
    EXPECT_DOUBLE_EQ(y.m[0][2], -std::sin(0.5));
    EXPECT_DOUBLE_EQ(y.m[2][0], std::sin(0.5));

    // The 2-D form projects the z = 0 plane the same way, perspective included.
    const Transform3D tilted = y.concat(Transform3D::perspective(1000)).concat(Transform3D::translation(10, 4));
    const QPointF direct = tilted.project({120, 80});
    const QPointF mapped = tilted.toQTransform().map(QPointF(120, 80));
    EXPECT_NEAR(direct.x(), mapped.x(), 1e-9);
    EXPECT_NEAR(direct.y(), mapped.y(), 1e-9);
}

class AnimatorTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    bool motion = true;
    Animator animator{scheduler, [this] { return motion; }};
    QList<double> frames;
    QList<Animator::Generation> completions;

    Animator::FrameAction record()
    {
        return [this](double v) { frames.append(v); };
    }
    Animator::Completion done()
    {
        return [this](Animator::Generation g) { completions.append(g); };
    }
};

TEST_F(AnimatorTest, StepsFramesOnTheClockAndCompletesOnceAtTheEnd)
{
    const auto generation = animator.animate(1, AnimationTiming::curve(0.2, TimingCurve::easeOut()), record(), done());
    EXPECT_TRUE(animator.isAnimating());
    ASSERT_EQ(frames.size(), 1);
    EXPECT_DOUBLE_EQ(frames.front(), 0) << "the first frame is drawn at the start";

    scheduler.advance(Duration(48));
    EXPECT_NEAR(animator.value(), TimingCurve::easeOut().value(0.048 / 0.2), 1e-9);
    EXPECT_TRUE(completions.isEmpty());

    scheduler.advance(Duration(160));
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_DOUBLE_EQ(animator.value(), 1);
    EXPECT_DOUBLE_EQ(frames.back(), 1) << "the last frame is the target exactly";
    EXPECT_EQ(completions, QList<Animator::Generation>{generation});
    for (qsizetype i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i], frames[i - 1]);

    scheduler.advance(Duration(500));
    EXPECT_EQ(completions.size(), 1) << "nothing more runs after the end";
    EXPECT_EQ(scheduler.pendingCount(), 0) << "the frame timer is gone";
}

TEST_F(AnimatorTest, AnAnimationDrawsOneFrameAtEachOfItsFrameIntervals)
{
    ASSERT_EQ(animator.frameInterval(), Animator::kFrameInterval);
    animator.animate(1, AnimationTiming::curve(10), record());
    for (int ms = 0; ms < 1000; ms += 2)
        scheduler.advance(Duration(2));
    // Over one second, besides the first at the start.
    EXPECT_EQ(frames.size() - 1, qsizetype(1000 / Animator::kFrameInterval.count())) << Animator::kFrameInterval.count() << " ms";
    animator.stop();
}

TEST_F(AnimatorTest, AReversalContinuesFromTheCurrentValueAndOnlyTheLastCompletes)
{
    const auto first = animator.animate(1, AnimationTiming::curve(0.2), record(), done());
    scheduler.advance(Duration(96)); // 0.48 of the way
    const double reached = animator.value();
    ASSERT_NEAR(reached, 0.48, 1e-9);

    frames.clear();
    const auto second = animator.animate(0, AnimationTiming::curve(0.1), record(), done());
    EXPECT_GT(second, first);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_DOUBLE_EQ(frames.front(), reached) << "no jump at the turn";
    scheduler.advance(Duration(48));
    EXPECT_NEAR(animator.value(), reached * (1 - 0.48), 1e-9);

    scheduler.advance(Duration(200));
    EXPECT_DOUBLE_EQ(animator.value(), 0);
    EXPECT_EQ(completions, QList<Animator::Generation>{second}) << "the superseded animation never completes";
}

TEST_F(AnimatorTest, StopAndSetValueSupersedeWithoutCompletion)
{
    animator.animate(1, AnimationTiming::curve(0.2), record(), done());
    scheduler.advance(Duration(32));
    animator.stop();
    const double stoppedAt = animator.value();
    scheduler.advance(Duration(500));
    EXPECT_DOUBLE_EQ(animator.value(), stoppedAt);

    animator.animate(0, AnimationTiming::curve(0.2), record(), done());
    animator.setValue(0.75);
    scheduler.advance(Duration(500));
    EXPECT_DOUBLE_EQ(animator.value(), 0.75);
    EXPECT_TRUE(completions.isEmpty());
}

TEST_F(AnimatorTest, FinishImmediatelyJumpsToTheTargetAndCompletesOnce)
{
    const auto generation = animator.animate(1, AnimationTiming::curve(0.3), record(), done());
    scheduler.advance(Duration(16));
    animator.finishImmediately();
    animator.finishImmediately();
    EXPECT_DOUBLE_EQ(animator.value(), 1);
    EXPECT_EQ(completions, QList<Animator::Generation>{generation});
    scheduler.advance(Duration(500));
    EXPECT_EQ(completions.size(), 1);
}

TEST_F(AnimatorTest, InstantPathsEndBeforeAnimateReturns)
{
    struct Case {
        const char* name;
        bool motionAllowed;
        AnimationTiming timing;
    };
    const Case cases[] = {
        {"motion not allowed", false, AnimationTiming::curve(0.3)},
        {"zero duration", true, AnimationTiming::curve(0)},
        {"negative duration", true, AnimationTiming::curve(-1)},
        {"not a number", true, AnimationTiming::curve(kNaN)},
        {"infinite", true, AnimationTiming::curve(kInfinity)},
    };
    for (const Case& c : cases) {
        animator.setValue(0);
        frames.clear();
        completions.clear();
        motion = c.motionAllowed;
        const auto generation = animator.animate(1, c.timing, record(), done());
        EXPECT_FALSE(animator.isAnimating()) << c.name;
        EXPECT_EQ(frames, QList<double>{1}) << c.name;
        EXPECT_EQ(completions, QList<Animator::Generation>{generation}) << c.name;
        EXPECT_EQ(scheduler.pendingCount(), 0) << c.name;
    }
}

TEST_F(AnimatorTest, ASpringRunsUntilItSettlesAndEndsExactlyAtTheTarget)
{
    const Spring spring = Spring::withResponse(0.3, 0.6);
    const auto timing = AnimationTiming::spring(spring);
    animator.animate(1, timing, record(), done());
    double peak = 0;
    while (animator.isAnimating()) {
        scheduler.advance(Animator::kFrameInterval);
        peak = std::max(peak, animator.value());
    }
    EXPECT_GT(peak, 1.001) << "the under-damped spring overshoots on the way";
    EXPECT_DOUBLE_EQ(animator.value(), 1);
    EXPECT_EQ(completions.size(), 1);
    EXPECT_NEAR(std::chrono::duration<double>(scheduler.clock().monotonic()).count(), timing.durationSeconds(), 0.017);
}

TEST_F(AnimatorTest, ACompletionMayStartTheNextAnimation)
{
    Animator::Generation chained = 0;
    animator.animate(1, AnimationTiming::curve(0.1), record(), [&](Animator::Generation) {
        chained = animator.animate(0, AnimationTiming::curve(0.1), record(), done());
    });
    scheduler.advance(Duration(112));
    EXPECT_TRUE(animator.isAnimating());
    scheduler.advance(Duration(112));
    EXPECT_DOUBLE_EQ(animator.value(), 0);
    EXPECT_EQ(completions, QList<Animator::Generation>{chained});
}

TEST_F(AnimatorTest, DestroyingTheAnimatorCancelsItsFrames)
{
    {
        Animator local(scheduler);
        local.animate(1, AnimationTiming::curve(1), record(), done());
        EXPECT_EQ(scheduler.pendingCount(), 1);
    }
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(Duration(2000));
    EXPECT_TRUE(completions.isEmpty());
}

} // namespace
} // namespace quaymark
