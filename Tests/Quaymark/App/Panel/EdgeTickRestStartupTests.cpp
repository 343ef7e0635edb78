#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Stores/AppState/AppState.hpp"

// The started program with a pointer monitor that reports every move (as the X server's raw
// events do): the edge tick of a shown panel rests while the pointer is still, and a move wakes it;
// the resting panel's look once a second comes in the wake-up of the central state's tick; the
// hidden panel's edge is looked at with that tick too, or not at all where the monitor hears of
// the pointer arriving at the edge.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class EdgeTickRestStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->eventMonitor().setReportsEveryPointerMove(true);
        platform.pointerMonitor = platform.eventMonitor;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }
    EdgeHoverMonitor& edge() { return delegate->mainPanel()->edgeHover(); }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    void runFor(std::chrono::milliseconds span)
    {
        for (auto left = span; left > 0ms; left -= 20ms) {
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
        }
    }
    void moveTo(QPointF point)
    {
        desktop->movePointer(point);
        desktop->eventMonitor().send(platform::GlobalEvent{platform::GlobalEventType::MouseMoved});
        QCoreApplication::processEvents();
    }
    QPointF edgePoint() const
    {
        const QRectF frame = desktop->state().displays.first().display.frame;
        return {frame.left() + 1, frame.center().y()};
    }
    // Whether four seconds pass without a tick (a few tries: the panel's start-up may still land).
    bool ticksRest()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            runFor(1s);
            const quint64 before = edge().tickCount();
            runFor(4s);
            if (edge().tickCount() == before)
                return true;
        }
        return false;
    }
};

TEST_F(EdgeTickRestStartup, TheShownPanelsEdgeTickRestsWhileThePointerIsStillAndResumesOnAMove)
{
    ASSERT_TRUE(edge().hasGlobalPointerMonitor());
    // The panel shown at start-up goes first: the edge opens it again.
    if (panel().isShown())
        panel().toggleFromKeyboardShortcut();
    runFor(1s);
    ASSERT_FALSE(panel().isShown());
    const quint64 hiddenTicks = edge().tickCount();
    moveTo(edgePoint());
    runFor(500ms);
    ASSERT_TRUE(panel().isShown());
    EXPECT_EQ(panel().displayReasons(), PanelDisplayReasons{PanelDisplayReason::edgeHover()});
    EXPECT_GT(edge().tickCount(), hiddenTicks) << "the shown panel's tick never ran";

    EXPECT_TRUE(ticksRest()) << "the edge tick kept running with the pointer still over the shown panel";
    EXPECT_TRUE(panel().isShown());

    // A move wakes it; leaving the panel hides it on a tick.
    const quint64 resting = edge().tickCount();
    moveTo(edgePoint() + QPointF(1, 10));
    EXPECT_TRUE(edge().isTickRunning());
    runFor(300ms);
    EXPECT_GT(edge().tickCount(), resting);
    const QRectF frame = desktop->state().displays.first().display.frame;
    moveTo(frame.center() + QPointF(frame.width() / 4, 0));
    runFor(1s);
    EXPECT_FALSE(panel().isShown());
}

TEST_F(EdgeTickRestStartup, TheRestingPanelsLookOnceASecondComesWithTheRefreshTick)
{
    if (panel().isShown())
        panel().toggleFromKeyboardShortcut();
    runFor(1s);
    moveTo(edgePoint());
    runFor(500ms);
    ASSERT_TRUE(panel().isShown());
    ASSERT_TRUE(ticksRest());
    const AppState& state = *delegate->appState();
    // In 20 ms steps: every step that looked at the resting panel ran the refresh tick too.
    int looks = 0;
    for (int step = 0; step < 300; ++step) {
        const quint64 checks = edge().restCheckCount();
        const qint64 ticks = state.refreshLoopValues().refreshTick;
        runFor(20ms);
        if (edge().restCheckCount() == checks)
            continue;
        ++looks;
        EXPECT_GT(state.refreshLoopValues().refreshTick, ticks) << "a look woke the loop on its own at step " << step;
    }
    EXPECT_GE(looks, 4) << "the resting panel was not looked at once a second";
    EXPECT_FALSE(edge().isTickRunning());
    EXPECT_TRUE(panel().isShown());
}

// The hidden panel's sleeping edge tick, with a monitor that hears of the pointer arriving in the
// edge's band (as the X server's input-only windows tell of a warp) and with one that does not.
struct HiddenEdgeCase {
    const char* what;
    bool watchesArrivals;
};

