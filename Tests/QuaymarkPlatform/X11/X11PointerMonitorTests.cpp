#include "X11/X11PointerMonitor.hpp"

#include "Platform/Workspace/Display.hpp"

#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QScopeGuard>

using namespace quaymark::platform;
using quaymark::testing::PrivateXServer;
using quaymark::testing::processEventsUntil;
using quaymark::testing::XTestKeyboard;

namespace {

struct Received {
    QList<GlobalEventType> types;
    int count(GlobalEventType type) const { return int(types.count(type)); }
};

// The real server's raw events, made by XTest as a user's mouse would make them.
TEST(X11PointerMonitor, MovesDragsAndPressesAnywhereReachTheMonitorsThatAskedForThem)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor) << "the server has XInput 2";
    EXPECT_TRUE(monitor->reportsEveryPointerMove());
    XTestKeyboard user(server.display());
    ASSERT_TRUE(user.isConnected());

    Received moves;
    Received presses;
    const auto moveToken = monitor->addGlobalMonitor(
        eventMask(GlobalEventType::MouseMoved) | eventMask(GlobalEventType::LeftMouseDragged),
        [&](const GlobalEvent& event) { moves.types << event.type; });
    const auto pressToken = monitor->addGlobalMonitor(
        eventMask(GlobalEventType::LeftMouseDown) | eventMask(GlobalEventType::OtherMouseDown) | eventMask(GlobalEventType::ScrollWheel),
        [&](const GlobalEvent& event) { presses.types << event.type; });
    ASSERT_TRUE(moveToken && pressToken);

    user.movePointer(10, 400);
    ASSERT_TRUE(processEventsUntil([&] { return moves.count(GlobalEventType::MouseMoved) >= 1; }));
    EXPECT_TRUE(presses.types.isEmpty());
    EXPECT_EQ(monitor->currentPointerLocation(), QPointF(10, 400));

    // A left press, then moves with it held: a drag; the burst's last state always arrives.
    user.pressButton(1, true);
    ASSERT_TRUE(processEventsUntil([&] { return presses.count(GlobalEventType::LeftMouseDown) == 1; }));
    for (int x = 11; x < 40; ++x)
        user.movePointer(x, 400);
    ASSERT_TRUE(processEventsUntil([&] { return moves.count(GlobalEventType::LeftMouseDragged) >= 1; }));
    EXPECT_LE(moves.count(GlobalEventType::LeftMouseDragged), 29) << "a burst is delivered coalesced";
    user.pressButton(1, false);

    // Released: plain moves again; a middle press and a wheel turn; the right button is a type of
    // its own, which this monitor did not ask for.
    const int movedBefore = moves.count(GlobalEventType::MouseMoved);
    user.movePointer(60, 300);
    ASSERT_TRUE(processEventsUntil([&] { return moves.count(GlobalEventType::MouseMoved) > movedBefore; }));
    user.pressButton(3, true);
    user.pressButton(3, false);
    user.pressButton(2, true);
    user.pressButton(2, false);
    user.pressButton(4, true);
    user.pressButton(4, false);
    ASSERT_TRUE(processEventsUntil([&] {
        return presses.count(GlobalEventType::OtherMouseDown) == 1 && presses.count(GlobalEventType::ScrollWheel) >= 1;
    }));
    EXPECT_EQ(presses.count(GlobalEventType::LeftMouseDown), 1);

    // A removed monitor hears nothing more; a mask without pointer types is refused.
    monitor->removeMonitor(*moveToken);
    const int heard = int(moves.types.size());
    user.movePointer(100, 100);
    user.pressButton(1, true);
    user.pressButton(1, false);
    ASSERT_TRUE(processEventsUntil([&] { return presses.count(GlobalEventType::LeftMouseDown) == 2; }));
    EXPECT_EQ(moves.types.size(), heard);
    EXPECT_FALSE(monitor->addGlobalMonitor(eventMask(GlobalEventType::KeyDown), [](const GlobalEvent&) {}));
}

