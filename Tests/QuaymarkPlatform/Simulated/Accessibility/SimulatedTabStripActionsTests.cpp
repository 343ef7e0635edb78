#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr qint32 stripBrowserPid = 700;
constexpr quint64 stripCommandKey = static_cast<quint64>(KeyModifier::Command);

SimulatedTab tab(const QString& id, const QString& title)
{
    return SimulatedTab{id, title, QStringLiteral("https://%1.example/").arg(id), false};
}

// A Chromium browser with two normal windows side by side and an incognito one.
class SimulatedTabStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimulatedDesktopState state;
        SimulatedDisplay display;
        display.display.id = 1;
        display.display.frame = QRectF(0, 0, 2400, 1400);
        display.display.visibleFrame = display.display.frame;
        display.display.isPrimary = true;
        state.displays = {display};
        state.permissions.accessibility = PermissionStatus::Allowed;
        SimulatedApplication browser;
        browser.info.pid = stripBrowserPid;
        browser.info.bundleIdentifier = QStringLiteral("com.example.chromium");
        browser.info.name = QStringLiteral("Chromium");
        browser.isRunning = true;
        browser.browserKind = SimulatedBrowserKind::Chromium;
        state.applications = {browser};
        desktop = std::make_shared<SimulatedDesktop>(state);

        SimulatedBrowserWindow left;
        left.tabs = {tab("a", "Alpha"), tab("b", "Beta"), tab("c", "Gamma"), tab("d", "Delta")};
        leftWindow = *desktop->openBrowserWindow(stripBrowserPid, left, QRectF(0, 40, 1000, 700));
        SimulatedBrowserWindow right;
        right.tabs = {tab("x", "Xylophone"), tab("y", "Yak")};
        rightWindow = *desktop->openBrowserWindow(stripBrowserPid, right, QRectF(1100, 40, 1000, 700));
        SimulatedBrowserWindow incognito;
        incognito.mode = QStringLiteral("incognito");
        incognito.tabs = {tab("p", "Private")};
        privateWindow = *desktop->openBrowserWindow(stripBrowserPid, incognito, QRectF(300, 800, 800, 500));
        desktop->raiseWindow(leftWindow);
    }

    QStringList ids(quint32 window) const
    {
        QStringList result;
        if (const auto* browserWindow = desktop->browserWindowFor(window))
            for (const auto& t : browserWindow->tabs)
                result << t.id;
        return result;
    }
    QRectF frame(quint32 window, int index) const
    {
        return desktop->tabStrip().tabFrame(*desktop->window(window), index);
    }
    void post(MouseEventType type, const QPointF& at) { desktop->mouseEvents().post(MouseEvent{type, at}); }
    // Button down at `from`, dragged through `via`, released at `to`.
    void drag(const QPointF& from, const QList<QPointF>& via, const QPointF& to)
    {
        post(MouseEventType::LeftDown, from);
        for (const QPointF& point : via)
            post(MouseEventType::LeftDragged, point);
        post(MouseEventType::LeftDragged, to);
        post(MouseEventType::LeftUp, to);
    }
    QList<quint32> browserWindows() const
    {
        QList<quint32> numbers;
        for (const auto& w : desktop->runningApplication(stripBrowserPid)->browserWindows)
            numbers << w.window;
        return numbers;
    }
    // The titles of the menu items below an element, depth first.
    QStringList menuTitles(const AccessibilityElement& element)
    {
        QStringList titles;
        auto& ax = desktop->accessibility();
        const auto children = ax.copyAttribute(element, "AXChildren");
        for (const auto& child : children ? children->toElements().value_or(QList<AccessibilityElement>{})
                                          : QList<AccessibilityElement>{}) {
            if (ax.copyAttribute(child, "AXRole")->toString() == QStringLiteral("AXMenuItem"))
                titles << *ax.copyAttribute(child, "AXTitle")->toString();
            titles << menuTitles(child);
        }
        return titles;
    }
    std::optional<AccessibilityElement> contextMenuElement()
    {
        auto& ax = desktop->accessibility();
        const auto children = ax.copyAttribute(ax.applicationElement(stripBrowserPid), "AXChildren")->toElements().value_or(
            QList<AccessibilityElement>{});
        for (const auto& child : children) {
            if (ax.copyAttribute(child, "AXRole")->toString() == QStringLiteral("AXMenu"))
                return child;
        }
        return std::nullopt;
    }
    std::optional<AccessibilityElement> menuItemTitled(const AccessibilityElement& under, const QString& title)
    {
        auto& ax = desktop->accessibility();
        for (const auto& child : ax.copyAttribute(under, "AXChildren")->toElements().value_or(QList<AccessibilityElement>{})) {
            if (ax.copyAttribute(child, "AXTitle").value_or(AccessibilityValue()).toString() == title)
                return child;
            if (const auto deeper = menuItemTitled(child, title))
                return deeper;
        }
        return std::nullopt;
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    quint32 leftWindow = 0, rightWindow = 0, privateWindow = 0;
};

} // namespace

