#include "Views/Panel/PanelSwipeRecognizer.hpp"

#include <gtest/gtest.h>

#include <QList>

#include <optional>
#include <string>

using namespace quaymark;

namespace {

using SwipePhase = PanelSwipeScroll::Phase;

// One scroll event of a case: its phase and deltas, and what else differs from a plain gesture
// event over the list in its own window; `after` is the time that passes before it.
struct SwipeStep {
    SwipePhase phase = SwipePhase::changed;
    double dx = 0;
    double dy = 0;
    bool momentum = false;
    bool inside = true;
    bool ownWindow = true;
    bool inverted = false;
    int after = 0; // milliseconds
};

struct SwipeCase {
    std::string name;
    QList<SwipeStep> steps;
    // The swipes reported, in order (true: toward the next page).
    QList<bool> expected;
};

SwipeStep swipeBegan(double dx = 0, double dy = 0, bool inside = true)
{
    return {SwipePhase::began, dx, dy, false, inside};
}
SwipeStep swipeMoved(double dx, double dy = 0)
{
    return {SwipePhase::changed, dx, dy};
}
SwipeStep swipeEnded(int after = 0)
{
    SwipeStep step{SwipePhase::ended};
    step.after = after;
    return step;
}

QList<bool> runSwipeCase(const QList<SwipeStep>& steps)
{
    ManualClock clock;
    PanelSwipeRecognizer recognizer(clock);
    QList<bool> reported;
    for (const SwipeStep& step : steps) {
        clock.advance(Duration(step.after));
        PanelSwipeScroll scroll;
        scroll.phase = step.phase;
        scroll.momentum = step.momentum;
        scroll.inViewWindow = step.ownWindow;
        scroll.visibleRect = QRectF(0, 0, 300, 400);
        scroll.location = step.inside ? QPointF(150, 200) : QPointF(150, 450);
        scroll.delta = QPointF(step.dx, step.dy);
        scroll.inverted = step.inverted;
        if (const std::optional<bool> swipe = recognizer.handle(scroll))
            reported.append(*swipe);
    }
    return reported;
}

class PanelSwipeRecognizerTable : public ::testing::TestWithParam<SwipeCase> {};

} // namespace

TEST_P(PanelSwipeRecognizerTable, ReportsWhatTheGestureMeans)
{
    EXPECT_EQ(runSwipeCase(GetParam().steps), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, PanelSwipeRecognizerTable,
    ::testing::Values(
        SwipeCase{"MostlyVerticalReportsNothing", {swipeBegan(), swipeMoved(30, 20), swipeMoved(30, 20), swipeEnded()}, {}},
        SwipeCase{"HorizontalAgainstLittleVerticalReportsOnce", {swipeBegan(), swipeMoved(30, 10), swipeMoved(30, 15), swipeEnded()}, {true}},
        SwipeCase{"ExactlyFiftyIsNotEnough", {swipeBegan(), swipeMoved(25), swipeMoved(25), swipeEnded()}, {}},
        SwipeCase{"JustPastFiftyIs", {swipeBegan(), swipeMoved(25), swipeMoved(25.5), swipeEnded()}, {true}},
        SwipeCase{"NegativeDeltaWithoutNaturalScrollingIsTowardThePrevious", {swipeBegan(), swipeMoved(-60), swipeEnded()}, {false}},
        SwipeCase{"PositiveDeltaWithoutNaturalScrollingIsTowardTheNext", {swipeBegan(), swipeMoved(60), swipeEnded()}, {true}},
        SwipeCase{"TheBeganEventCountsToo", {swipeBegan(40), swipeMoved(11)}, {true}},
        SwipeCase{"ASecondSwipeInTheSameGestureReportsNothing",
                  {swipeBegan(), swipeMoved(60), swipeMoved(-120), swipeMoved(200), swipeMoved(-300), swipeEnded()},
                  {true}},
        SwipeCase{"AGestureStartedOutsideTheVisiblePartReportsNothing",
                  {swipeBegan(0, 0, false), swipeMoved(80), swipeMoved(80), swipeEnded()},
                  {}},
        SwipeCase{"MomentumNeverReports",
                  {{SwipePhase::changed, 80, 0, true}, {SwipePhase::changed, 80, 0, true}, {SwipePhase::changed, 80, 0, true}},
                  {}},
        SwipeCase{"MomentumAfterAGestureAddsNothing",
                  {swipeBegan(), swipeMoved(30), {SwipePhase::changed, 80, 0, true}, {SwipePhase::changed, 80, 0, true}, swipeEnded()},
                  {}},
        SwipeCase{"AMouseWheelHasNoPhasesAndReportsNothing",
                  {{SwipePhase::none, 120}, {SwipePhase::none, 120}, {SwipePhase::none, 120}},
                  {}},
        SwipeCase{"ChangesBeforeAnyBeganReportNothing", {swipeMoved(80), swipeMoved(80)}, {}},
        SwipeCase{"AnotherWindowsGestureReportsNothing",
                  {{SwipePhase::began, 0, 0, false, true, false}, {SwipePhase::changed, 80, 0, false, true, false}},
                  {}},
        SwipeCase{"AnEndedGestureLetsTheNextOneReportAtOnce",
                  {swipeBegan(), swipeMoved(60), swipeEnded(), swipeBegan(), swipeMoved(-60), swipeEnded()},
                  {true, false}},
        SwipeCase{"WithoutItsEndTheNextSecondIsIgnored",
                  {swipeBegan(), swipeMoved(60), {SwipePhase::began, 0, 0, false, true, true, false, 900}, swipeMoved(-80), swipeMoved(-80)},
                  {true}},
        SwipeCase{"AfterTheSecondAGestureReportsAgain",
                  {swipeBegan(), swipeMoved(60), {SwipePhase::began, 0, 0, false, true, true, false, 1000}, swipeMoved(-80)},
                  {true, false}},
        SwipeCase{"AGestureBegunInsideTheLockStaysSilentAfterIt",
                  {swipeBegan(), swipeMoved(60), {SwipePhase::began, 0, 0, false, true, true, false, 500}, {SwipePhase::changed, -80, 0, false, true, true, false, 600}},
                  {true}}),
    [](const ::testing::TestParamInfo<SwipeCase>& info) { return info.param.name; });

TEST(PanelSwipeRecognizer, NaturalScrollingTurnsTheDirectionAround)
{
    // The direction the fingers moved decides, whichever way the device reports it.
    struct Case {
        double dx;
        bool inverted;
        bool towardNext;
    };
    for (const Case& c : {Case{-60, true, true}, Case{60, true, false}, Case{60, false, true}, Case{-60, false, false}}) {
        SwipeStep step = swipeMoved(c.dx);
        step.inverted = c.inverted;
        EXPECT_EQ(runSwipeCase({swipeBegan(), step}), QList<bool>{c.towardNext}) << c.dx << " inverted " << c.inverted;
    }
}
