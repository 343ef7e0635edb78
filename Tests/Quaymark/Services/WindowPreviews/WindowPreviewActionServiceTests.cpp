#include "Services/WindowPreviews/WindowPreviewActionService.hpp"

#include "Platform/Platform.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Services/WindowPreviews/WindowPreviewActionQueue.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QCoroTask>
#include <QString>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

// Notes (pid 100) with window 1 (plain), 2 (minimised), 3 (full screen) and 4 (no close button).
SimulatedDesktopState actionDesktopState()
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.notes", "Notes")};
    auto w1 = window(1, 100, "One", QRectF(0, 0, 500, 400));
    auto w2 = window(2, 100, "Two", QRectF(0, 0, 500, 400));
    w2.isMinimized = true;
    auto w3 = window(3, 100, "Three", QRectF(0, 0, 500, 400));
    w3.isFullscreen = true;
    auto w4 = window(4, 100, "Four", QRectF(0, 0, 500, 400));
    w4.hasCloseButton = false;
    state.windows = {w1, w2, w3, w4};
    return state;
}

class WindowPreviewActionTest : public ::testing::Test {
protected:
    WindowPreviewActionTest()
        : desktop(make(actionDesktopState())),
          sleeper(clock),
          queue(std::make_shared<WindowPreviewActionQueue>()),
          service(desktop->platform(), queue, {}, sleeper)
    {
    }

    WindowPreviewSnapshot snapshot(quint32 id) const
    {
        WindowPreviewSnapshot s;
        s.id = id;
        s.ownerPID = 100;
        const auto* w = desktop->window(id);
        s.isMinimized = w && w->isMinimized;
        s.isFullscreen = w && w->isFullscreen;
        return s;
    }

    bool perform(WindowPreviewAction action, quint32 id) { return QCoro::waitFor(service.perform(action, snapshot(id))); }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    ManualClock clock;
    ManualSleeper sleeper;
    std::shared_ptr<WindowPreviewActionQueue> queue;
    WindowPreviewActionService service;
};

struct WindowActionCase {
    const char* name;
    WindowPreviewAction action;
    quint32 window;
    bool expected;
    std::function<bool(const platform::SimulatedDesktop&)> effect;
    QList<Duration> expectedPauses;
};

void PrintTo(const WindowActionCase& actionCase, std::ostream* out)
{
    *out << actionCase.name;
}

class WindowPreviewActions : public WindowPreviewActionTest, public ::testing::WithParamInterface<WindowActionCase> {};

TEST_P(WindowPreviewActions, ActOnTheSimulatedWindow)
{
    const auto& c = GetParam();
    EXPECT_EQ(perform(c.action, c.window), c.expected);
    EXPECT_TRUE(c.effect(*desktop));
    EXPECT_EQ(sleeper.pauses(), c.expectedPauses);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WindowPreviewActions,
    ::testing::Values(
        WindowActionCase{"minimise", WindowPreviewAction::minimize, 1, true, [](auto& d) { return d.window(1)->isMinimized; }, {}},
        WindowActionCase{"minimiseRestoresAMinimisedWindow", WindowPreviewAction::minimize, 2, true,
                   [](auto& d) { return !d.window(2)->isMinimized; }, {}},
        WindowActionCase{"fullScreenOn", WindowPreviewAction::toggleFullscreen, 1, true, [](auto& d) { return d.window(1)->isFullscreen; }, {}},
        WindowActionCase{"fullScreenOff", WindowPreviewAction::toggleFullscreen, 3, true,
                   [](auto& d) { return !d.window(3)->isFullscreen; }, {}},
        // Gone at the first settle check.
        WindowActionCase{"close", WindowPreviewAction::close, 1, true, [](auto& d) { return d.window(1) == nullptr; }, {Duration(20)}},
        // Leaves full screen, waits a second, then closes.
        WindowActionCase{"closeFullScreen", WindowPreviewAction::close, 3, true, [](auto& d) { return d.window(3) == nullptr; },
                   {Duration(1000), Duration(20)}},
        WindowActionCase{"closeWithoutCloseButton", WindowPreviewAction::close, 4, false,
                   [](auto& d) { return d.window(4) != nullptr; }, {}},
        WindowActionCase{"windowAlreadyGone", WindowPreviewAction::minimize, 99, false,
                   [](auto& d) { return d.state().windows.size() == 4; }, {}}),
    [](const ::testing::TestParamInfo<WindowActionCase>& info) { return std::string(info.param.name); });

