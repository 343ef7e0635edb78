#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace quaymark::platform;

namespace {

using ServerEventKind = WindowServerEventKind;

// Two applications on a display with two Spaces; window 3 lives on the second Space.
SimulatedDesktopState windowEventsState()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 1440, 900);
    display.display.visibleFrame = QRectF(0, 25, 1440, 875);
    display.display.isPrimary = true;
    display.spaces = {Space{11, 1, SpaceType::User}, Space{12, 1, SpaceType::User}};
    display.currentSpace = 11;
    state.displays = {display};
    for (const auto& [pid, bundle] : {std::pair{100, "com.example.notes"}, std::pair{200, "com.example.mail"}}) {
        SimulatedApplication app;
        app.info.pid = pid;
        app.info.bundleIdentifier = QString::fromLatin1(bundle);
        app.info.name = app.info.bundleIdentifier.section(u'.', -1);
        app.isRunning = true;
        state.applications.append(app);
    }
    state.applications[1].info.isActive = true;
    const auto window = [](quint32 number, qint32 pid, quint64 space) {
        SimulatedWindow w;
        w.number = number;
        w.ownerPid = pid;
        w.title = QStringLiteral("Window %1").arg(number);
        w.bounds = QRectF(100, 100, 600, 400);
        w.space = space;
        return w;
    };
    state.windows = {window(5, 200, 11), window(1, 100, 11), window(2, 100, 11), window(3, 100, 12)};
    state.permissions.accessibility = PermissionStatus::Allowed;
    return state;
}

struct ServerEventCase {
    const char* name;
    std::function<void(SimulatedDesktop&)> change;
    QList<WindowServerEvent> expected;
};

void PrintTo(const ServerEventCase& eventCase, std::ostream* out)
{
    *out << eventCase.name;
}

class SimulatedWindowServerEvents : public ::testing::TestWithParam<ServerEventCase> {};

TEST_P(SimulatedWindowServerEvents, EachChangeSendsItsEventsForTheAskedWindows)
{
    SimulatedDesktop desktop(windowEventsState());
    desktop.windowServer().requestWindowNotifications({1, 2, 3});
    QList<WindowServerEvent> received;
    QObject::connect(&desktop.windowServer(), &WindowServer::windowServerEvent,
                     [&](const WindowServerEvent& event) { received.append(event); });
    GetParam().change(desktop);
    EXPECT_EQ(received, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SimulatedWindowServerEvents,
    ::testing::Values(
        ServerEventCase{"close", [](SimulatedDesktop& d) { d.closeWindow(2); }, {{ServerEventKind::windowDestroyed, 2}}},
        // Window 5 was not asked for: its own events stay away, a creation always arrives.
        ServerEventCase{"closeUnwatched", [](SimulatedDesktop& d) { d.closeWindow(5); }, {}},
        ServerEventCase{"open",
                  [](SimulatedDesktop& d) {
                      SimulatedWindow w;
                      w.number = 9;
                      w.ownerPid = 100;
                      d.openWindow(w);
                  },
                  {{ServerEventKind::windowCreated, 9}}},
        ServerEventCase{"minimise", [](SimulatedDesktop& d) { d.setWindowMinimized(1, true); }, {{ServerEventKind::windowOrderedOut, 1}}},
        ServerEventCase{"raiseAcrossApplications", [](SimulatedDesktop& d) { d.activate(100, ActivationOption::None); },
                  {{ServerEventKind::windowFocused, 1}}},
        ServerEventCase{"hide", [](SimulatedDesktop& d) { d.setHidden(100, true); },
                  {{ServerEventKind::windowOrderedOut, 1}, {ServerEventKind::windowOrderedOut, 2}}},
        ServerEventCase{"moveToSpace", [](SimulatedDesktop& d) { d.moveWindowToSpace(2, 12); },
                  {{ServerEventKind::windowRemovedFromSpace, 2}, {ServerEventKind::windowAddedToSpace, 2}, {ServerEventKind::windowOrderedOut, 2}}},
        ServerEventCase{"switchSpace", [](SimulatedDesktop& d) { d.switchSpace(1, 12); },
                  {{ServerEventKind::spaceCurrentChanged, 0},
                   {ServerEventKind::activeSpaceChanged, 0},
                   {ServerEventKind::windowOrderedOut, 1},
                   {ServerEventKind::windowOrderedOut, 2},
                   {ServerEventKind::windowOrderedIn, 3}}}),
    [](const ::testing::TestParamInfo<ServerEventCase>& info) { return std::string(info.param.name); });

TEST(SimulatedWindowServerFrontProcess, SwitchesToTheWindowsSpaceAndFrontsItsProcess)
{
    SimulatedDesktop desktop(windowEventsState());
    auto& server = desktop.windowServer();
    EXPECT_TRUE(server.frontProcessWithWindow(100, 3));
    EXPECT_EQ(server.currentSpace(1), 12u);
    EXPECT_EQ(desktop.frontmostPid(), 100);
    EXPECT_EQ(desktop.state().windows.first().number, 3u);
    EXPECT_EQ(desktop.focusedWindow(100)->number, 3u);
}

TEST(SimulatedWindowServerFrontProcess, RefusesAWindowOfAnotherProcessOrNone)
{
    SimulatedDesktop desktop(windowEventsState());
    auto& server = desktop.windowServer();
    EXPECT_FALSE(server.frontProcessWithWindow(100, 5));
    EXPECT_FALSE(server.frontProcessWithWindow(100, 77));
    EXPECT_EQ(desktop.frontmostPid(), 200);
    server.setAvailable(false);
    EXPECT_FALSE(server.frontProcessWithWindow(100, 1));
}

TEST(SimulatedWindowServerFrontProcess, UnhidesAndKeepsAMinimisedWindowMinimised)
{
    SimulatedDesktop desktop(windowEventsState());
    desktop.setHidden(100, true);
    desktop.setWindowMinimized(2, true);
    EXPECT_TRUE(desktop.windowServer().frontProcessWithWindow(100, 2));
    EXPECT_FALSE(desktop.runningApplication(100)->info.isHidden);
    EXPECT_TRUE(desktop.window(2)->isMinimized);
    EXPECT_EQ(desktop.frontmostPid(), 100);
}

} // namespace
