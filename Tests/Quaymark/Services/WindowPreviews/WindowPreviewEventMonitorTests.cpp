#include "Services/WindowPreviews/WindowPreviewEventMonitor.hpp"

#include "Services/WindowPreviews/WindowPreviewActionQueue.hpp"
#include "Services/WindowPreviews/WindowPreviewActionService.hpp"
#include "Services/WindowPreviews/WindowPreviewActivationService.hpp"

#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QCoreApplication>
#include <QCoroTask>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using namespace quaymark;
using namespace desktopbuilder;
using ::testing::UnorderedElementsAreArray;

namespace {

using MonitorLifecycle = WindowPreviewLifecycleEvent;

void flushMonitorPostedWork()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

// Notes (pid 100) has windows 1 and 2 on the current Space and 3 on the other; Mail (pid 200),
// frontmost, has window 5.
SimulatedDesktopState monitorDesktopState()
{
    auto state = trustedState();
    state.displays[0].spaces = {Space{11, 1, SpaceType::User}, Space{12, 1, SpaceType::User}};
    state.displays[0].currentSpace = 11;
    state.applications = {app(100, "com.example.notes", "Notes"), app(200, "com.example.mail", "Mail")};
    state.applications[1].info.isActive = true;
    auto onSpace = [](SimulatedWindow w, quint64 space) {
        w.space = space;
        return w;
    };
    state.windows = {onSpace(window(5, 200, "Inbox", QRectF(0, 0, 500, 400)), 11),
                     onSpace(window(1, 100, "One", QRectF(0, 0, 500, 400)), 11),
                     onSpace(window(2, 100, "Two", QRectF(40, 40, 500, 400)), 11),
                     onSpace(window(3, 100, "Three", QRectF(0, 0, 500, 400)), 12)};
    return state;
}

class WindowPreviewEventMonitorTest : public ::testing::Test {
protected:
    WindowPreviewEventMonitorTest() : desktop(make(monitorDesktopState()))
    {
        monitor = std::make_unique<WindowPreviewEventMonitor>(desktop->platform(), scheduler,
                                                              [this](std::function<void()> work) {
                                                                  if (deferBackground)
                                                                      deferred.append(std::move(work));
                                                                  else
                                                                      work();
                                                              });
    }

