#include "TabMoveFixture.hpp"

using namespace quaymark;
using Position = BrowserTabDropPosition;
using Verification = BrowserAccessibilityTabMoveVerification;

namespace {

class ScriptedSafariMove final : public SafariScriptedTabMover {
public:
    SafariTabMoveOutcome answer = SafariTabMoveOutcome::declined;
    int calls = 0;
    SafariTabMoveOutcome move(const BrowserAccessibilityTabMoveRequest&) override
    {
        ++calls;
        return answer;
    }
};

class AccessibilityTabMoves : public TabMoveFixture {};

} // namespace

TEST_F(AccessibilityTabMoves, InsideOneWindowTheTabIsDraggedToItsPlace)
{
    struct Case {
        QString source;
        std::optional<QString> target;
        Position position;
        int destinationIndex;
        QStringList order;
    };
    const QList<Case> cases{
        {"a", "c", Position::before, 1, {"b", "a", "c", "d"}},
        {"a", "c", Position::after, 2, {"b", "c", "a", "d"}},
        {"d", "a", Position::before, 0, {"d", "a", "b", "c"}},
        {"b", std::nullopt, Position::end, 3, {"a", "c", "d", "b"}},
        // For the end the last tab is the target, whatever the locator says.
        {"a", "b", Position::end, 3, {"b", "c", "d", "a"}},
    };
    for (const auto& c : cases) {
        const QStringList original{"a", "b", "c", "d"};
        for (int i = 0; i < original.size(); ++i)
            desktop->moveTab(pid, original[i], leftWindow, i);
        desktop->mouseEvents().clear();
        const auto r = request(c.source, leftWindow, c.target, c.position, c.destinationIndex);
        EXPECT_TRUE(service->moveBrowserTab(r)) << qPrintable(c.source);
        EXPECT_EQ(ids(leftWindow), c.order) << qPrintable(c.source);
        // The user's pointer is back and no button is held.
        EXPECT_EQ(desktop->mouseEvents().pointerLocation(), QPointF(1234, 567));
        EXPECT_EQ(desktop->state().pressedMouseButtons, 0u);
        EXPECT_EQ(desktop->mouseEvents().posted().size(), 1 + 1 + 18 + 1) << "moved, down, 18 dragged, up";
    }
}

TEST_F(AccessibilityTabMoves, NothingIsPostedWhenTheMoveCannotBeNamedExactly)
{
    // Two tabs that only differ by their address; a locator without one names neither.
    desktop->updateTab(pid, "c", "Beta", "https://c.example/");
    struct Case {
        const char* what;
        std::function<void(BrowserAccessibilityTabMoveRequest&)> change;
    };
    const QList<Case> cases{
        {"another process", [](auto& r) { r.destinationWindow.ownerPID = 701; }},
        {"the target is the source", [](auto& r) { r.target = r.source; }},
        {"same titles, no address", [](auto& r) { r.source.url.reset(); }},
        {"no such tab", [](auto& r) { r.source.title = "Omega"; }},
        {"before without a target", [](auto& r) { r.target.reset(); }},
        {"unknown source window", [](auto& r) { r.source.windowID = 4242; }},
    };
    for (const auto& c : cases) {
        auto r = request("b", leftWindow, QString("d"), Position::before, 3);
        c.change(r);
        EXPECT_FALSE(service->moveBrowserTab(r)) << c.what;
        EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty()) << c.what;
        EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"})) << c.what;
    }
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(service->moveBrowserTab(request("b", leftWindow, QString("d"), Position::before, 2)));
    EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty());
}

TEST_F(AccessibilityTabMoves, AnAddressTellsTwoTabsOfOneTitleApart)
{
    SimulatedBrowserTraits traits;
    traits.tabButtonsExposeURL = true;
    desktop->browserBehavior().setTraits(pid, traits);
    desktop->updateTab(pid, "c", "Beta", "https://c.example/");
    EXPECT_TRUE(service->moveBrowserTab(request("c", leftWindow, QString("a"), Position::before, 0)));
    EXPECT_EQ(ids(leftWindow), QStringList({"c", "a", "b", "d"}));
}