TEST_F(SimulatedTabStrip, AClickSelectsADragAlongTheStripReorders)
{
    post(MouseEventType::LeftDown, frame(leftWindow, 2).center());
    post(MouseEventType::LeftUp, frame(leftWindow, 2).center());
    EXPECT_EQ(desktop->browserWindowFor(leftWindow)->activeTabIndex, 3);
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));

    // Dropped near the leading or trailing edge of another tab: before or after it.
    struct Case {
        int from;
        int onto;
        bool trailing;
        QStringList order;
    };
    const QList<Case> cases{{0, 2, false, {"b", "a", "c", "d"}}, {0, 2, true, {"b", "c", "a", "d"}},
                            {3, 0, false, {"d", "a", "b", "c"}}, {3, 1, true, {"a", "b", "d", "c"}},
                            {1, 3, true, {"a", "c", "d", "b"}}};
    for (const auto& c : cases) {
        desktop->moveTab(stripBrowserPid, "a", leftWindow, 0);
        desktop->moveTab(stripBrowserPid, "b", leftWindow, 1);
        desktop->moveTab(stripBrowserPid, "c", leftWindow, 2);
        desktop->moveTab(stripBrowserPid, "d", leftWindow, 3);
        const QRectF target = frame(leftWindow, c.onto);
        const QPointF drop(c.trailing ? target.right() - 10 : target.left() + 10, target.center().y());
        drag(frame(leftWindow, c.from).center(), {}, drop);
        EXPECT_EQ(ids(leftWindow), c.order) << c.from << " onto " << c.onto;
    }
    EXPECT_EQ(desktop->mouseEvents().posted().last().type, MouseEventType::LeftUp);
    EXPECT_EQ(desktop->state().pressedMouseButtons, 0u);
}

TEST_F(SimulatedTabStrip, ADragPastTheStripTearsTheTabOffAndTheDropDecidesWhereItGoes)
{
    const QPointF below(0, 90);

    // A drag that stays near the strip is no tear-off: the tab goes where it is let go along it.
    const QPointF beta = frame(leftWindow, 1).center();
    drag(beta, {beta + QPointF(0, 40)}, beta + QPointF(300, 40));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "b", "d"}));
    desktop->moveTab(stripBrowserPid, "b", leftWindow, 1);

    // Dropped on another window's strip: it joins that strip where it was dropped.
    desktop->raiseWindow(rightWindow);
    const QRectF yak = frame(rightWindow, 1);
    drag(beta, {beta + below}, QPointF(yak.left() + 10, yak.center().y()));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d"}));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "b", "y"}));
    EXPECT_EQ(desktop->window(rightWindow)->title, QStringLiteral("Beta"));

    // Dropped on no strip: a window of its own under the pointer.
    const QPointF alpha = frame(leftWindow, 0).center();
    drag(alpha, {alpha + below}, QPointF(1500, 1000));
    auto windows = browserWindows();
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(ids(windows.last()), QStringList({"a"}));
    EXPECT_TRUE(desktop->window(windows.last())->bounds.contains(QPointF(1500, 1000)));

    // The incognito strip takes no tab of a normal window: it gets a window of its own too.
    desktop->raiseWindow(privateWindow);
    drag(alpha, {alpha + below}, frame(privateWindow, 0).center());
    EXPECT_EQ(ids(privateWindow), QStringList({"p"}));
    windows = browserWindows();
    ASSERT_EQ(windows.size(), 5);
    EXPECT_EQ(ids(windows.last()), QStringList({"c"}));
    EXPECT_EQ(ids(leftWindow), QStringList({"d"}));
}

