// Window actions on a real X server run by a real window manager (Xvfb and openbox), asked the way
// the program asks them: through the accessibility interface of the processes owning the windows.
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11OwnWindowDesktops.hpp"
#include "X11/X11OwnWindowStacking.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowServer.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

class X11WindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        actions = X11WindowActions::connect(desktop.display());
        ASSERT_TRUE(actions);
        accessibility = std::make_unique<X11WindowAccessibility>(actions, nullptr);
    }

    // The client's window once the window manager lists it.
    AccessibilityElement windowOf(const PrivateX11Desktop::Client& client) const
    {
        processEventsUntil([&] { return actions->windowsOf(client.pid()).contains(client.window); });
        const auto windows = accessibility->copyAttribute(accessibility->applicationElement(client.pid()), ax::kWindows);
        if (!windows || !windows->toElements() || windows->toElements()->isEmpty())
            return {};
        return windows->toElements()->first();
    }

    bool flag(const AccessibilityElement& window, const QString& attribute) const
    {
        const auto value = accessibility->copyAttribute(window, attribute);
        return value && value->toBool().value_or(false);
    }

    QRect frame(quint32 window) const
    {
        const auto facts = actions->facts(window);
        return facts ? facts->frame : QRect();
    }

    bool press(const AccessibilityElement& window, const QString& button)
    {
        const auto element = accessibility->copyAttribute(window, button);
        return element && element->toElement() && accessibility->performAction(*element->toElement(), ax::kPress).has_value();
    }

    PrivateX11Desktop desktop;
    std::shared_ptr<X11WindowActions> actions;
    std::unique_ptr<X11WindowAccessibility> accessibility;
};

TEST_F(X11WindowActionsTest, TheApplicationsWindowsAreItsManagedWindowsWithTheirNumbers)
{
    const auto client = desktop.startClient({"--class", "Notes", "--title", "Shopping list"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(accessibility->copyAttribute(window, QStringLiteral("AXWindowNumber"))->toNumber(), double(client.window));
    EXPECT_EQ(accessibility->windowNumber(window)->value(), client.window);
    EXPECT_EQ(accessibility->copyAttribute(window, ax::kTitle)->toString(), QStringLiteral("Shopping list"));
    EXPECT_EQ(accessibility->remoteWindowElement(client.pid(), client.window, Duration(0)), window);
    // Another process's number names nothing of this one.
    EXPECT_FALSE(accessibility->remoteWindowElement(client.pid() + 1, client.window, Duration(0)));
    EXPECT_TRUE(accessibility->applicationElement(client.pid() + 100000).isNull());
}

TEST_F(X11WindowActionsTest, TheCloseButtonAsksTheWindowManagerToCloseTheWindow)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(press(windowOf(client), ax::kCloseButton));
    // The test client ends when the window manager hands it WM_DELETE_WINDOW.
    EXPECT_TRUE(client.process->waitForFinished(20000));
    EXPECT_TRUE(processEventsUntil([&] { return actions->windowsOf(client.pid()).isEmpty(); }));
}

// A window that names no process (as xlogo's) belongs to the process the server knows for its
// client, as the listing has it: its buttons reach it.
TEST_F(X11WindowActionsTest, AWindowThatNamesNoProcessActsForTheProcessTheServerKnows)
{
    const auto quiet = desktop.startClient({"--class", "Quiet", "--pid", "no"});
    ASSERT_NE(quiet.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(quiet.pid()).contains(quiet.window); }))
        << "the window is the process's by X-Resource";
    ASSERT_EQ(actions->facts(quiet.window).value_or(X11WindowFacts{}).pid, quiet.pid());
    const AccessibilityElement window = windowOf(quiet);
    ASSERT_TRUE(press(window, QStringLiteral("AXMinimizeButton")));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
    ASSERT_TRUE(press(window, ax::kCloseButton));
    EXPECT_TRUE(quiet.process->waitForFinished(20000));
}

TEST_F(X11WindowActionsTest, MinimisedIsTheIconicStateAndLeavingItActivates)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kMinimized, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kMinimized, AccessibilityValue(false)));
    EXPECT_TRUE(processEventsUntil([&] { return !flag(window, ax::kMinimized); }));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == client.window; }));
    // The title bar's button minimises too.
    ASSERT_TRUE(press(window, QStringLiteral("AXMinimizeButton")));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
}

TEST_F(X11WindowActionsTest, RaiseAndMainActivateTheWindow)
{
    const auto first = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    const auto second = desktop.startClient({"--class", "Paint", "--geometry", "200x150+300+40"});
    ASSERT_NE(first.window, 0u);
    ASSERT_NE(second.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == second.window; }));
    ASSERT_TRUE(accessibility->performAction(windowOf(first), ax::kRaise));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == first.window; }));
    EXPECT_TRUE(flag(windowOf(first), ax::kMain));
    EXPECT_TRUE(flag(accessibility->applicationElement(first.pid()), ax::kFrontmost));
    ASSERT_TRUE(accessibility->setAttribute(windowOf(second), ax::kMain, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == second.window; }));
}