TEST_F(AccessibilityTabMoves, AnIndexThatCannotBeConfirmedFailsAfterItsWaitUnlessTheCallerChecks)
{
    auto r = request("a", leftWindow, QString("c"), Position::after, -1);
    EXPECT_FALSE(service->moveBrowserTab(r));
    EXPECT_EQ(ids(leftWindow), QStringList({"b", "c", "a", "d"})) << "the drag itself happened";
    EXPECT_GE(sleeper->slept(), Duration(1400));

    const Duration before = sleeper->slept();
    r = request("a", leftWindow, QString("b"), Position::before, 9);
    r.verification = Verification::caller;
    EXPECT_TRUE(service->moveBrowserTab(r));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));
    EXPECT_LT(sleeper->slept() - before, Duration(1400)) << "no confirmation wait";
}

TEST_F(AccessibilityTabMoves, ADragThatCannotBeBuiltPressesNoButton)
{
    desktop->mouseEvents().setUncreatableTypes({MouseEventType::LeftUp});
    EXPECT_FALSE(service->moveBrowserTab(request("a", leftWindow, QString("c"), Position::after, 2)));
    EXPECT_FALSE(buttonEventsPosted());
    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), QPointF(1234, 567));

    desktop->mouseEvents().setUncreatableTypes({});
    desktop->mouseEvents().setEventSourceAvailable(false);
    desktop->mouseEvents().clear();
    EXPECT_FALSE(service->moveBrowserTab(request("a", leftWindow, QString("c"), Position::after, 2)));
    EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty());
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));
}

TEST_F(AccessibilityTabMoves, SafariTriesItsScriptFirstAndOnlyDragsInsideOneWindow)
{
    auto scripted = std::make_shared<ScriptedSafariMove>();
    AccessibilityTabsService::Dependencies deps{platform.accessibility, platform.windowServer, platform.permissions, nullptr, nullptr};
    deps.mouseEvents = platform.mouseEvents;
    deps.keyEvents = platform.keyEvents;
    deps.safariTabMover = scripted;
    deps.clock = &clock;
    deps.sleeper = sleeper.get();
    AccessibilityTabsService safari(deps);

    auto across = request("b", rightWindow, QString("x"), Position::before, 0);
    across.capability = BrowserTabMoveCapability::safari;
    EXPECT_FALSE(safari.moveBrowserTab(across));
    EXPECT_EQ(scripted->calls, 1);
    EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty()) << "no drag between windows";
    EXPECT_EQ(ids(rightWindow), QStringList({"x", "y"}));

    auto inside = request("b", leftWindow, QString("d"), Position::after, 3);
    inside.capability = BrowserTabMoveCapability::safari;
    EXPECT_TRUE(safari.moveBrowserTab(inside));
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d", "b"}));

    scripted->answer = SafariTabMoveOutcome::moved;
    desktop->mouseEvents().clear();
    EXPECT_TRUE(safari.moveBrowserTab(across));
    EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty()) << "the script did it";

    // A script that ran its move but could not confirm it: no drag of whatever tab is there now.
    scripted->answer = SafariTabMoveOutcome::unverified;
    auto back = request("a", leftWindow, QString("d"), Position::after, 3);
    back.capability = BrowserTabMoveCapability::safari;
    EXPECT_EQ(safari.attemptBrowserTabMove(back), BrowserTabMoveAttempt::actedUnverified);
    EXPECT_TRUE(desktop->mouseEvents().posted().isEmpty());
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "c", "d", "b"}));
}

TEST_F(AccessibilityTabMoves, TheDestinationWindowIsFoundByNumberTitleFrameOrAsTheOnlyOne)
{
    auto& ax = desktop->accessibility();
    const auto app = ax.applicationElement(pid);
    const auto windows = *ax.copyAttribute(app, "AXWindows")->toElements();
    const auto left = ax.windowElement(leftWindow);
    const auto right = ax.windowElement(rightWindow);

    EXPECT_EQ(service->matchingWindow(windowInfo(rightWindow), windows), right);
    desktop->setWindowNumberLookupAvailable(false);
    // By title: the window's title begins with the listed one.
    auto info = windowInfo(leftWindow);
    info.title = "Alph";
    info.frame = QRectF();
    EXPECT_EQ(service->matchingWindow(info, windows), left);
    // Both titled alike: by frame, within 4 points (4 passes, 5 does not).
    desktop->updateTab(pid, "x", "Alpha", "https://x.example/");
    const QRectF bounds = desktop->window(rightWindow)->bounds;
    info.frame = QRectF(bounds.x() + 4, bounds.y() - 4, bounds.width() - 4, bounds.height() + 4);
    EXPECT_EQ(service->matchingWindow(info, windows), right);
    info.frame = QRectF(bounds.x() + 5, bounds.y(), bounds.width(), bounds.height());
    EXPECT_EQ(service->matchingWindow(info, windows), std::nullopt);
    // The only window of the process.
    EXPECT_EQ(service->matchingWindow(info, {left}), left);
    EXPECT_EQ(service->matchingWindow(info, {}), std::nullopt);
}