TEST_F(SimulatedTabStrip, ABrowserThatKeepsTornOffTabsApartOpensAWindowInstead)
{
    SimulatedTabStripTraits behaviour;
    behaviour.tearOffOpensNewWindow = true;
    desktop->tabStrip().setTraits(stripBrowserPid, behaviour);
    desktop->raiseWindow(rightWindow);
    const QPointF beta = frame(leftWindow, 1).center();
    drag(beta, {beta + QPointF(0, 90)}, frame(rightWindow, 0).center());
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y"}));
    EXPECT_EQ(ids(browserWindows().last()), QStringList({"b"}));
    EXPECT_EQ(browserWindows().size(), 4);
}

TEST_F(SimulatedTabStrip, SideBarTabsReorderAlongTheirColumn)
{
    SimulatedTabStripTraits behaviour;
    behaviour.showsTabsInSidebar = true;
    desktop->tabStrip().setTraits(stripBrowserPid, behaviour);
    const QRectF first = frame(leftWindow, 0);
    const QRectF second = frame(leftWindow, 1);
    EXPECT_EQ(first.x(), second.x());
    EXPECT_GT(second.y(), first.y());
    const QRectF delta = frame(leftWindow, 3);
    drag(first.center(), {}, QPointF(delta.center().x(), delta.bottom() - 6));
    EXPECT_EQ(ids(leftWindow), QStringList({"b", "c", "d", "a"}));
    // The accessibility frames are the ones drawn.
    const auto position = desktop->accessibility().copyAttribute(desktop->accessibility().tabElement(stripBrowserPid, "a"), "AXPosition");
    EXPECT_EQ(position->toPoint(), frame(leftWindow, 3).topLeft());
}

TEST_F(SimulatedTabStrip, TheContextMenuListsTheOtherWindowsAndMovesTheTab)
{
    auto& ax = desktop->accessibility();
    const auto beta = ax.tabElement(stripBrowserPid, "b");
    ASSERT_TRUE(ax.actionNames(beta)->contains("AXShowMenu"));
    ASSERT_TRUE(ax.performAction(beta, "AXShowMenu").has_value());
    const auto menu = contextMenuElement();
    ASSERT_TRUE(menu);
    // The move item's submenu: a new window and every other window of the same kind, by its
    // active tab and the count of its other tabs; the incognito window is not offered.
    const QStringList titles = menuTitles(*menu);
    EXPECT_TRUE(titles.contains("Move tab to another window"));
    EXPECT_TRUE(titles.contains("New window"));
    EXPECT_TRUE(titles.contains("Xylophone and 1 more tab"));
    EXPECT_FALSE(titles.contains("Private"));

    const auto entry = menuItemTitled(*menu, "Xylophone and 1 more tab");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(ax.performAction(*entry, "AXPress").has_value());
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d"}));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y", "b"})); // at the end, selected
    EXPECT_EQ(desktop->window(rightWindow)->title, QStringLiteral("Beta"));
    EXPECT_FALSE(contextMenuElement()) << "pressing an item closes the menu";
    EXPECT_FALSE(ax.copyAttribute(*entry, "AXTitle").has_value());
}

TEST_F(SimulatedTabStrip, LongWindowTitlesAreElidedInTheMenu)
{
    desktop->updateTab(stripBrowserPid, "x", "A very long page title that goes on and on and on", "https://x.example/");
    ASSERT_TRUE(desktop->accessibility().performAction(desktop->accessibility().tabElement(stripBrowserPid, "a"), "AXShowMenu"));
    const auto titles = menuTitles(*contextMenuElement());
    const QString elided = QStringLiteral("A very long page title that go") + QChar(0x2026) + QStringLiteral(" and 1 more tab");
    EXPECT_TRUE(titles.contains(elided))
        << qPrintable(titles.join(" | "));
}

