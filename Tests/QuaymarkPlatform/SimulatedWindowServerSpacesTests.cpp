#include "Platform/Accessibility/AccessibilityRemoteToken.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform::simulated_window_server_spaces_tests {

namespace bits = window_server_bits;

SimulatedWindow spacesWindow(quint32 number, qint32 pid, quint64 space)
{
    SimulatedWindow window;
    window.number = number;
    window.ownerPid = pid;
    window.title = QStringLiteral("Window %1").arg(number);
    window.bounds = QRectF(number, 0, 500, 400);
    window.space = space;
    return window;
}

// Two displays: user Spaces 1 (shown) and 2, and a shown full-screen Space 3.
SimulatedDesktopState spacesDesktop()
{
    SimulatedDesktopState state;
    SimulatedDisplay main;
    main.display.id = 1;
    main.display.isPrimary = true;
    main.display.frame = main.display.visibleFrame = QRectF(0, 0, 1440, 900);
    main.spaces = {{1, 1, SpaceType::User}, {2, 1, SpaceType::User}};
    main.currentSpace = 1;
    SimulatedDisplay side;
    side.display.id = 2;
    side.display.frame = side.display.visibleFrame = QRectF(1440, 0, 1920, 1080);
    side.spaces = {{3, 2, SpaceType::Fullscreen}};
    side.currentSpace = 3;
    state.displays = {main, side};
    for (const qint32 pid : {10, 20}) {
        SimulatedApplication app;
        app.info.pid = pid;
        app.info.name = QStringLiteral("App %1").arg(pid);
        app.info.bundleIdentifier = QStringLiteral("test.app%1").arg(pid);
        app.isRunning = true;
        state.applications.append(app);
    }
    state.permissions.accessibility = PermissionStatus::Allowed;
    state.permissions.screenRecording = PermissionStatus::Allowed;

    auto minimised = spacesWindow(3, 10, 1);
    minimised.isMinimized = true;
    auto fullscreen = spacesWindow(4, 10, 3);
    fullscreen.isFullscreen = true;
    auto palette = spacesWindow(5, 10, 1);
    palette.layer = 3;
    palette.subrole = QStringLiteral("AXFloatingWindow");
    auto orderedOut = spacesWindow(7, 10, 2);
    orderedOut.isVisible = false;
    auto fullscreenOnUserSpace = spacesWindow(9, 10, 2);
    fullscreenOnUserSpace.isFullscreen = true;
    state.windows = {spacesWindow(1, 10, 1), spacesWindow(2, 10, 2), minimised, fullscreen, palette,
                     spacesWindow(6, 10, 0), orderedOut, spacesWindow(8, 20, 2), fullscreenOnUserSpace};
    return state;
}

class WindowServerSpaces : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(spacesDesktop());
    SimulatedWindowServer& server = desktop->windowServer();
};

TEST_F(WindowServerSpaces, ListsTheWindowsOfTheAskedSpacesFrontToBack)
{
    EXPECT_EQ(server.windowNumbers({1, 2, 3}), (QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(server.windowNumbers({2}), (QList<quint32>{2, 6, 7, 8, 9})); // 6 is on every Space
    EXPECT_EQ(server.windowNumbers({}), (QList<quint32>{6}));
    const auto described = server.windowDescriptions({8, 99, 2});
    ASSERT_EQ(described.size(), 2);
    EXPECT_EQ(described[0].number, 8U);
    EXPECT_EQ(described[0].ownerName, QStringLiteral("App 20"));
    EXPECT_FALSE(described[1].isOnScreen); // on Space 2, not shown
}

TEST_F(WindowServerSpaces, StatesFollowTheWindowRecords)
{
    const auto states = server.windowStates({1, 2, 3, 4, 5, 6, 7, 9, 99});
    ASSERT_TRUE(states.has_value());
    const struct {
        quint32 number;
        WindowServerState state;
        const char* what;
    } cases[] = {
        {1, {0, bits::userSpaceType, bits::documentTag}, "document on a user Space"},
        {2, {0, bits::userSpaceType, bits::documentTag}, "document on a Space not shown"},
        {3, {0, bits::userSpaceType, bits::documentTag | bits::minimizedTag}, "minimised"},
        {4, {0, bits::fullscreenSpaceType, bits::documentTag}, "on a full-screen Space"},
        {5, {3, bits::userSpaceType, 0}, "floating palette"},
        {6, {0, bits::userSpaceType, bits::documentTag}, "on every Space"},
        {7, {0, 0, bits::documentTag}, "ordered out: on no Space"},
        {9, {0, bits::fullscreenSpaceType, bits::documentTag}, "full screen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(states->value(c.number), c.state) << c.what;
    EXPECT_FALSE(states->contains(99));
}

TEST_F(WindowServerSpaces, ServerWithoutTheListingOrTheStates)
{
    server.setWindowStatesAvailable(false);
    EXPECT_FALSE(server.windowStates({1}).has_value());
    EXPECT_TRUE(server.windowNumbers({1}).has_value());
    server.setSpaceListingAvailable(false);
    EXPECT_FALSE(server.windowNumbers({1}).has_value());
    server.setSpaceListingAvailable(true);
    server.setWindowStatesAvailable(true);
    server.setAvailable(false);
    EXPECT_FALSE(server.windowNumbers({1}).has_value());
    EXPECT_FALSE(server.windowStates({1}).has_value());
    EXPECT_TRUE(server.windowDescriptions({1}).isEmpty());
}

TEST_F(WindowServerSpaces, RemoteTokensReachWindowsOnEverySpace)
{
    auto& ax = desktop->accessibility();
    ASSERT_TRUE(ax.hasRemoteTokenElements());
    const auto token = AccessibilityRemoteToken::make(10, SimulatedAccessibility::remoteElementID(2));
    const auto element = ax.elementForRemoteToken(token);
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(*element, ax.windowElement(2));
    EXPECT_EQ(ax.copyAttribute(*element, QStringLiteral("AXTitle"))->toString(), QStringLiteral("Window 2"));
    // Window 2 is not among its application's windows: it is on a Space not shown.
    const auto listed = ax.copyAttribute(ax.applicationElement(10), QStringLiteral("AXWindows"))->toElements();
    EXPECT_FALSE(listed->contains(*element));

    EXPECT_FALSE(ax.elementForRemoteToken(AccessibilityRemoteToken::make(20, SimulatedAccessibility::remoteElementID(2))));
    EXPECT_FALSE(ax.elementForRemoteToken(token.left(12)));
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(ax.elementForRemoteToken(token));
}

TEST(SimulatedRemoteElements, IdentifiersOfWindowsBelow8192AreDistinct)
{
    QSet<quint64> seen;
    for (quint32 number = 0; number < 8192; ++number) {
        const quint64 id = SimulatedAccessibility::remoteElementID(number);
        EXPECT_LT(id, 8192U);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 8192);
}

} // namespace quaymark::platform::simulated_window_server_spaces_tests