TEST_F(AccessibilityTabMoves, TheStripOrientationFollowsTheTabFrames)
{
    auto& ax = desktop->accessibility();
    const auto left = ax.windowElement(leftWindow);
    const auto tabs = *service->indexedTabs(left, 1);
    EXPECT_EQ(service->tabStripOrientation(tabs, left), BrowserTabStripOrientation::horizontal);
    EXPECT_EQ(service->tabStripOrientation({}, left), BrowserTabStripOrientation::horizontal);
    EXPECT_EQ(service->tabStripOrientation({tabs.first()}, left), BrowserTabStripOrientation::horizontal)
        << "a single tab near the top edge";

    SimulatedTabStripTraits sidebar;
    sidebar.showsTabsInSidebar = true;
    desktop->tabStrip().setTraits(pid, sidebar);
    EXPECT_EQ(service->tabStripOrientation(tabs, left), BrowserTabStripOrientation::vertical);
    EXPECT_EQ(service->tabStripOrientation({tabs.first()}, left), BrowserTabStripOrientation::vertical)
        << "a single tab more than 60 points below the top edge";
    // Side-bar tabs are reordered along their column too.
    EXPECT_TRUE(service->moveBrowserTab(request("a", leftWindow, QString("c"), Position::after, 2)));
    EXPECT_EQ(ids(leftWindow), QStringList({"b", "c", "a", "d"}));
}

TEST(AccessibilityTabMoveLookups, TabsAreFoundByCleanedTitleAndAddressNeverByIndex)
{
    using Tab = AccessibilityTabsService::IndexedTab;
    const auto element = [](quint64 token) { return platform::AccessibilityElement{token, 1}; };
    const QList<Tab> tabs{{0, "Inbox - Memory usage - 120 MB", QString("https://mail/1"), false, element(1)},
                          {1, "Inbox", QString("https://mail/2"), false, element(2)},
                          {2, "Docs", std::nullopt, true, element(3)},
                          {3, "Board", QString("https://board/"), false, element(4)}};
    const auto find = [&](const QString& title, std::optional<QString> url) -> std::optional<quint64> {
        BrowserAccessibilityTabLocator l;
        l.index = 3; // stale on purpose
        l.title = title;
        l.url = std::move(url);
        const auto found = AccessibilityTabsService::matchingMoveTab(l, tabs);
        return found ? std::optional(found->element.token) : std::nullopt;
    };
    EXPECT_EQ(find("Inbox", QString("https://mail/2")), 2u);
    EXPECT_EQ(find("Inbox - Memory usage - 80 MB", QString("https://mail/1")), 1u);
    EXPECT_EQ(find("Inbox", std::nullopt), std::nullopt) << "two tabs of that title";
    EXPECT_EQ(find("Inbox", QString("https://elsewhere/")), std::nullopt);
    EXPECT_EQ(find("Docs", QString("https://docs/")), 3u) << "a unique title without an address";
    EXPECT_EQ(find("Missing", std::nullopt), std::nullopt);

    BrowserAccessibilityTabLocator board;
    board.title = "Board";
    EXPECT_EQ(AccessibilityTabsService::moveTarget(board, Position::before, tabs)->element, element(4));
    EXPECT_EQ(AccessibilityTabsService::moveTarget(std::nullopt, Position::after, tabs), std::nullopt);
    EXPECT_EQ(AccessibilityTabsService::moveTarget(std::nullopt, Position::end, tabs)->element, element(4));
    EXPECT_EQ(AccessibilityTabsService::moveTarget(board, Position::end, {}), std::nullopt);
}