TEST(X11PointerMonitor, ALeftButtonHeldBeforeTheFirstMonitorMakesMovesDrags)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor);
    XTestKeyboard user(server.display());
    user.pressButton(1, true);

    Received moves;
    monitor->addGlobalMonitor(eventMask(GlobalEventType::LeftMouseDragged) | eventMask(GlobalEventType::MouseMoved),
                              [&](const GlobalEvent& event) { moves.types << event.type; });
    user.movePointer(50, 50);
    ASSERT_TRUE(processEventsUntil([&] { return !moves.types.isEmpty(); }));
    EXPECT_EQ(moves.types.first(), GlobalEventType::LeftMouseDragged);
    user.pressButton(1, false);
}

// The count a look at the pointer is saved by: it moves with what the server reports, and there is
// none while no monitor asks for moves.
TEST(X11PointerMonitor, PointerActivityCountsRawMovesAndButtonsOnlyWhileMovesAreAskedFor)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor);
    XTestKeyboard user(server.display());
    EXPECT_EQ(monitor->pointerActivity(), std::nullopt) << "no monitor yet";
    const auto presses = monitor->addGlobalMonitor(eventMask(GlobalEventType::LeftMouseDown), [](const GlobalEvent&) {});
    EXPECT_EQ(monitor->pointerActivity(), std::nullopt) << "presses alone do not show every move";

    int heard = 0;
    const auto moves = monitor->addGlobalMonitor(eventMask(GlobalEventType::MouseMoved), [&](const GlobalEvent&) { ++heard; });
    ASSERT_TRUE(monitor->pointerActivity());
    const quint64 atRest = *monitor->pointerActivity();
    user.movePointer(30, 30);
    ASSERT_TRUE(processEventsUntil([&] { return heard > 0; }));
    const std::optional<quint64> moved = monitor->pointerActivity();
    ASSERT_TRUE(moved);
    EXPECT_NE(*moved, atRest);
    EXPECT_EQ(monitor->pointerActivity(), moved) << "unchanged while the pointer rests";
    user.pressButton(1, true);
    user.pressButton(1, false);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pointerActivity() != moved; }));

    monitor->removeMonitor(*moves);
    EXPECT_EQ(monitor->pointerActivity(), std::nullopt);
    monitor->removeMonitor(*presses);
}

// The buttons held anywhere on the server, known without a monitor and without a round trip: a
// button held before the following began, presses and releases after it, wheel turns never held.
TEST(X11PointerMonitor, FollowedButtonsTellWhatIsHeldOverAnyWindowWithoutAMonitor)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor);
    XTestKeyboard user(server.display());
    ASSERT_TRUE(user.isConnected());
    EXPECT_EQ(monitor->pressedButtons(), std::nullopt) << "nothing is followed yet";

    user.pressButton(3, true);
    monitor->followPressedButtons();
    EXPECT_EQ(monitor->pressedButtons(), unsigned(MouseButton::Right)) << "a button held before the following began";
    EXPECT_EQ(monitor->pointerActivity(), std::nullopt) << "following buttons asks for no moves";

    user.pressButton(1, true);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == (unsigned(MouseButton::Left) | unsigned(MouseButton::Right)); }));
    user.pressButton(3, false);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == unsigned(MouseButton::Left); }));
    user.pressButton(1, false);
    user.pressButton(2, true);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == unsigned(MouseButton::Other); }));
    user.pressButton(2, false);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == 0u; }));
    user.pressButton(4, true); // a wheel turn's press and release come as one
    user.pressButton(4, false);
    user.pressButton(1, true);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == unsigned(MouseButton::Left); }));

    // A monitor that comes and goes leaves the following on.
    const auto token = monitor->addGlobalMonitor(eventMask(GlobalEventType::LeftMouseDown), [](const GlobalEvent&) {});
    ASSERT_TRUE(token);
    monitor->removeMonitor(*token);
    user.pressButton(1, false);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->pressedButtons() == 0u; }));
}

// The top-level window under the pointer, as another client of the server sees it (none: the root).
xcb_window_t windowUnderPointer(xcb_connection_t* connection)
{
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    const xcb_window_t child = reply ? reply->child : XCB_NONE;
    std::free(reply);
    return child;
}

