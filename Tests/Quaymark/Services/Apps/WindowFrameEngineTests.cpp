#include "Services/Apps/WindowFrameEngine.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Foundation/Scheduler.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace quaymark {
namespace {

using namespace desktopbuilder;

const QRectF kPrimaryFrame{0, 0, 1512, 982};

class WindowFrameEngineTest : public ::testing::Test {
protected:
    WindowFrameEngineTest()
    {
        SimulatedDesktopState state = trustedState();
        state.applications = {app(200, "com.example.Terminal", "Terminal"), app(300, "com.example.Notes", "Notes"),
                              app(400, "com.example.Dock", "Dock"),      app(500, "com.example.Late", "Late"),
                              app(600, "com.example.Dialogs", "Dialogs"), app(700, "com.example.Movie", "Movie")};
        desktop = make(std::move(state));
        desktop->openWindow(window(11, 200, "back", {100, 100, 400, 300}));
        desktop->openWindow(window(21, 300, "middle", {200, 200, 400, 300}));
        desktop->openWindow(window(12, 200, "front", {300, 300, 400, 300}));
        auto overlay = window(41, 400, "overlay", {0, 0, 1512, 30});
        overlay.layer = 20;
        desktop->openWindow(overlay);
        engine = std::make_unique<WindowFrameEngine>(desktop->platform().accessibility, desktop->platform().windowServer);
    }

    AccessibilityElement element(quint32 number) const { return desktop->accessibility().windowElement(number); }
    WindowFrameEngine::Target target(quint32 number) const
    {
        const qint32 pid = desktop->window(number)->ownerPid;
        return {pid, desktop->accessibility().applicationElement(pid), element(number), desktop->window(number)->bounds,
                std::nullopt};
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<WindowFrameEngine> engine;
};

TEST_F(WindowFrameEngineTest, RecentApplicationsAreTheOwnersOfOrdinaryOnScreenWindowsFrontToBack)
{
    EXPECT_EQ(engine->recentAppPIDs({}, 5), (QList<qint32>{200, 300}));
    EXPECT_EQ(engine->recentAppPIDs({}, 1), QList<qint32>{200});
    EXPECT_EQ(engine->recentAppPIDs({}, 0), (QList<qint32>{200, 300})) << "no limit";
    EXPECT_EQ(engine->recentAppPIDs({200}, 5), QList<qint32>{300});
    desktop->setWindowMinimized(21, true);
    EXPECT_EQ(engine->recentAppPIDs({200}, 5), QList<qint32>{});
}

TEST_F(WindowFrameEngineTest, FramesAreReadWithOrWithoutTheWindowNumberLookup)
{
    EXPECT_EQ(engine->frame(element(12)), QRectF(300, 300, 400, 300));
    desktop->setWindowNumberLookupAvailable(false);
    EXPECT_EQ(engine->frame(element(12)), QRectF(300, 300, 400, 300));
    desktop->closeWindow(12);
    EXPECT_FALSE(engine->frame(element(12)));
}

TEST_F(WindowFrameEngineTest, MovesTakeAppKitFramesAndUnminimiseTheWindow)
{
    desktop->setWindowMinimized(11, true);
    // AppKit (10, 82) with height 600 is the top-left origin (10, 982 - 682).
    EXPECT_TRUE(engine->move(target(11), {10, 82, 800, 600}, kPrimaryFrame, true));
    EXPECT_EQ(desktop->window(11)->bounds, QRectF(10, 300, 800, 600));
    EXPECT_FALSE(desktop->window(11)->isMinimized);

    EXPECT_TRUE(engine->move(target(11), {50, 182, 200, 200}, kPrimaryFrame, false));
    EXPECT_EQ(desktop->window(11)->bounds, QRectF(50, 600, 800, 600)) << "placed by the requested top edge, not resized";

    const auto gone = target(21);
    desktop->closeWindow(21);
    EXPECT_FALSE(engine->move(gone, {0, 0, 100, 100}, kPrimaryFrame, true));
}

// The visible frame of a 1440-point-wide screen under a 982-point primary one, AppKit coordinates.
const QRectF kEngineVisibleFrame{0, 25, 1440, 875};

TEST_F(WindowFrameEngineTest, TargetsAreTheFirstStandardWindowUnlessThatOneIsInFullScreen)
{
    const auto terminal = engine->target(200);
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->window, element(12)) << "the focused window";
    EXPECT_EQ(terminal->frame, QRectF(300, 300, 400, 300));
    EXPECT_EQ(terminal->windowID, 12u) << "through the private lookup";
    desktop->setWindowNumberLookupAvailable(false);
    EXPECT_EQ(engine->target(200)->windowID, std::nullopt) << "the window does not name its number";

