#include "TabMoveFixture.hpp"

using namespace quaymark;
using Position = BrowserTabDropPosition;
using Verification = BrowserAccessibilityTabMoveVerification;

namespace {

constexpr quint16 escape = 53;

class ChromiumTabMoves : public TabMoveFixture {
protected:
    // The mouse went down somewhere: a drag (or a right click) was used.
    bool pressedAButton() const { return buttonEventsPosted(); }
};

} // namespace

TEST_F(ChromiumTabMoves, TheContextMenuMovesTheTabAndNoDragIsNeededWhenItLandsRight)
{
    const auto r = request("b", rightWindow, std::nullopt, Position::end, 2);
    EXPECT_TRUE(service->moveBrowserTab(r));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d"}));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y", "b"}));
    EXPECT_FALSE(pressedAButton());
    EXPECT_EQ(postedKeyDowns(escape), 0);
    EXPECT_FALSE(desktop->tabStrip().contextMenu(pid));
    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), QPointF(1234, 567));
}

TEST_F(ChromiumTabMoves, ATabThatLandsElsewhereIsDraggedToItsIndex)
{
    // The menu puts the tab last; it belongs before the first tab.
    const auto r = request("c", rightWindow, QString("x"), Position::before, 0);
    EXPECT_TRUE(service->moveBrowserTab(r));
    EXPECT_EQ(ids(rightWindow), QStringList({"c", "x", "y"}));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "d"}));
    EXPECT_TRUE(pressedAButton()) << "one corrective drag";
    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), QPointF(1234, 567));
    EXPECT_EQ(desktop->state().pressedMouseButtons, 0u);

    // Between two tabs, after the first.
    EXPECT_TRUE(service->moveBrowserTab(request("a", rightWindow, QString("c"), Position::after, 1)));
    EXPECT_EQ(ids(rightWindow), QStringList({"c", "a", "x", "y"}));
}

TEST_F(ChromiumTabMoves, WithoutASingleMenuEntryTheTabIsTornOffIntoTheDestination)
{
    // Two other windows whose active tabs carry the destination's title: no single entry.
    openWindow({tab("z", "Xylophone", QString("https://z.example/"))}, QRectF(300, 800, 800, 500));
    desktop->raiseWindow(leftWindow);
    const auto r = request("b", rightWindow, QString("y"), Position::before, 1);
    EXPECT_TRUE(service->moveBrowserTab(r));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "b", "y"}));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d"}));
    EXPECT_EQ(postedKeyDowns(escape), 1) << "the menu without an entry was closed";
    EXPECT_GE(sleeper->slept(), Duration(1200)) << "the entry was looked for until its deadline";
    EXPECT_TRUE(pressedAButton());
    EXPECT_FALSE(desktop->tabStrip().contextMenu(pid));
}

TEST_F(ChromiumTabMoves, OtherLanguagesAndRightClicksStillReachTheWindowEntry)
{
    SimulatedTabStripTraits traits;
    traits.moveTabMenuTitle = QStringLiteral("Tab in anderes Fenster verschieben");
    traits.tabsShowMenuOnRequest = false;
    desktop->tabStrip().setTraits(pid, traits);
    EXPECT_TRUE(service->moveBrowserTab(request("d", rightWindow, std::nullopt, Position::end, 2)));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y", "d"}));
    // Only the right click's buttons went down; no drag.
    QList<MouseEventType> buttons;
    for (const auto& event : desktop->mouseEvents().posted()) {
        if (event.type != MouseEventType::Moved)
            buttons << event.type;
    }
    EXPECT_EQ(buttons, (QList<MouseEventType>{MouseEventType::RightDown, MouseEventType::RightUp}));
}

TEST_F(ChromiumTabMoves, ASourceWindowThatLosesItsOnlyTabStillCountsAsMoved)
{
    const quint32 single = openWindow({tab("s", "Solo")}, QRectF(300, 800, 800, 500));
    EXPECT_TRUE(service->moveBrowserTab(request("s", rightWindow, std::nullopt, Position::end, 2)));
    EXPECT_EQ(desktop->window(single), nullptr);
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y", "s"}));
}

TEST_F(ChromiumTabMoves, ATearOffThatOpensAWindowOfItsOwnFails)
{
    openWindow({tab("z", "Xylophone", QString("https://z.example/"))}, QRectF(300, 800, 800, 500));
    desktop->raiseWindow(leftWindow);
    SimulatedTabStripTraits traits;
    traits.tearOffOpensNewWindow = true;
    desktop->tabStrip().setTraits(pid, traits);
    EXPECT_FALSE(service->moveBrowserTab(request("b", rightWindow, QString("y"), Position::before, 1)));
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y"}));
    EXPECT_EQ(ids(browserWindows().last()), QStringList({"b"})) << "the browser put it in a window of its own";
    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), QPointF(1234, 567));
}