// A warp sends no raw move: the windows over the watched areas hear the pointer arrive however
// it came, each entry once, and they go with the watch.
TEST(X11PointerMonitor, APointerWarpedIntoAWatchedAreaArrivesAsAMove)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor);
    XTestKeyboard user(server.display());
    ASSERT_TRUE(user.isConnected());
    xcb_connection_t* other = xcb_connect(server.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const auto closeOther = qScopeGuard([other] { xcb_disconnect(other); });

    int heard = 0;
    const auto moves = monitor->addGlobalMonitor(eventMask(GlobalEventType::MouseMoved), [&](const GlobalEvent&) { ++heard; });
    ASSERT_TRUE(moves);
    user.warpPointer(700, 300);
    ASSERT_TRUE(monitor->watchPointerArrivals({QRectF(0, 80, 4, 400), QRectF(1000, 0, 24, 24)}));
    EXPECT_EQ(monitor->arrivalWindowFrames(), (QList<QRect>{QRect(0, 80, 4, 400), QRect(1000, 0, 24, 24)}));
    const std::optional<quint64> before = monitor->pointerActivity();

    user.warpPointer(0, 300);
    ASSERT_TRUE(processEventsUntil([&] { return heard == 1; })) << "the warp into the area was not heard";
    EXPECT_NE(monitor->pointerActivity(), before) << "a look after the arrival would read an old pointer";
    EXPECT_EQ(monitor->currentPointerLocation(), QPointF(0, 300));
    EXPECT_NE(windowUnderPointer(other), XCB_WINDOW_NONE) << "no window of the monitor's lies over the area";

    // A warp within the area enters nothing; out and into the other area is one more arrival.
    user.warpPointer(3, 400);
    user.warpPointer(700, 300);
    user.warpPointer(1010, 10);
    ASSERT_TRUE(processEventsUntil([&] { return heard >= 2; }));
    // The same area again, as a sleeping tick asks once more: nothing is placed anew.
    ASSERT_TRUE(monitor->watchPointerArrivals({QRectF(0, 80, 4, 400), QRectF(1000, 0, 24, 24)}));
    user.warpPointer(0, 300);
    ASSERT_TRUE(processEventsUntil([&] { return heard >= 3; }));

    // Ended: the windows are gone from the areas, and a raw move is still heard.
    ASSERT_TRUE(monitor->watchPointerArrivals({}));
    EXPECT_TRUE(monitor->arrivalWindowFrames().isEmpty());
    user.warpPointer(700, 300);
    user.warpPointer(0, 300);
    EXPECT_EQ(windowUnderPointer(other), XCB_WINDOW_NONE) << "a window of the ended watch still lies over the area";
    const int atEnd = heard;
    user.movePointer(500, 500);
    ASSERT_TRUE(processEventsUntil([&] { return heard > atEnd; }));
    monitor->removeMonitor(*moves);
}

} // namespace

// The window-layout palette's dismissal: right presses and Escape, and no other key.
TEST(X11PointerMonitor, RightPressesAndEscapeReachAMonitorThatAsksForThemAndNoOtherKeyDoes)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto monitor = X11PointerMonitor::connect(server.display());
    ASSERT_TRUE(monitor);
    XTestKeyboard user(server.display());
    ASSERT_TRUE(user.isConnected());
    QList<GlobalEvent> heard;
    const auto token = monitor->addGlobalMonitor(eventMask(GlobalEventType::LeftMouseDown) | eventMask(GlobalEventType::RightMouseDown)
                                                     | eventMask(GlobalEventType::KeyDown),
                                                 [&](const GlobalEvent& event) { heard << event; });
    ASSERT_TRUE(token);
    Received others;
    ASSERT_TRUE(monitor->addGlobalMonitor(eventMask(GlobalEventType::LeftMouseDown), [&](const GlobalEvent& event) { others.types << event.type; }));

    user.press(0x61); // a
    user.release(0x61);
    user.press(0xff1b); // Escape
    user.release(0xff1b);
    user.pressButton(3, true);
    user.pressButton(3, false);
    ASSERT_TRUE(processEventsUntil([&] { return heard.size() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].type, GlobalEventType::KeyDown);
    EXPECT_EQ(heard[0].keyCode, 53);
    EXPECT_EQ(heard[1].type, GlobalEventType::RightMouseDown);
    EXPECT_TRUE(others.types.isEmpty()) << "a monitor hears only the types it asked for";
}