// The stacking order is the window manager's, front-most first: a raised window leads it.
TEST_F(X11WindowActionsTest, TheStackingOrderPutsTheRaisedWindowInFront)
{
    const auto first = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    const auto second = desktop.startClient({"--class", "Paint", "--geometry", "200x150+100+60"});
    ASSERT_NE(first.window, 0u);
    ASSERT_NE(second.window, 0u);
    const X11OwnWindowStacking stacking(actions);
    const auto rank = [&](quint32 window) { return stacking.frontToBack().indexOf(quint64(window)); };
    ASSERT_TRUE(processEventsUntil([&] { return rank(first.window) >= 0 && rank(second.window) >= 0 && rank(second.window) < rank(first.window); }))
        << "the later window is mapped on top";
    ASSERT_TRUE(accessibility->performAction(windowOf(first), ax::kRaise));
    EXPECT_TRUE(processEventsUntil([&] { return rank(first.window) >= 0 && rank(first.window) < rank(second.window); }));
}

// Frames are in points: on a screen scaled by 2 a point is two of the server's pixels, both ways.
TEST_F(X11WindowActionsTest, PositionAndSizePlaceTheOuterFrame)
{
    const auto client = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    ASSERT_NE(client.window, 0u);
    // A frame size needs the decorations' extents, which the window manager announces once it framed the window.
    ASSERT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->frameExtents.isNull(); }));
    const auto connection = X11DesktopConnection::connect(desktop.display());
    ASSERT_TRUE(connection);
    for (const double pixelsPerPoint : {1.0, 2.0}) {
        SCOPED_TRACE(pixelsPerPoint);
        const X11PointScale scale = X11PointScale::of(pixelsPerPoint);
        accessibility = std::make_unique<X11WindowAccessibility>(actions, nullptr, scale);
        const X11WindowServer windowServer(connection, 1, nullptr, scale);
        const AccessibilityElement window = windowOf(client);
        // As the window layout asks: size, position, size again (in points).
        const QRect asked = pixelsPerPoint == 1.0 ? QRect(310, 220, 420, 300) : QRect(300, 240, 400, 280);
        const QRectF points(asked.x() / pixelsPerPoint, asked.y() / pixelsPerPoint, asked.width() / pixelsPerPoint,
                            asked.height() / pixelsPerPoint);
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kSize, AccessibilityValue(points.size())));
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(points.topLeft())));
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kSize, AccessibilityValue(points.size())));
        EXPECT_TRUE(processEventsUntil([&] { return frame(client.window) == asked; })) << frame(client.window).x() << ","
                                                                                       << frame(client.window).y() << " "
                                                                                       << frame(client.window).width() << "x"
                                                                                       << frame(client.window).height();
        EXPECT_EQ(accessibility->copyAttribute(window, ax::kPosition)->toPoint(), points.topLeft());
        EXPECT_EQ(accessibility->copyAttribute(window, ax::kSize)->toSize(), points.size());
        EXPECT_TRUE(processEventsUntil([&] {
            const auto listed = windowServer.window(client.window);
            return listed && listed->bounds == points;
        }));
        // A move alone keeps the size.
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(QPointF(100, 90))));
        EXPECT_TRUE(processEventsUntil([&] {
            return frame(client.window) == QRect((QPointF(100, 90) * pixelsPerPoint).toPoint(), asked.size());
        }));
    }
}

TEST_F(X11WindowActionsTest, FullScreenAndZoomGoThroughTheWindowState)
{
    const auto client = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    // The frame to come back to: decorated, then moved to a known place (the window manager may
    // have placed the window itself rather than where it asked to be).
    ASSERT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->frameExtents.isNull(); }));
    const QMargins extents = actions->facts(client.window)->frameExtents;
    const QRect before(60, 70, 200 + extents.left() + extents.right(), 150 + extents.top() + extents.bottom());
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(QPointF(before.topLeft()))));
    ASSERT_TRUE(processEventsUntil([&] { return frame(client.window) == before; }))
        << "frame " << frame(client.window).x() << "," << frame(client.window).y() << " " << frame(client.window).width() << "x"
        << frame(client.window).height();
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kFullScreen, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kFullScreen); }));
    EXPECT_TRUE(processEventsUntil([&] { return frame(client.window) == QRect(0, 0, 1280, 800); }));
    ASSERT_TRUE(press(window, QStringLiteral("AXFullScreenButton")));
    EXPECT_TRUE(processEventsUntil([&] { return !flag(window, ax::kFullScreen) && frame(client.window) == before; }));

    ASSERT_TRUE(press(window, QStringLiteral("AXZoomButton")));
    EXPECT_TRUE(processEventsUntil([&] { return actions->facts(client.window)->maximized; }));
    EXPECT_TRUE(processEventsUntil([&] { return frame(client.window).width() == 1280; }));
    ASSERT_TRUE(press(window, QStringLiteral("AXZoomButton")));
    EXPECT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->maximized && frame(client.window) == before; }));
}

TEST_F(X11WindowActionsTest, AnOwnWindowGoesOnEveryDesktopThroughTheWindowManager)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(client.pid()).contains(client.window); }));
    ASSERT_FALSE(actions->facts(client.window)->onEveryDesktop);
    X11OwnWindowDesktops desktops(actions);
    ASSERT_TRUE(desktops.showOnEveryDesktop(client.window));
    EXPECT_TRUE(processEventsUntil([&] { return actions->facts(client.window)->onEveryDesktop; }))
        << "the window manager made it sticky";
    EXPECT_FALSE(desktops.showOnEveryDesktop(0));
}

} // namespace
} // namespace quaymark::platform