TEST_F(WindowPreviewActionTest, ACloseThatDoesNotSettleStillSucceedsAfterFourChecks)
{
    // Window 1 takes the press and stays up.
    auto state = actionDesktopState();
    state.windows[0].closeButtonCloses = false;
    desktop = make(state);
    const WindowPreviewActionService stubborn(desktop->platform(), queue, {}, sleeper);
    EXPECT_TRUE(QCoro::waitFor(stubborn.perform(WindowPreviewAction::close, snapshot(1))));
    EXPECT_NE(desktop->window(1), nullptr);
    EXPECT_EQ(sleeper.pauses(), (QList<Duration>{Duration(20), Duration(40), Duration(80), Duration(160)}));
}

TEST_F(WindowPreviewActionTest, AWindowServerThatGivesNoListNeverEndsTheSettleWaitEarly)
{
    desktop->windowServer().setAvailable(false);
    EXPECT_TRUE(perform(WindowPreviewAction::close, 1));
    EXPECT_EQ(desktop->window(1), nullptr);
    EXPECT_EQ(sleeper.pauses(), (QList<Duration>{Duration(20), Duration(40), Duration(80), Duration(160)}));
}

TEST_F(WindowPreviewActionTest, WithoutAccessibilityTrustNothingIsQueued)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    EXPECT_FALSE(perform(WindowPreviewAction::minimize, 1));
    EXPECT_FALSE(desktop->window(1)->isMinimized);
}

TEST_F(WindowPreviewActionTest, TwoQueuedActionsRunOneAfterTheOther)
{
    // While the full-screen close of window 3 pauses, the minimise of window 1 has not begun.
    std::mutex mutex;
    QList<bool> minimisedDuringPauses;
    sleeper.setOnSleep([&](Duration) {
        std::lock_guard lock(mutex);
        minimisedDuringPauses << desktop->window(1)->isMinimized;
    });
    auto close = service.perform(WindowPreviewAction::close, snapshot(3));
    auto minimise = service.perform(WindowPreviewAction::minimize, snapshot(1));
    EXPECT_TRUE(QCoro::waitFor(std::move(close)));
    EXPECT_TRUE(QCoro::waitFor(std::move(minimise)));
    EXPECT_EQ(desktop->window(3), nullptr);
    EXPECT_TRUE(desktop->window(1)->isMinimized);
    std::lock_guard lock(mutex);
    EXPECT_EQ(minimisedDuringPauses, (QList<bool>{false, false}));
}

TEST(WindowPreviewActionQueueOrder, OperationsStartInTheOrderTheyWereQueued)
{
    WindowPreviewActionQueue queue;
    std::mutex mutex;
    QList<int> log;
    QList<QFuture<bool>> futures;
    for (int i = 0; i < 5; ++i) {
        futures << queue.submit([&, i] {
            std::lock_guard lock(mutex);
            log << i;
            return i % 2 == 0;
        });
    }
    queue.waitUntilIdle();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(futures[i].result(), i % 2 == 0);
    EXPECT_EQ(log, (QList<int>{0, 1, 2, 3, 4}));
}

TEST(WindowPreviewActionRawValues, TheThreeActionsHaveTheirExactNames)
{
    EXPECT_EQ(rawValue(WindowPreviewAction::close), QStringLiteral("close"));
    EXPECT_EQ(rawValue(WindowPreviewAction::minimize), QStringLiteral("minimize"));
    EXPECT_EQ(rawValue(WindowPreviewAction::toggleFullscreen), QStringLiteral("toggleFullscreen"));
}

} // namespace
