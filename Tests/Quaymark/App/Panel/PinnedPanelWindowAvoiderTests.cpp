#include "PanelFixture.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Panel/PinnedPanelWindowAvoider.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using platform::SimulatedApplication;
using platform::SimulatedWindow;

constexpr qint32 kOwnPID = 900;
constexpr qint32 kTerminalPID = 200;
constexpr qint32 kNotesPID = 300;

// The primary display's visible frame in window-server coordinates (the menu bar is 25 high).
const QRectF kFullSize{0, 25, 1440, 875};

SimulatedApplication application(qint32 pid, const QString& name)
{
    SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = QStringLiteral("com.example.") + name;
    app.info.name = name;
    app.isRunning = true;
    return app;
}

class PinnedPanelWindowAvoiderTest : public PanelFixture {
protected:
    void SetUp() override
    {
        desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
        desktop->installApplication(application(kOwnPID, QStringLiteral("Quaymark")));
        desktop->installApplication(application(kTerminalPID, QStringLiteral("Terminal")));
        desktop->installApplication(application(kNotesPID, QStringLiteral("Notes")));
        terminalWindow = open(kTerminalPID, {300, 200, 700, 500});
        notesWindow = open(kNotesPID, {400, 300, 600, 400});
        desktop->activate(kTerminalPID);

        state.current.displayPosition = PanelDisplayPosition::sidePinned;
        controller->configure(&state);

        PinnedPanelWindowAvoider::Environment environment;
        const platform::Platform platform = desktop->platform();
        environment.workspace = platform.workspace;
        environment.accessibility = platform.accessibility;
        environment.windowServer = platform.windowServer;
        environment.panel = controller.get();
        environment.scheduler = &scheduler;
        environment.queue = &queue;
        environment.ownPID = kOwnPID;
        avoider = std::make_unique<PinnedPanelWindowAvoider>(std::move(environment));
        controller->pinnedWindowAvoidance = [this](bool pinned) { avoider->setEnabled(pinned); };
    }
    void TearDown() override
    {
        controller->pinnedWindowAvoidance = nullptr;
        avoider.reset();
        queue.waitUntilIdle();
    }

    quint32 open(qint32 pid, QRectF bounds)
    {
        SimulatedWindow window;
        window.ownerPid = pid;
        window.title = QStringLiteral("Window");
        window.bounds = bounds;
        return *desktop->openWindow(window);
    }
    // Lets every queued job and every hop back to the main thread run.
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            queue.waitUntilIdle();
            QCoreApplication::processEvents();
        }
    }
    // A move takes a few hops between the queue and the main thread; under load a first
    // registration can time out and wait for its 0.5 s retry on the manual clock. So this settles,
    // and lets retries come due, until the window is clear of the panel or 30 s have passed.
    void settleUntilClear(quint32 number)
    {
        waitUntil([&] {
            settle();
            if (bounds(number) == clearOfPanel())
                return true;
            scheduler.advance(std::chrono::milliseconds(500));
            return false;
        }, 30000);
    }
    void pin()
    {
        controller->synchronizePinnedMode();
        settle();
    }
    QRectF bounds(quint32 number) const { return desktop->window(number)->bounds; }
    // Right of the pinned panel, 8 points inside the visible frame, in window-server coordinates.
    QRectF clearOfPanel() const
    {
        const double x = controller->restingFrame().right() + 8;
        return {x, 25 + 8, 1440 - 8 - x, 875 - 16};
    }
    int subscribed(qint32 pid) const { return desktop->accessibility().subscribedObserverCount(pid); }
    int created(qint32 pid) const { return desktop->accessibility().createdObserverCount(pid); }

    SerialQueue queue{QStringLiteral("test.window-layout")};
    std::unique_ptr<PinnedPanelWindowAvoider> avoider;
    quint32 terminalWindow = 0;
    quint32 notesWindow = 0;
};