class EdgeTickHiddenStartup : public EdgeTickRestStartup, public ::testing::WithParamInterface<HiddenEdgeCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->eventMonitor().setReportsEveryPointerMove(true);
        desktop->eventMonitor().setWatchesPointerArrivals(GetParam().watchesArrivals);
        platform.pointerMonitor = platform.eventMonitor;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }
};

TEST_P(EdgeTickHiddenStartup, TheHiddenPanelsEdgeWakesOnlyWithTheRefreshTickOrNotAtAllAndAWarpedPointerShowsThePanel)
{
    const bool watches = GetParam().watchesArrivals;
    if (panel().isShown())
        panel().toggleFromKeyboardShortcut();
    const QRectF frame = desktop->state().displays.first().display.frame;
    moveTo(frame.center() + QPointF(frame.width() / 4, 0));
    runFor(1s);
    ASSERT_FALSE(panel().isShown());
    ASSERT_FALSE(edge().isTickRunning());
    EXPECT_EQ(edge().watchesEdgeArrivals(), watches);
    EXPECT_EQ(desktop->eventMonitor().arrivalAreas().isEmpty(), !watches);
    const AppState& state = *delegate->appState();
    // The hidden tick may rest between the reads it has to do; each tick that runs shares the
    // wake-up of a look where the edge is looked at, and nothing looks where arrivals are heard.
    int looks = 0;
    int ticksRun = 0;
    for (int step = 0; step < 300; ++step) {
        const quint64 checks = edge().restCheckCount();
        const qint64 ran = state.refreshLoopValues().ticksRun;
        runFor(20ms);
        const bool looked = edge().restCheckCount() != checks;
        looks += looked ? 1 : 0;
        if (state.refreshLoopValues().ticksRun == ran)
            continue;
        ++ticksRun;
        if (!watches) {
            EXPECT_TRUE(looked) << "a tick woke the loop without the edge's look at step " << step;
        }
    }
    if (watches) {
        EXPECT_EQ(looks, 0) << "the edge was looked at although its arrivals are heard";
    } else {
        EXPECT_GE(looks, 4) << "the hidden panel's edge was not looked at once a second";
    }
    EXPECT_GE(ticksRun, 1);
    EXPECT_FALSE(edge().isTickRunning());
    EXPECT_FALSE(panel().isShown());

    // Moved without a move event, as a warp moves it: the arrival, or else the next look, shows
    // the panel, and the shown panel's edge is no longer watched.
    desktop->movePointer(edgePoint());
    if (watches) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel().isShown()) << "the arrival did not show the panel at once";
    }
    runFor(2100ms);
    EXPECT_TRUE(panel().isShown());
    EXPECT_FALSE(edge().watchesEdgeArrivals());
    EXPECT_TRUE(desktop->eventMonitor().arrivalAreas().isEmpty());
}

TEST_P(EdgeTickHiddenStartup, APanelHiddenWhileItsShownTickRestsStopsLookingWhereArrivalsAreHeard)
{
    const bool watches = GetParam().watchesArrivals;
    // Shown and resting with the pointer away from the edge; then hidden by the keyboard, which
    // does not wake the resting tick.
    if (!panel().isShown())
        panel().toggleFromKeyboardShortcut();
    const QRectF frame = desktop->state().displays.first().display.frame;
    moveTo(frame.center() + QPointF(frame.width() / 4, 0));
    ASSERT_TRUE(panel().isShown());
    ASSERT_TRUE(ticksRest());
    panel().toggleFromKeyboardShortcut();
    runFor(1500ms);
    ASSERT_FALSE(panel().isShown());
    EXPECT_EQ(edge().watchesEdgeArrivals(), watches);
    const quint64 looks = edge().restCheckCount();
    runFor(3s);
    if (watches) {
        EXPECT_EQ(edge().restCheckCount(), looks) << "the hidden panel's edge is still looked at";
    } else {
        EXPECT_GE(edge().restCheckCount(), looks + 2) << "the hidden panel's edge is no longer looked at";
    }
    desktop->movePointer(edgePoint());
    runFor(1100ms);
    EXPECT_TRUE(panel().isShown()) << "the pointer placed at the edge did not show the panel";
}

INSTANTIATE_TEST_SUITE_P(Monitors, EdgeTickHiddenStartup,
                         ::testing::Values(HiddenEdgeCase{"arrivalsHeard", true}, HiddenEdgeCase{"lookedAt", false}),
                         [](const ::testing::TestParamInfo<HiddenEdgeCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace quaymark