TEST_F(ChromiumTabMoves, ASideBarTabIsTornOffSidewaysAwayFromItsHalfOfTheWindow)
{
    SimulatedTabStripTraits traits;
    traits.showsTabsInSidebar = true;
    desktop->tabStrip().setTraits(pid, traits);
    openWindow({tab("z", "Xylophone", QString("https://z.example/"))}, QRectF(300, 800, 800, 500));
    // A narrow window: its side-bar tabs lie in its right half.
    const quint32 narrow = openWindow({tab("n", "Narrow"), tab("m", "More")}, QRectF(1400, 800, 200, 500));
    struct Case {
        QString source;
        quint32 window;
        int index;
        double towards; // sign of the tear-off's horizontal direction
    };
    for (const Case& c : {Case{"b", leftWindow, 1, +1}, Case{"n", narrow, 0, -1}}) {
        desktop->selectTab(pid, "x"); // the destination's title is not unique in the menu: a tear-off
        desktop->raiseWindow(c.window);
        desktop->mouseEvents().clear();
        const QRectF source = desktop->tabStrip().tabFrame(*desktop->window(c.window), c.index);
        EXPECT_TRUE(service->moveBrowserTab(request(c.source, rightWindow, QString("y"), Position::after, 2)))
            << qPrintable(c.source);
        // The last point of the tear-off leg: 56 points beyond the tab's edge, level with its centre.
        const auto& posted = desktop->mouseEvents().posted();
        const auto down = std::find_if(posted.cbegin(), posted.cend(),
                                       [](const MouseEvent& e) { return e.type == MouseEventType::LeftDown; });
        ASSERT_NE(down, posted.cend());
        const QPointF tearOff = (down + 12)->location;
        EXPECT_DOUBLE_EQ(tearOff.x(), c.towards > 0 ? source.right() + 56 : source.left() - 56) << qPrintable(c.source);
        EXPECT_DOUBLE_EQ(tearOff.y(), source.center().y());
        EXPECT_EQ(ids(rightWindow).at(2), c.source);
    }
}

TEST(ChromiumMoveMenuTitles, EntriesMatchTheWindowTitleWholeWithWordsAfterOrShortened)
{
    const QChar ellipsis(0x2026);
    struct Case {
        QString menu;
        QString window;
        bool matches;
    };
    const QList<Case> cases{
        {"Inbox", "Inbox", true},
        {"  Inbox \n", "Inbox", true},
        {"Inbox and 2 more tabs", "Inbox", true},
        {"Inboxes", "Inbox", false},
        {"Quarterly planni" + QString(ellipsis) + " and 1 more tab", "Quarterly planning — Docs", true},
        {"Quarterly planni... and 1 more tab", "Quarterly planning — Docs", true},
        {"Quarter" + QString(ellipsis), "Quarterly planning — Docs", false}, // fewer than 8 characters
        {"Docs - Memory usage - 120 MB", "Docs", true},
        {"", "Docs", false},
        {"Docs", "   ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibilityTabsService::menuTitle(c.menu, c.window), c.matches) << qPrintable(c.menu);
    EXPECT_EQ(AccessibilityTabsService::moveTabMenuTitles().size(), 8);
}

TEST(ChromiumMoveTabIdentity, TheSameTabIsFoundByElementThenAddressAndTitleThenTitle)
{
    using Tab = AccessibilityTabsService::IndexedTab;
    const auto element = [](quint64 token) { return AccessibilityElement{token, 1}; };
    const Tab earlier{3, "Docs", QString("https://docs/"), false, element(9)};
    const QList<Tab> fresh{{0, "Docs", QString("https://docs/"), false, element(1)},
                           {1, "Docs", QString("https://other/"), false, element(2)},
                           {2, "Board", std::nullopt, false, element(9)}};
    EXPECT_EQ(AccessibilityTabsService::matchingTabIdentity(earlier, fresh)->element, element(9));
    const Tab moved{3, "Docs", QString("https://docs/"), false, element(5)};
    EXPECT_EQ(AccessibilityTabsService::matchingTabIdentity(moved, fresh)->element, element(1));
    const Tab untitledAddress{3, "Docs", std::nullopt, false, element(5)};
    EXPECT_EQ(AccessibilityTabsService::matchingTabIdentity(untitledAddress, fresh), std::nullopt) << "two Docs";
    const Tab board{3, "Board", QString("https://board/"), false, element(5)};
    EXPECT_EQ(AccessibilityTabsService::matchingTabIdentity(board, fresh)->element, element(9));
}