TEST_F(PinnedPanelWindowAvoiderTest, AFullSizeWindowOverThePinnedPanelMovesRightOfItAndStaysThere)
{
    pin();
    ASSERT_TRUE(controller->isShown());
    ASSERT_TRUE(avoider->isEnabled());
    EXPECT_EQ(avoider->observedPID(), kTerminalPID);
    EXPECT_TRUE(avoider->isWatching());
    EXPECT_EQ(bounds(terminalWindow), QRectF(300, 200, 700, 500)) << "an ordinary window stays";

    desktop->moveWindow(terminalWindow, kFullSize);
    settleUntilClear(terminalWindow);
    EXPECT_EQ(bounds(terminalWindow), clearOfPanel());

    // The notifications of its own move found nothing more to do; a window just as wide but not
    // as tall is no full-size window.
    desktop->moveWindow(terminalWindow, {0, 25, 1440, 600});
    settle();
    EXPECT_EQ(bounds(terminalWindow), QRectF(0, 25, 1440, 600));
}

TEST_F(PinnedPanelWindowAvoiderTest, TheFocusedWindowAndNewWindowsAreCheckedToo)
{
    desktop->moveWindow(terminalWindow, {-4, 20, 1446, 880}); // a little past the visible frame
    pin();
    settleUntilClear(terminalWindow);
    EXPECT_EQ(bounds(terminalWindow), clearOfPanel()) << "the focused window, once the watch began";

    const quint32 created = open(kTerminalPID, kFullSize);
    settleUntilClear(created);
    EXPECT_EQ(bounds(created), clearOfPanel());
    const quint32 other = open(kNotesPID, kFullSize);
    settle();
    EXPECT_EQ(bounds(other), kFullSize) << "only the watched application's windows move";
}

TEST_F(PinnedPanelWindowAvoiderTest, WindowsOnTheOtherScreenOrWithThePanelAwayAreLeftAlone)
{
    pin();
    const QRectF secondFullSize{1440, 0, 1920, 1080};
    desktop->moveWindow(terminalWindow, secondFullSize);
    settle();
    EXPECT_EQ(bounds(terminalWindow), secondFullSize);

    // Unpinned: the avoider is off.
    state.current.displayPosition = PanelDisplayPosition::side;
    pin();
    EXPECT_FALSE(avoider->isEnabled());
    EXPECT_EQ(subscribed(kTerminalPID), 0) << "the watch ended";
    desktop->moveWindow(terminalWindow, kFullSize);
    settle();
    EXPECT_EQ(bounds(terminalWindow), kFullSize);

    // On, but with no reason holding the panel.
    desktop->moveWindow(terminalWindow, {300, 200, 700, 500});
    controller->hide(PanelDisplayReason::edgeHover(), false, false);
    ASSERT_FALSE(controller->isShown());
    avoider->setEnabled(true);
    settle();
    desktop->moveWindow(terminalWindow, kFullSize);
    settle();
    EXPECT_EQ(bounds(terminalWindow), kFullSize);
}

TEST_F(PinnedPanelWindowAvoiderTest, EnablingTwiceOrActivatingTheWatchedApplicationKeepsOneObserver)
{
    pin();
    avoider->setEnabled(true);
    desktop->activate(kTerminalPID);
    settle();
    EXPECT_EQ(created(kTerminalPID), 1);
    EXPECT_EQ(subscribed(kTerminalPID), 1);

    avoider->setEnabled(false);
    avoider->setEnabled(false);
    settle();
    EXPECT_FALSE(avoider->observedPID());
    EXPECT_EQ(subscribed(kTerminalPID), 0);
    desktop->activate(kNotesPID);
    settle();
    EXPECT_EQ(created(kNotesPID), 0) << "no activation observer while off";
}