    auto standard = window(62, 600, "document", {0, 0, 500, 400});
    standard.exposesWindowNumber = true;
    desktop->openWindow(standard);
    auto dialog = window(61, 600, "save", {50, 50, 200, 100});
    dialog.subrole = QStringLiteral("AXDialog");
    desktop->openWindow(dialog);
    const auto dialogs = engine->target(600);
    ASSERT_TRUE(dialogs);
    EXPECT_EQ(dialogs->window, element(62)) << "a dialog in front is passed over";
    EXPECT_EQ(dialogs->windowID, 62u);

    desktop->openWindow(window(72, 700, "playlist", {0, 0, 500, 400}));
    auto movie = window(71, 700, "movie", {0, 0, 1512, 982});
    movie.isFullscreen = true;
    desktop->openWindow(movie);
    EXPECT_FALSE(engine->target(700)) << "the first standard window is in full screen";
    EXPECT_FALSE(engine->target(500)) << "no window";

    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(engine->target(200)) << "not trusted";
}

TEST_F(WindowFrameEngineTest, AWindowThatTookAnotherSizeIsReCentredOnItsFrameInsideTheBounds)
{
    // The halves of the visible frame: AppKit (0 or 720, 25, 720, 875), top-left y 982 - 900 = 82.
    const QRectF leftHalf(0, 25, 720, 875);
    const QRectF rightHalf(720, 25, 720, 875);
    auto reopen = [this](double minimumWidth) {
        desktop->closeWindow(81);
        auto stubborn = window(81, 200, "stubborn", {100, 100, 400, 300});
        stubborn.minimumSize = QSizeF(minimumWidth, 0);
        desktop->openWindow(stubborn);
    };
    struct Case {
        QRectF half;
        double minimumWidth;
        double expectedX;
    };
    const Case cases[] = {
        {rightHalf, 0, 720},    // took the size
        {rightHalf, 721, 720},  // 1 point off: left alone
        {rightHalf, 723, 717},  // 3 points off: centred on x 1080, its right edge kept inside the bounds
        {rightHalf, 800, 640},  // wider than the half: overflows to the left
        {rightHalf, 1600, 0},   // wider than the bounds: held at their left edge
        {leftHalf, 0, 0},       // took the size
        {leftHalf, 800, 0},     // centred on x 360 would start at -40: held at the bounds' left edge
        {leftHalf, 723, 0},     // 3 points off: the left edge kept inside the bounds
    };
    for (const auto& c : cases) {
        reopen(c.minimumWidth);
        EXPECT_TRUE(engine->move(target(81), c.half, kPrimaryFrame, true, kEngineVisibleFrame));
        EXPECT_EQ(desktop->window(81)->bounds.x(), c.expectedX) << "half at " << c.half.x() << ", minimum width " << c.minimumWidth;
        EXPECT_EQ(desktop->window(81)->bounds.y(), 82) << "half at " << c.half.x() << ", minimum width " << c.minimumWidth;
    }

    reopen(800);
    EXPECT_TRUE(engine->move(target(81), rightHalf, kPrimaryFrame, true));
    EXPECT_EQ(desktop->window(81)->bounds.x(), 720) << "without bounds nothing is re-centred";
}

TEST_F(WindowFrameEngineTest, KeepingTheSizeNeverWritesItNorReCentres)
{
    desktop->moveWindow(11, {100, 100, 300, 200});
    EXPECT_TRUE(engine->move(target(11), {720, 25, 720, 875}, kPrimaryFrame, false, kEngineVisibleFrame));
    EXPECT_EQ(desktop->window(11)->bounds, QRectF(720, 82, 300, 200));
}

class WindowAppearanceTest : public WindowFrameEngineTest {
protected:
    void settle()
    {
        WindowFrameEngine::queue().waitUntilIdle();
        QCoreApplication::processEvents();
    }
    void wait(int attempts)
    {
        engine->whenWindowAppears(500, attempts, scheduler, &context, [this](const WindowFrameEngine::Target& found) {
            calls.fetch_add(1);
            foundPid = found.pid;
        });
        settle();
    }
    void tick()
    {
        scheduler.advance(WindowFrameEngine::kAppearanceRetryInterval);
        settle();
    }

    ManualScheduler scheduler;
    QObject context;
    std::atomic<int> calls{0};
    std::atomic<qint32> foundPid{0};
};

TEST_F(WindowAppearanceTest, ALateWindowIsFoundOnceOnTheFirstTryAfterItOpened)
{
    wait(12);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(calls.load(), 0);
    desktop->openWindow(window(51, 500, "late", {10, 10, 300, 300}));
    tick();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(foundPid.load(), 500);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no try after the one that found it";
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(WindowAppearanceTest, TriesRunOutAfterTheAttemptsWithoutCallingTheBody)
{
    for (const int attempts : {0, 3}) {
        wait(attempts);
        int tries = 1;
        while (scheduler.pendingCount() > 0) {
            tick();
            ++tries;
        }
        EXPECT_EQ(tries, attempts + 1);
        EXPECT_EQ(calls.load(), 0);
    }
}

} // namespace
} // namespace quaymark
