// Pinch, spread and the top-centre tap, driven frame by frame through the simulated trackpad.
#include "TrackpadGestureFixture.hpp"

#include "Support/X11GestureWire.hpp"
#include "X11/X11GestureDecoders.hpp"

#include <QThread>

#include <limits>
#include <thread>
#include <variant>

namespace quaymark::trackpad_test {
namespace {

// One step of a gesture table: a frame, or time passing.
struct Wait {
    double seconds;
};
using Step = std::variant<MultitouchFrame, Wait>;

struct GestureCase {
    const char* name;
    QList<Step> steps;
    int drawerOpens;
    int desktopRequests;
    int drawerCloses;
    bool showingDesktop;
};

MultitouchFrame withContact(MultitouchFrame frame, int index, MultitouchContact contact)
{
    (*frame.touches)[index] = contact;
    return frame;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

class PinchAndSpreadTest : public TrackpadGestureFixture, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(PinchAndSpreadTest, FramesGiveTheExpectedEffects)
{
    listen(true, false);
    for (const Step& step : GetParam().steps) {
        if (const auto* wait = std::get_if<Wait>(&step))
            advance(wait->seconds);
        else
            feed(std::get<MultitouchFrame>(step));
    }
    EXPECT_EQ(drawerOpens, GetParam().drawerOpens);
    EXPECT_EQ(desktop.requestCount(), GetParam().desktopRequests);
    EXPECT_EQ(drawerCloses, GetParam().drawerCloses);
    EXPECT_EQ(desktop.isShowingDesktop(), GetParam().showingDesktop);
    EXPECT_EQ(toggles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PinchAndSpreadTest,
    ::testing::Values(
        // Ratio 0.70 and a drop of 0.06 pinch; the fingers staying down start over and the
        // cooldown keeps a second pinch from triggering.
        GestureCase{"PinchOpensTheDrawerOnce", {ring(0.20), ring(0.17), ring(0.14), ring(0.14), ring(0.09)}, 1, 0, 0, false},
        GestureCase{"RatioOfThreeQuartersIsNoPinch", {ring(0.20), ring(0.18), ring(0.15)}, 0, 0, 0, false},
        // Below 0.06 nothing starts; the next frame at 0.09 only becomes the start.
        GestureCase{"SmallStartNeverStarts", {ring(0.05), ring(0.02), ring(0.05), ring(0.09)}, 0, 0, 0, false},
        GestureCase{"WideStartCanPinch", {ring(0.55), ring(0.35)}, 1, 0, 0, false},
        GestureCase{"WideStartNeverSpreads", {ring(0.55), ring(0.72)}, 0, 0, 0, false},
        GestureCase{"SpreadShowsTheDesktop", {ring(0.20), ring(0.26)}, 0, 1, 0, true},
        // Ratio 1.25: too little.
        GestureCase{"SmallSpreadDoesNothing", {ring(0.20), ring(0.25)}, 0, 0, 0, false},
        GestureCase{"TwoPinchesWithinTheCooldown", {ring(0.20), ring(0.14), Wait{0.5}, ring(0.20), ring(0.14)}, 1, 0, 0, false},
        GestureCase{"TwoPinchesAfterTheCooldown", {ring(0.20), ring(0.14), Wait{0.9}, ring(0.20), ring(0.14)}, 2, 0, 0, false},
        // The pinch undoes the spread: the desktop mode is switched back, no drawer.
        GestureCase{"SpreadThenPinch", {ring(0.20), ring(0.30), Wait{0.9}, ring(0.30), ring(0.20)}, 0, 2, 0, false},
        // The spread undoes the pinch: the drawer closes, the desktop is left alone.
        GestureCase{"PinchThenSpread", {ring(0.20), ring(0.14), Wait{0.9}, ring(0.14), ring(0.20)}, 1, 0, 1, false},
        GestureCase{"SpreadWithinTheCooldownOfAPinch", {ring(0.20), ring(0.14), Wait{0.3}, ring(0.14), ring(0.20)}, 1, 0, 0, false},
        // Three fingers end the gesture: the pinch frame after it is only a new start.
        GestureCase{"ThreeFingersEndTheGesture", {ring(0.20), ring(0.18, 3), ring(0.14)}, 0, 0, 0, false},
        // A fifth finger starts a gesture of its own.
        GestureCase{"AnotherFingerCountStartsOver", {ring(0.20), ring(0.14, 5)}, 0, 0, 0, false},
        GestureCase{"NotANumberPositionMakesAContactInvalid",
                    {ring(0.20), withContact(ring(0.14), 0, {1, kTouching, kNaN, 0.5f, 0.2f}), ring(0.10)}, 0, 0, 0, false},
        GestureCase{"PositionOffTheSurfaceMakesAContactInvalid",
                    {ring(0.20), withContact(ring(0.14), 2, {3, kTouching, 1.2f, 0.5f, 0.2f}), ring(0.10)}, 0, 0, 0, false},
        GestureCase{"TinyContactIsInvalid", {ring(0.20), withContact(ring(0.14), 1, {2, kTouching, 0.5f, 0.64f, 0.0005f}), ring(0.10)},
                    0, 0, 0, false},
        // Records missing although four fingers are reported: no gesture.
        GestureCase{"FrameWithoutRecords", {ring(0.20), MultitouchFrame{4, std::nullopt}, ring(0.14)}, 0, 0, 0, false},
        // A fifth (invalid) record does not keep four valid ones from pinching.
        GestureCase{"InvalidExtraContactIsSkipped",
                    {withContact(ring(0.20, 5), 4, {5, kTouching, kNaN, kNaN, 0.2f}),
                     withContact(ring(0.14, 5), 4, {5, kTouching, kNaN, kNaN, 0.2f})},
                    1, 0, 0, false}),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

// The X server's touchpad gestures, as their bytes arrive, turned into frames for the recogniser:
// the pinch's scale carries the thresholds.
struct X11GestureCase {
    const char* name;
    QList<QByteArray> events;
    int drawerOpens;
    int desktopRequests;
};

class X11TouchpadGestureTest : public TrackpadGestureFixture, public ::testing::WithParamInterface<X11GestureCase> {};

TEST_P(X11TouchpadGestureTest, TheServersEventsGiveTheExpectedEffects)
{
    listen(true, false);
    for (const QByteArray& wire : GetParam().events) {
        const auto event = platform::decodeX11GestureEvent(wire, testing::gestureTestOpcode);
        ASSERT_TRUE(event.has_value());
        feed(platform::contactFrameOfX11Gesture(*event));
    }
    EXPECT_EQ(drawerOpens, GetParam().drawerOpens);
    EXPECT_EQ(desktop.requestCount(), GetParam().desktopRequests);
}

using testing::pinchWire;
using testing::swipeWire;
INSTANTIATE_TEST_SUITE_P(
    Events, X11TouchpadGestureTest,
    ::testing::Values(
        X11GestureCase{"FourFingerPinchOpensTheDrawer", {pinchWire(27, 4, 1.0, 11), pinchWire(28, 4, 0.85, 11), pinchWire(28, 4, 0.70, 11), pinchWire(29, 4, 0.70, 11)}, 1, 0},
        X11GestureCase{"PinchToThreeQuartersIsNone", {pinchWire(27, 4, 1.0, 11), pinchWire(28, 4, 0.75, 11), pinchWire(29, 4, 0.75, 11)}, 0, 0},
        X11GestureCase{"ThreeFingerPinchIsNone", {pinchWire(27, 3, 1.0, 11), pinchWire(28, 3, 0.5, 11), pinchWire(29, 3, 0.5, 11)}, 0, 0},
        X11GestureCase{"FiveFingerSpreadShowsTheDesktop", {pinchWire(27, 5, 1.0, 11), pinchWire(28, 5, 1.3, 11), pinchWire(29, 5, 1.3, 11)}, 0, 1},
        X11GestureCase{"SpreadTo1Point25IsNone", {pinchWire(27, 4, 1.0, 11), pinchWire(28, 4, 1.25, 11)}, 0, 0},
        // An end between the frames lifts the fingers: the next pinch frame is only a new start.
        X11GestureCase{"AnEndStartsOver", {pinchWire(27, 4, 1.0, 11), pinchWire(29, 4, 1.0, 11, 1), pinchWire(28, 4, 0.70, 11)}, 0, 0},
        X11GestureCase{"FourFingerSwipeIsNone", {swipeWire(30, 4, 11), swipeWire(31, 4, 11), swipeWire(32, 4, 11)}, 0, 0}),
    [](const ::testing::TestParamInfo<X11GestureCase>& info) { return std::string(info.param.name); });

TEST(TrackpadAverageRadius, IsTheMeanDistanceFromTheCentroid)
{
    EXPECT_TRUE(std::isnan(TrackpadLaunchpadGestureService::averageRadius({})));
    EXPECT_DOUBLE_EQ(TrackpadLaunchpadGestureService::averageRadius({QPointF(0.3, 0.3)}), 0);
    // Centroid (0.5, 0.5); distances 0.2, 0.2, 0.1 and 0.1.
    EXPECT_NEAR(TrackpadLaunchpadGestureService::averageRadius(
                    {QPointF(0.3, 0.5), QPointF(0.7, 0.5), QPointF(0.5, 0.6), QPointF(0.5, 0.4)}),
                0.15, 1e-12);
}

using GestureFlagsTest = TrackpadGestureFixture;

TEST_F(GestureFlagsTest, ClearingTheDrawerFlagMakesTheNextSpreadShowTheDesktop)
{
    listen(true, false);
    feed(ring(0.20));
    feed(ring(0.14));
    ASSERT_TRUE(service->hasOpenedApplicationDrawerFromGesture());
    // The drawer's session ended elsewhere (the panel hid).
    service->clearApplicationDrawerGestureFlag();
    advance(0.9);
    feed(ring(0.14));
    feed(ring(0.20));
    EXPECT_EQ(drawerCloses, 0);
    EXPECT_TRUE(desktop.isShowingDesktop());
    EXPECT_TRUE(service->hasShownDesktopFromGesture());
}

TEST_F(GestureFlagsTest, RefusedShowDesktopIsLoggedAndFramesGoOn)
{
    listen(true, false);
    desktop.setRefuses(true);
    feed(ring(0.20));
    feed(ring(0.30));
    EXPECT_FALSE(desktop.isShowingDesktop());
    EXPECT_EQ(logged(QStringLiteral("show_desktop_failed")), 1);
    desktop.setRefuses(false);
    advance(0.9);
    feed(ring(0.20));
    feed(ring(0.30));
    // The flag was set by the first spread, so this one counts as its undo.
    EXPECT_EQ(desktop.requestCount(), 2);
}

TEST_F(GestureFlagsTest, FramesFromAnotherThreadReachThePanelOnTheMainThread)
{
    listen(true, false);
    bool ranOnMainThread = false;
    TrackpadGestureActions actions;
    actions.showApplicationDrawer = [&] {
        ranOnMainThread = QThread::currentThread() == qApp->thread();
        ++drawerOpens;
    };
    service->setActions(std::move(actions));
    std::thread device([&] {
        multitouch->feed(ring(0.20));
        multitouch->feed(ring(0.14));
    });
    device.join();
    EXPECT_EQ(drawerOpens, 0); // not yet: the effect waits for the main loop
    QCoreApplication::processEvents();
    EXPECT_EQ(drawerOpens, 1);
    EXPECT_TRUE(ranOnMainThread);
}

// --- the top-centre tap ---------------------------------------------------------------------------

struct TapCase {
    const char* name;
    QList<Step> steps;
    int toggles;
    const char* reason; // the logged trigger reason, when one toggles
};

class TopCenterTapTest : public TrackpadGestureFixture, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TopCenterTapTest, FramesGiveTheExpectedToggles)
{
    listen(false, true);
    for (const Step& step : GetParam().steps) {
        if (const auto* wait = std::get_if<Wait>(&step))
            advance(wait->seconds);
        else
            feed(std::get<MultitouchFrame>(step));
    }
    // Whatever release is still pending has had its time.
    advance(1);
    EXPECT_EQ(toggles, GetParam().toggles);
    if (GetParam().reason) {
        EXPECT_EQ(logged(QStringLiteral("trackpad_top_center_trigger reason=") + QLatin1String(GetParam().reason)), 1);
    }
    EXPECT_EQ(drawerOpens + desktop.requestCount(), 0);
}

QList<Step> heldFor(qint32 id, double seconds, double x = 0.5, double y = 0.97)
{
    QList<Step> steps;
    for (double t = 0; t < seconds; t += 0.1)
        steps << Step(oneFinger(id, x, y)) << Step(Wait{0.1});
    return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TopCenterTapTest,
    ::testing::Values(
        TapCase{"EndingContact", {oneFinger(7, 0.5, 0.97), Wait{0.1}, oneFinger(7, 0.5, 0.97), Wait{0.1}, oneFinger(7, 0.5, 0.97, kEnding)},
                1, "touch_ending"},
        TapCase{"EmptyFrame", {oneFinger(7, 0.5, 0.97), Wait{0.1}, oneFinger(7, 0.5, 0.97), Wait{0.1}, lifted()}, 1, "zero_frame"},
        // Frames keep coming for 1.6 s: the tap is over, and lifting does not toggle.
        TapCase{"HeldTooLong", heldFor(7, 1.6) << Step(oneFinger(7, 0.5, 0.97, kEnding)) << Step(lifted()), 0, nullptr},
        // The long contact is completed: still down, it cannot start a tap.
        TapCase{"HeldTooLongCannotTapAgain", heldFor(7, 1.6) << heldFor(7, 0.3) << Step(lifted()), 0, nullptr},
        TapCase{"StartsTooLow", {oneFinger(7, 0.5, 0.95), Wait{0.1}, oneFinger(7, 0.5, 0.95, kEnding)}, 0, nullptr},
        TapCase{"StartsOffCentre", {oneFinger(7, 0.60, 0.97), Wait{0.1}, oneFinger(7, 0.60, 0.97, kEnding)}, 0, nullptr},
        TapCase{"TravelsTooFar", {oneFinger(7, 0.5, 0.97), Wait{0.05}, oneFinger(7, 0.5, 0.89), Wait{0.05}, oneFinger(7, 0.5, 0.89, kEnding)},
                0, nullptr},
        // No ending and no empty frame: the release comes 0.14 s after the last frame, and the
        // contact, still reported, cannot tap a second time.
        TapCase{"FramesStop", {oneFinger(7, 0.5, 0.97), Wait{0.14}, oneFinger(7, 0.5, 0.97), Wait{0.3}, oneFinger(7, 0.5, 0.97)},
                1, "synthetic_zero"},
        TapCase{"TwoTapsWithinTheCooldown",
                {oneFinger(7, 0.5, 0.97), Wait{0.1}, lifted(), Wait{0.1}, oneFinger(8, 0.5, 0.97), Wait{0.1}, lifted()}, 1, nullptr},
        TapCase{"TwoTapsAfterTheCooldown",
                {oneFinger(7, 0.5, 0.97), Wait{0.1}, lifted(), Wait{0.3}, oneFinger(8, 0.5, 0.97), Wait{0.1}, lifted()}, 2, nullptr},
        TapCase{"SecondFingerResetsTheTap",
                {oneFinger(7, 0.5, 0.97), MultitouchFrame{2, QList<MultitouchContact>{{7, kTouching, 0.5f, 0.97f, 0.1f},
                                                                                      {8, kTouching, 0.2f, 0.5f, 0.1f}}},
                 lifted()},
                0, nullptr},
        TapCase{"NotANumberPositionResetsTheTap", {oneFinger(7, 0.5, 0.97), oneFinger(7, double(kNaN), 0.97), lifted()}, 0, nullptr}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

using TopCenterOptionTest = TrackpadGestureFixture;

TEST_F(TopCenterOptionTest, OffTapsNothingLogsNoFramesAndLeavesPinchOn)
{
    listen(true, false);
    feed(oneFinger(7, 0.5, 0.97));
    advance(0.1);
    feed(lifted());
    advance(1);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(logged(QStringLiteral("trackpad_frame")), 0);
    feed(ring(0.20));
    feed(ring(0.14));
    EXPECT_EQ(drawerOpens, 1);
}

TEST_F(TopCenterOptionTest, OnLogsAFrameAtMostEveryTwoSeconds)
{
    listen(false, true);
    feed(oneFinger(7, 0.2, 0.5));
    advance(1);
    feed(oneFinger(7, 0.2, 0.5));
    EXPECT_EQ(logged(QStringLiteral("trackpad_frame fingers=1 state=4 x=0.200 y=0.500 size=0.100")), 1);
    advance(1);
    feed(oneFinger(7, 0.2, 0.5));
    EXPECT_EQ(logged(QStringLiteral("trackpad_frame")), 2);
}

} // namespace
} // namespace quaymark::trackpad_test