TEST_F(PinnedPanelWindowAvoiderTest, TheWatchFollowsActivationsButNeverWatchesTheProgramItself)
{
    pin();
    desktop->activate(kNotesPID);
    settle();
    EXPECT_EQ(avoider->observedPID(), kNotesPID);
    EXPECT_EQ(subscribed(kTerminalPID), 0);
    EXPECT_EQ(subscribed(kNotesPID), 1);

    // The program's own activation: the owner of the front window, now Terminal's.
    desktop->raiseWindow(terminalWindow);
    desktop->activate(kOwnPID);
    settle();
    EXPECT_EQ(avoider->observedPID(), kTerminalPID);
    EXPECT_EQ(created(kOwnPID), 0);
    EXPECT_EQ(subscribed(kNotesPID), 0);
    EXPECT_EQ(subscribed(kTerminalPID), 1);
}

TEST_F(PinnedPanelWindowAvoiderTest, AnApplicationNotReadyYetIsRetriedEveryHalfSecondTwentyTimes)
{
    desktop->setAccessibilityResponds(kTerminalPID, false);
    pin();
    EXPECT_EQ(avoider->observedPID(), kTerminalPID);
    EXPECT_FALSE(avoider->isWatching());

    scheduler.advance(Duration(400));
    settle();
    desktop->setAccessibilityResponds(kTerminalPID, true);
    EXPECT_FALSE(avoider->isWatching()) << "the next try is 0.5 s after the first";
    scheduler.advance(Duration(100));
    settle();
    EXPECT_TRUE(avoider->isWatching());
    EXPECT_EQ(subscribed(kTerminalPID), 1);
}

TEST_F(PinnedPanelWindowAvoiderTest, AfterTheLastTryTheApplicationStaysUnwatched)
{
    desktop->setAccessibilityResponds(kTerminalPID, false);
    pin();
    for (int retry = 0; retry < PinnedPanelWindowAvoider::kMaximumRetries; ++retry) {
        scheduler.advance(PinnedPanelWindowAvoider::kRetryInterval);
        settle();
    }
    EXPECT_EQ(created(kTerminalPID), 21);
    desktop->setAccessibilityResponds(kTerminalPID, true);
    scheduler.advance(seconds(5));
    settle();
    EXPECT_EQ(created(kTerminalPID), 21);
    EXPECT_FALSE(avoider->isWatching());
    EXPECT_EQ(avoider->observedPID(), kTerminalPID);

    // The next activation of another application watches that one.
    desktop->activate(kNotesPID);
    settle();
    EXPECT_TRUE(avoider->isWatching());
}

TEST_F(PinnedPanelWindowAvoiderTest, SwitchingAwayDuringTheRetriesStopsThem)
{
    desktop->setAccessibilityResponds(kTerminalPID, false);
    pin();
    desktop->activate(kNotesPID);
    settle();
    EXPECT_EQ(avoider->observedPID(), kNotesPID);
    // The try already waiting runs once; its late registration is dropped, and none follows.
    desktop->setAccessibilityResponds(kTerminalPID, true);
    for (int step = 0; step < 6; ++step) {
        scheduler.advance(PinnedPanelWindowAvoider::kRetryInterval);
        settle();
    }
    EXPECT_EQ(created(kTerminalPID), 2);
    EXPECT_EQ(subscribed(kTerminalPID), 0);
    EXPECT_EQ(subscribed(kNotesPID), 1);
    EXPECT_EQ(avoider->observedPID(), kNotesPID);
}

TEST_F(PinnedPanelWindowAvoiderTest, WithoutAccessibilityTrustNothingIsWatchedUntilTheNextActivation)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    pin();
    EXPECT_FALSE(avoider->observedPID());
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    settle();
    EXPECT_FALSE(avoider->observedPID());
    desktop->activate(kNotesPID);
    settle();
    EXPECT_EQ(avoider->observedPID(), kNotesPID);
    EXPECT_TRUE(avoider->isWatching());
}

} // namespace
} // namespace quaymark::panel_test