    void observeNotes()
    {
        monitor->observe({100}, [this](const MonitorLifecycle& event) { received.append(event); });
        flushMonitorPostedWork();
        monitor->updateWindowIDs({1, 2});
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    ManualScheduler scheduler;
    bool deferBackground = false;
    QList<std::function<void()>> deferred;
    std::unique_ptr<WindowPreviewEventMonitor> monitor;
    QList<MonitorLifecycle> received;
};

struct MonitorChangeCase {
    const char* name;
    std::function<void(platform::SimulatedDesktop&)> change;
    QList<MonitorLifecycle> expected;
};

void PrintTo(const MonitorChangeCase& monitorCase, std::ostream* out)
{
    *out << monitorCase.name;
}

class WindowPreviewEventMonitorEvents : public WindowPreviewEventMonitorTest,
                                        public ::testing::WithParamInterface<MonitorChangeCase> {};

TEST_P(WindowPreviewEventMonitorEvents, ReachTheHandlerForTheObservedApplicationOnly)
{
    observeNotes();
    ASSERT_EQ(monitor->observedProcessIDs(), QSet<qint32>{100});
    GetParam().change(*desktop);
    flushMonitorPostedWork();
    EXPECT_THAT(received, UnorderedElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WindowPreviewEventMonitorEvents,
    ::testing::Values(
        MonitorChangeCase{"minimiseShownWindow", [](auto& d) { d.setWindowMinimized(1, true); },
                    {MonitorLifecycle::inventoryChanged(), MonitorLifecycle::windowOrderedOut(1, false), MonitorLifecycle::windowFocused(2),
                     MonitorLifecycle::windowFocused(2)}},
        MonitorChangeCase{"moveShownWindow", [](auto& d) { d.moveWindow(2, QRectF(90, 90, 500, 400)); },
                    {MonitorLifecycle::inventoryChanged()}},
        MonitorChangeCase{"closeShownWindow", [](auto& d) { d.closeWindow(2); },
                    {MonitorLifecycle::inventoryChanged(), MonitorLifecycle::windowDestroyed(2)}},
        MonitorChangeCase{"hideApplication", [](auto& d) { d.setHidden(100, true); },
                    {MonitorLifecycle::inventoryChanged(), MonitorLifecycle::windowOrderedOut(1, false), MonitorLifecycle::windowOrderedOut(2, false)}},
        // The accessibility creation and focus reports and the window server's creation report.
        MonitorChangeCase{"openWindow",
                    [](auto& d) { d.openWindow(window(9, 100, "New", QRectF(0, 0, 300, 200))); },
                    {MonitorLifecycle::windowCreated(9), MonitorLifecycle::windowCreated(9), MonitorLifecycle::windowFocused(9),
                     MonitorLifecycle::windowFocused(9)}},
        MonitorChangeCase{"activateApplication", [](auto& d) { d.activate(100, platform::ActivationOption::None); },
                    {MonitorLifecycle::windowFocused(1)}},
        MonitorChangeCase{"switchSpace", [](auto& d) { d.switchSpace(1, 12); },
                    {MonitorLifecycle::spaceTransition(), MonitorLifecycle::spaceTransition(), MonitorLifecycle::windowOrderedOut(1, true),
                     MonitorLifecycle::windowOrderedOut(2, true), MonitorLifecycle::windowFocused(3), MonitorLifecycle::windowFocused(3)}},
        MonitorChangeCase{"otherApplication",
                    [](auto& d) {
                        d.moveWindow(5, QRectF(70, 70, 500, 400));
                        d.setWindowMinimized(5, true);
                        d.openWindow(window(8, 200, "Draft", QRectF(0, 0, 300, 200)));
                        d.closeWindow(8);
                    },
                    {}}),
    [](const ::testing::TestParamInfo<MonitorChangeCase>& info) { return std::string(info.param.name); });

struct MonitorNotificationCase {
    QString notification;
    std::optional<quint32> windowID;
    MonitorLifecycle expected;
};

TEST(WindowPreviewEventMonitorMapping, NotificationsBecomeLifecycleEvents)
{
    const QList<MonitorNotificationCase> cases{
        {"AXWindowCreated", 4, MonitorLifecycle::windowCreated(4)},
        {"AXWindowCreated", std::nullopt, MonitorLifecycle::inventoryChanged()},
        {"AXUIElementDestroyed", 4, MonitorLifecycle::inventoryChanged()},
        {"AXFocusedWindowChanged", 6, MonitorLifecycle::windowFocused(6)},
        {"AXMainWindowChanged", 6, MonitorLifecycle::windowFocused(6)},
        {"AXMainWindowChanged", std::nullopt, MonitorLifecycle::inventoryChanged()},
        {"AXWindowMoved", std::nullopt, MonitorLifecycle::inventoryChanged()},
        {"AXWindowResized", std::nullopt, MonitorLifecycle::inventoryChanged()},
        {"AXWindowMiniaturized", std::nullopt, MonitorLifecycle::inventoryChanged()},
        {"AXApplicationShown", std::nullopt, MonitorLifecycle::inventoryChanged()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPreviewEventMonitor::event(c.notification, c.windowID), c.expected) << c.notification.toStdString();
    EXPECT_EQ(WindowPreviewEventMonitor::observedNotifications().size(), 10);
}

TEST_F(WindowPreviewEventMonitorTest, AFocusChangeOnTheApplicationReadsItsFocusedWindow)
{
    auto& accessibility = desktop->accessibility();
    const auto appElement = accessibility.applicationElement(100);
    EXPECT_EQ(WindowPreviewEventMonitor::eventWindowID(accessibility, appElement, "AXMainWindowChanged"), 1u);
    EXPECT_EQ(WindowPreviewEventMonitor::eventWindowID(accessibility, appElement, "AXWindowCreated"), std::nullopt);
}

// A silent application holds each read for its messaging time-out, not the system's default.
TEST_F(WindowPreviewEventMonitorTest, ObservedApplicationsAndNotifyingWindowsGetShortMessagingTimeouts)
{
    auto& accessibility = desktop->accessibility();
    observeNotes();
    EXPECT_EQ(accessibility.messagingTimeout(accessibility.applicationElement(100)), WindowPreviewEventMonitor::applicationMessagingTimeout);
    EXPECT_FALSE(accessibility.messagingTimeout(accessibility.applicationElement(200)).has_value());
    desktop->openWindow(window(9, 100, "New", QRectF(0, 0, 300, 200)));
    flushMonitorPostedWork();
    ASSERT_TRUE(received.contains(MonitorLifecycle::windowCreated(9)));
    EXPECT_EQ(accessibility.messagingTimeout(accessibility.windowElement(9)),
              WindowPreviewEventMonitor::notifyingElementMessagingTimeout);
}

TEST_F(WindowPreviewEventMonitorTest, ObservingAgainReplacesTheObservers)
{
    observeNotes();
    monitor->observe({200}, [this](const MonitorLifecycle& event) { received.append(event); });
    flushMonitorPostedWork();
    EXPECT_EQ(desktop->accessibility().subscribedObserverCount(100), 0);
    EXPECT_EQ(desktop->accessibility().subscribedObserverCount(200), 1);
    desktop->setWindowMinimized(1, true);
    flushMonitorPostedWork();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(WindowPreviewEventMonitorTest, EventsQueuedBeforeStopAreDropped)
{
    observeNotes();
    desktop->setWindowMinimized(1, true);
    desktop->moveWindow(2, QRectF(10, 10, 500, 400));
    monitor->stop();
    flushMonitorPostedWork();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(desktop->accessibility().subscribedObserverCount(100), 0);
    EXPECT_TRUE(desktop->windowServer().requestedWindowNotifications().isEmpty());
}

TEST_F(WindowPreviewEventMonitorTest, ObserversFinishedAfterStopAreNeverInstalled)
{
    deferBackground = true;
    monitor->observe({100}, [this](const MonitorLifecycle& event) { received.append(event); });
    EXPECT_TRUE(monitor->isBuildingRegistrations());
    monitor->stop();
    deferBackground = false;
    for (auto& work : std::exchange(deferred, {}))
        work();
    flushMonitorPostedWork();
    EXPECT_TRUE(monitor->observedProcessIDs().isEmpty());
    EXPECT_EQ(desktop->accessibility().subscribedObserverCount(100), 0);
    desktop->setWindowMinimized(1, true);
    flushMonitorPostedWork();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(WindowPreviewEventMonitorTest, WithoutAccessibilityTrustOnlyTheWindowServerReports)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    observeNotes();
    EXPECT_EQ(desktop->accessibility().createdObserverCount(100), 0);
    desktop->setWindowMinimized(1, true);
    flushMonitorPostedWork();
    EXPECT_EQ(received, QList<MonitorLifecycle>{MonitorLifecycle::windowOrderedOut(1, false)});
}

// The services act on their own threads; what they change reaches the handler on the main thread.
TEST_F(WindowPreviewEventMonitorTest, ActionsAndActivationsOffTheMainThreadAreReported)
{
    observeNotes();
    ManualClock clock;
    ManualSleeper sleeper(clock);
    const WindowPreviewActionService actions(desktop->platform(), std::make_shared<WindowPreviewActionQueue>(), {}, sleeper);
    WindowPreviewSnapshot one;
    one.id = 1;
    one.ownerPID = 100;
    ASSERT_TRUE(QCoro::waitFor(actions.perform(WindowPreviewAction::minimize, one)));
    flushMonitorPostedWork();
    EXPECT_THAT(received, UnorderedElementsAreArray({MonitorLifecycle::inventoryChanged(), MonitorLifecycle::windowOrderedOut(1, false),
                                                    MonitorLifecycle::windowFocused(2), MonitorLifecycle::windowFocused(2)}));

    received.clear();
    monitor->updateWindowIDs({1, 2, 3});
    WindowPreviewSnapshot three = one;
    three.id = 3;
    const WindowPreviewActivationService activation(desktop->platform(), {}, sleeper);
    ASSERT_EQ(QCoro::waitFor(activation.activate(three, {1, 2})), WindowPreviewActivationOutcome::verified);
    flushMonitorPostedWork();
    EXPECT_TRUE(received.contains(MonitorLifecycle::spaceTransition()));
    EXPECT_TRUE(received.contains(MonitorLifecycle::windowOrderedOut(2, true)));
    EXPECT_TRUE(received.contains(MonitorLifecycle::windowFocused(3)));
}

} // namespace