TEST_F(SimulatedTabStrip, ARightClickOpensTheMenuAndEscapeOrAClickClosesIt)
{
    SimulatedTabStripTraits behaviour;
    behaviour.tabsShowMenuOnRequest = false;
    behaviour.moveTabMenuTitle = QStringLiteral("Tab in anderes Fenster verschieben");
    desktop->tabStrip().setTraits(stripBrowserPid, behaviour);
    auto& ax = desktop->accessibility();
    const auto gamma = ax.tabElement(stripBrowserPid, "c");
    EXPECT_FALSE(ax.performAction(gamma, "AXShowMenu").has_value());
    EXPECT_FALSE(contextMenuElement());

    post(MouseEventType::RightDown, frame(leftWindow, 2).center());
    post(MouseEventType::RightUp, frame(leftWindow, 2).center());
    ASSERT_TRUE(contextMenuElement());
    EXPECT_TRUE(menuTitles(*contextMenuElement()).contains("Tab in anderes Fenster verschieben"));
    ASSERT_TRUE(desktop->keyEvents().postKeyStroke(53, 0, stripBrowserPid));
    EXPECT_FALSE(contextMenuElement());

    // The click that dismisses a menu starts no drag.
    post(MouseEventType::RightDown, frame(leftWindow, 2).center());
    drag(frame(leftWindow, 0).center(), {}, frame(leftWindow, 3).center());
    EXPECT_FALSE(contextMenuElement());
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));
}

TEST_F(SimulatedTabStrip, ABrowserCanLeaveNewTabAndCloseTabCommandsUnanswered)
{
    auto& keys = desktop->keyEvents();
    ASSERT_TRUE(keys.postKeyStroke(VirtualKey::T, stripCommandKey, stripBrowserPid));
    EXPECT_EQ(ids(leftWindow).size(), 5);
    ASSERT_TRUE(keys.postKeyStroke(VirtualKey::W, stripCommandKey, stripBrowserPid));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));

    SimulatedTabStripTraits deaf;
    deaf.ignoresNewTabCommand = true;
    deaf.ignoresCloseTabCommand = true;
    desktop->tabStrip().setTraits(stripBrowserPid, deaf);
    keys.postKeyStroke(VirtualKey::T, stripCommandKey, stripBrowserPid);
    keys.postKeyStroke(VirtualKey::W, stripCommandKey, stripBrowserPid);
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));
    EXPECT_NE(desktop->window(leftWindow), nullptr);
}

TEST_F(SimulatedTabStrip, MouseEventsMoveThePointerAndCanBeRefused)
{
    auto& mouse = desktop->mouseEvents();
    mouse.warpPointer(QPointF(120, 300));
    EXPECT_EQ(mouse.pointerLocation(), QPointF(120, 300));
    EXPECT_EQ(desktop->state().pointerLocation, QPointF(120, 1100)) << "kept in AppKit coordinates";
    mouse.post(MouseEvent{MouseEventType::LeftDown, QPointF(50, 60)});
    EXPECT_EQ(mouse.pointerLocation(), QPointF(50, 60));
    EXPECT_EQ(desktop->state().pressedMouseButtons, static_cast<unsigned>(MouseButton::Left));
    mouse.post(MouseEvent{MouseEventType::LeftUp, QPointF(50, 60)});

    mouse.setUncreatableTypes({MouseEventType::LeftUp});
    EXPECT_TRUE(mouse.makeEvent(MouseEventType::LeftDown, QPointF()));
    EXPECT_FALSE(mouse.makeEvent(MouseEventType::LeftUp, QPointF()));
    mouse.setEventSourceAvailable(false);
    EXPECT_FALSE(mouse.hasEventSource());
    EXPECT_FALSE(mouse.makeEvent(MouseEventType::Moved, QPointF()));
    mouse.setPointerReadable(false);
    EXPECT_FALSE(mouse.pointerLocation());
}
