#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"

#include "Quaymark/Services/Browsers/BrowserTabsDesktop.hpp"
#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Quaymark/Services/StallingAccessibility.hpp"
#include "Foundation/ScriptLiteral.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;
using namespace browsertabs;

namespace {

using Result = AccessibilityTabCloseResult;

SimulatedMenuItem tabCommandsMenu(const QString& title, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem item;
    item.title = title;
    item.items = std::move(items);
    return item;
}

// Accessibility of a desktop where bringing a window forward takes effect only later: the calls
// that focus and raise it are held until `arrive`.
class LateFocusAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& e, const QString& a,
                                                         const AccessibilityValue& v) override
    {
        static const QStringList focusAttributes{"AXFrontmost", "AXMain", "AXFocused", "AXFocusedWindow"};
        if (!focusAttributes.contains(a))
            return inner().setAttribute(e, a, v);
        m_held.append([this, e, a, v] { (void)inner().setAttribute(e, a, v); });
        return {};
    }
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        if (action != QLatin1String("AXRaise"))
            return inner().performAction(e, action);
        m_held.append([this, e, action] { (void)inner().performAction(e, action); });
        return {};
    }
    void arrive()
    {
        for (const auto& change : std::exchange(m_held, {}))
            change();
    }

private:
    QList<std::function<void()>> m_held;
};

// Accessibility of a browser whose page area shows the page shown before until the first pause
// after `holdPage`: a selected tab's page comes a moment after the selection.
class LatePageAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& e, const QString& a) const override
    {
        if (m_held && a == QLatin1String("AXURL")) {
            const auto role = inner().copyAttribute(e, QStringLiteral("AXRole"));
            if (role && role->toString() == QLatin1String("AXWebArea"))
                return AccessibilityValue(*m_held);
        }
        return inner().copyAttribute(e, a);
    }
    // Its answers change with no count kept of them.
    std::optional<quint64> answerGeneration() const override { return std::nullopt; }
    void holdPage(const QUrl& page) { m_held = page; }
    void arrive() { m_held.reset(); }

private:
    std::optional<QUrl> m_held;
};

// Accessibility of a browser that makes new elements for some tabs (a moved tab, every tab after
// a dialog closed): those tabs answer under names they never had.
class RenewingAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override
    {
        const auto name = inner().elementIdentity(element);
        const int renewed = name ? m_renewed.value(*name) : 0;
        return renewed > 0 ? std::optional(*name + QStringLiteral("#%1").arg(renewed)) : name;
    }
    // `tab`'s element made anew (its simulated name, "sim:<pid>:tab:<id>").
    void renew(const QString& tab) { ++m_renewed[tab]; }

private:
    QHash<QString, int> m_renewed;
};

// Accessibility of a browser that, asked to select the tab of one title, selects another (a strip
// that changed under the press).
class MisdirectedSelectionAccessibility final : public ForwardingAccessibility {
public:
    MisdirectedSelectionAccessibility(std::shared_ptr<platform::Accessibility> inner, std::function<void()> selectOther, QString asked)
        : ForwardingAccessibility(std::move(inner)), m_selectOther(std::move(selectOther)), m_asked(std::move(asked))
    {
    }
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        if (action == QLatin1String("AXPress") && misdirects(e))
            return {};
        return inner().performAction(e, action);
    }
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& e, const QString& a,
                                                         const AccessibilityValue& v) override
    {
        if (a == QLatin1String("AXValue") && misdirects(e))
            return {};
        return inner().setAttribute(e, a, v);
    }

private:
    bool misdirects(const AccessibilityElement& e)
    {
        const auto title = inner().copyAttribute(e, QStringLiteral("AXTitle"));
        if (!title || title->toString() != m_asked)
            return false;
        m_selectOther();
        return true;
    }
    std::function<void()> m_selectOther;
    QString m_asked;
};

class TabCommands : public BrowserTabsDesktop {
protected:
    // The browser's "Tab" menu with the given commands (none: the browser has no such menu).
    void giveTabMenu(const QStringList& titles)
    {
        QList<SimulatedMenuItem> items;
        for (const QString& title : titles)
            items << tabCommandsMenu(title);
        ASSERT_TRUE(desktop->setMenuBar(
            browserPid, {tabCommandsMenu("Brave Browser"), tabCommandsMenu("File", {tabCommandsMenu("New Window")}), tabCommandsMenu("Tab", items)}));
        ASSERT_EQ(desktop->runningApplication(browserPid)->menuBar.size(), 3);
    }

    void setTraits(void (*change)(SimulatedBrowserTraits&))
    {
        auto traits = desktop->browserBehavior().traits(browserPid);
        change(traits);
        desktop->browserBehavior().setTraits(browserPid, traits);
    }

    int keyCount(quint16 key) const
    {
        int count = 0;
        for (const auto& posted : desktop->keyEvents().posted())
            count += posted.event.isKeyDown && posted.event.virtualKey == key ? 1 : 0;
        return count;
    }

    // The service on a desktop whose focus changes arrive at the first pause after them.
    std::shared_ptr<LateFocusAccessibility> withLateFocus()
    {
        auto late = std::make_shared<LateFocusAccessibility>(platform.accessibility);
        deps.accessibility = late;
        makeService();
        sleeper->setOnSleep([late](Duration) { late->arrive(); });
        return late;
    }

    WindowInfo windowInfo(quint32 number) const
    {
        const auto* w = desktop->window(number);
        return WindowInfo{number, w->ownerPid, {}, std::nullopt, w->title, w->bounds};
    }
};

} // namespace

TEST_F(TabCommands, ClosingTheOnlyTabPressesTheWindowsCloseButton)
{
    EXPECT_EQ(service->closeUsingAccessibility(remembered(otherWindow, 0, "News", true)), Result::closedWindow);
    EXPECT_EQ(desktop->window(otherWindow), nullptr);
    EXPECT_EQ(clock.monotonic(), Duration(0)); // no count is waited for
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
}

TEST_F(TabCommands, ClosingWithTheTabsCloseButtonOrCommandW)
{
    // A background tab through its own close button; the editor stays in front.
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 2, "Board")), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs"}));
    EXPECT_EQ(desktop->frontmostPid(), editorPid);

    setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = false; });
    // Without close buttons the selected tab gets command-W, posted to the browser once its window has the focus.
    desktop->raiseWindow(otherWindow);
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 0, "Inbox", true)), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Docs"}));
    EXPECT_EQ(titles(otherWindow), QStringList({"News"})); // the other window's selected tab is untouched
    ASSERT_EQ(keyCount(platform::VirtualKey::W), 1);
    EXPECT_EQ(desktop->keyEvents().posted().front().targetPid, browserPid);
    EXPECT_NE(desktop->window(editorWindow), nullptr);
}

// A tab in the background with no close button of its own (a narrow one) is selected, closed
// with command-W, and the tab selected before is selected again, one place earlier when it came
// after the closed one.
TEST_F(TabCommands, ABackgroundTabWithoutACloseButtonIsSelectedClosedAndTheSelectionGivenBack)
{
    setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = false; });
    ASSERT_TRUE(desktop->addTab(workWindow, tab("t5", "Maps", "https://maps.example/"), -1, false));
    ASSERT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));

    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 1, "Docs")), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Board", "Maps"}));
    EXPECT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));
    ASSERT_EQ(keyCount(platform::VirtualKey::W), 1);
    EXPECT_EQ(desktop->keyEvents().posted().front().targetPid, browserPid);

    ASSERT_TRUE(desktop->selectTab(browserPid, "t5"));
    // A close button in the tree that takes the press and leaves its tab (a narrow tab's hidden
    // one): the key closes it as well.
    setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = true;
        t.ignoresTabCloseButtons = true; });
    makeService(); // a new service keeps no handle of the last one
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 0, "Inbox")), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Board", "Maps"}));
    EXPECT_EQ(selectedTitle(workWindow), QStringLiteral("Maps"));
    EXPECT_EQ(keyCount(platform::VirtualKey::W), 2);
    EXPECT_EQ(titles(otherWindow), QStringList({"News"}));
}

// Where the background tab cannot be brought to the front, or another tab comes there, or its
// window never takes the keyboard, no close key is sent (it would close whichever tab is
// selected), the result says why, and the tab selected before is selected again.
TEST_F(TabCommands, ABackgroundTabThatCannotBeSelectedAloneClosesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Result expected;
    };
    const QList<Case> cases{
        {"the press and the value do nothing",
         [this] { setTraits([](SimulatedBrowserTraits& traits) { traits.ignoresTabPress = traits.ignoresTabValue = true; }); },
         Result::notSelected},
        {"another tab takes the selection",
         [this] {
             deps.accessibility = std::make_shared<MisdirectedSelectionAccessibility>(
                 platform.accessibility, [this] { ASSERT_TRUE(desktop->selectTab(browserPid, "t3")); }, QStringLiteral("Docs"));
             makeService();
         },
         Result::notSelected},
        {"the window never takes the keyboard",
         [this] {
             deps.accessibility = std::make_shared<LateFocusAccessibility>(platform.accessibility);
             makeService();
         },
         Result::noKeyboardFocus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = false; });
        ASSERT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));
        c.arrange();
        EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 1, "Docs")), c.expected);
        EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board"}));
        EXPECT_EQ(titles(otherWindow), QStringList({"News"}));
        EXPECT_EQ(keyCount(platform::VirtualKey::W), 0);
        EXPECT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));
    }
}

// A browser that stops a moment (busy or swapping) in the middle of a close: the close still
// reaches the tab asked for, or says it could not be told, and never closes or selects another
// tab; a press it took without answering is waited for, not followed by the key.
TEST_F(TabCommands, ACloseThroughABrowserThatStallsReachesItsTabOnly)
{
    using Moment = StallingAccessibility::Moment;
    const Moment closeButtonPress = [](platform::Accessibility& ax, const AccessibilityElement& e, const QString& what) {
        const auto label = ax.copyAttribute(e, QStringLiteral("AXDescription"));
        return what == QLatin1String("AXPress") && label && label->toString() == QLatin1String("Close Tab");
    };
    const Moment secondTitleRead = stalling::readOf(QStringLiteral("AXTitle"), QStringLiteral("sim:%1:tab:t2").arg(browserPid));
    struct Case {
        const char* name;
        bool closeButtons;
        Moment stopsAt;
        Duration length;
        Result expected;
        int keys; // close keys posted
    };
    const QList<Case> cases{
        {"the close button's press is taken late", true, closeButtonPress, Duration(1500), Result::closedTab, 0},
        {"the strip's read is cut short", true, secondTitleRead, Duration(1500), Result::closedTab, 0},
        {"the selection's press is taken late", false, stalling::pressOf(QStringLiteral("sim:%1:tab:t3").arg(browserPid)),
         Duration(1500), Result::closedTab, 1},
        {"the browser stops longer than the close waits", true, closeButtonPress, Duration(20000), Result::unconfirmed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.closeButtons)
            setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = false; });
        auto stalling = std::make_shared<StallingAccessibility>(platform.accessibility, clock, c.stopsAt, c.length);
        deps.accessibility = stalling;
        makeService();
        sleeper->setOnSleep([stalling](Duration) { stalling->tick(); });
        ASSERT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));
        // The background tab at the strip's end, read before the browser stalled.
        EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 2, "Board")), c.expected);
        EXPECT_TRUE(stalling->hasStopped()) << "the browser never stalled";
        EXPECT_EQ(keyCount(platform::VirtualKey::W), c.keys);
        stalling->runAgain();
        EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs"}));
        EXPECT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox")) << "the selection did not come back, or went to another tab";
        EXPECT_EQ(titles(otherWindow), QStringList({"News"}));
    }
}

// A browser that stops before its strip is read, for longer than the read waits: nothing is sent
// to it, the close says the browser did not answer, and the tab is there once it runs again.
TEST_F(TabCommands, ACloseThroughABrowserThatStopsBeforeItsStripIsReadSendsNothing)
{
    auto stalling = std::make_shared<StallingAccessibility>(
        platform.accessibility, clock, stalling::readOf(QStringLiteral("AXTitle"), QStringLiteral("sim:%1:tab:t1").arg(browserPid)),
        Duration(20000));
    deps.accessibility = stalling;
    makeService();
    sleeper->setOnSleep([stalling](Duration) { stalling->tick(); });
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 2, "Board")), Result::unanswered);
    EXPECT_TRUE(stalling->hasStopped()) << "the browser never stalled";
    EXPECT_EQ(keyCount(platform::VirtualKey::W), 0);
    stalling->runAgain();
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board"}));
}

TEST_F(TabCommands, CommandWWaitsUntilTheTabsWindowHasTheFocus)
{
    setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsHaveCloseButtons = false; });
    desktop->raiseWindow(otherWindow);
    withLateFocus();
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 0, "Inbox", true)), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board"}));
    ASSERT_NE(desktop->window(otherWindow), nullptr) << "command-W reached the window in front before the focus moved";
    EXPECT_EQ(titles(otherWindow), QStringList({"News"}));
    EXPECT_EQ(keyCount(platform::VirtualKey::W), 1);
}

// A row's close reaches the tab the row was read from, by the tab's element: after the browser
// closed a tab before them, alike-titled tabs sit at other places, and the tab now at a row's old
// place with its title is another one.
TEST_F(TabCommands, ARowsCloseReachesItsOwnTabAmongAlikeTitlesThatMoved)
{
    SimulatedBrowserWindow alike;
    alike.tabs = {tab("i1", "Inbox", "http://local.test/inbox.html"), tab("s1", "same", "http://local.test/same1.html"),
                  tab("s2", "same", "http://local.test/same2.html"), tab("s3", "same", "http://local.test/same3.html")};
    alike.activeTabIndex = 1;
    const quint32 number = *desktop->openBrowserWindow(browserPid, alike, QRectF(300, 60, 1000, 700));
    AccessibilityTabScanTarget target;
    target.ownerPID = browserPid;
    target.windows = {windowInfo(number)};
    const QList<GenericTabInfo> read = service->snapshot({target}, FullDiskAccessSnapshot{}).tabsByWindowID.value(number).tabs;
    ASSERT_EQ(read.size(), 4);
    QSet<QString> elements;
    for (const GenericTabInfo& t : read)
        elements.insert(t.element);
    EXPECT_EQ(elements.size(), 4) << "each tab is named by its own element";
    EXPECT_FALSE(elements.contains(QString()));
    const auto ids = [&] {
        QStringList list;
        for (const auto& t : desktop->browserWindowFor(number)->tabs)
            list << t.id;
        return list;
    };

    ASSERT_TRUE(desktop->closeTab(browserPid, "s1")); // closed in the browser: s2 and s3 move up
    EXPECT_EQ(service->closeUsingAccessibility(read[2]), Result::closedTab);
    EXPECT_EQ(ids(), (QStringList{"i1", "s3"})) << "the tab now at s2's old place with its title was closed";

    makeService(); // a new service keeps no handle of the last one
    EXPECT_EQ(service->closeUsingAccessibility(read[3]), Result::closedTab);
    EXPECT_EQ(ids(), QStringList{"i1"});

    // A row whose tab is gone closes nothing, though a tab of its title is there.
    desktop->addTab(number, tab("s4", "same", "http://local.test/same4.html"), -1, false);
    EXPECT_EQ(service->closeUsingAccessibility(read[1]), Result::notClosed);
    EXPECT_EQ(ids(), (QStringList{"i1", "s4"}));
}

// A tab whose element the browser made anew keeps its name (and so its picture, its address, its
// row's commands) where what stays of it tells it: among alike titles after a move, every tab
// after a dialog; a tab that might be either of two gone ones takes neither's name.
TEST_F(TabCommands, ATabsNameOutlivesTheElementsTheBrowserMakesAnew)
{
    auto renewing = std::make_shared<RenewingAccessibility>(platform.accessibility);
    deps.accessibility = renewing;
    makeService();
    SimulatedBrowserWindow alike;
    alike.tabs = {tab("i1", "Inbox", "http://local.test/inbox.html"), tab("s1", "same", "http://local.test/same1.html"),
                  tab("s2", "same", "http://local.test/same2.html"), tab("s3", "same", "http://local.test/same3.html")};
    alike.activeTabIndex = 1;
    const quint32 number = *desktop->openBrowserWindow(browserPid, alike, QRectF(300, 60, 1000, 700));
    AccessibilityTabScanTarget target;
    target.ownerPID = browserPid;
    target.windows = {windowInfo(number)};
    const auto read = [&] { return service->snapshot({target}, FullDiskAccessSnapshot{}).tabsByWindowID.value(number).tabs; };
    const auto names = [](const QList<GenericTabInfo>& tabs) {
        QStringList list;
        for (const GenericTabInfo& t : tabs)
            list << t.element;
        return list;
    };
    const auto simulated = [&](const char* id) { return QStringLiteral("sim:%1:tab:%2").arg(browserPid).arg(QLatin1String(id)); };
    const QList<GenericTabInfo> first = read();
    ASSERT_EQ(first.size(), 4);
    const QStringList before = names(first);

    // s1 moved last, as a new element.
    ASSERT_TRUE(desktop->moveTab(browserPid, "s1", number, -1));
    renewing->renew(simulated("s1"));
    const QList<GenericTabInfo> moved = read();
    EXPECT_EQ(names(moved), (QStringList{before[0], before[2], before[3], before[1]}));

    // A dialog closed: every tab a new element, each keeps its name.
    for (const char* id : {"i1", "s1", "s2", "s3"})
        renewing->renew(simulated(id));
    EXPECT_EQ(names(read()), names(moved));

    // The row read before the move still closes its own tab.
    EXPECT_EQ(service->closeUsingAccessibility(first[1]), Result::closedTab);
    QStringList ids;
    for (const auto& t : desktop->browserWindowFor(number)->tabs)
        ids << t.id;
    EXPECT_EQ(ids, (QStringList{"i1", "s2", "s3"}));
    const QStringList afterClose = names(read());
    EXPECT_EQ(afterClose, (QStringList{before[0], before[2], before[3]}));

    // s2 closed in the browser and s3 made anew: of the two alike titles gone, its address tells it.
    ASSERT_TRUE(desktop->closeTab(browserPid, "s2"));
    renewing->renew(simulated("s3"));
    const QList<GenericTabInfo> last = read();
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last[0].element, before[0]);
    ASSERT_TRUE(last[1].url.has_value());
    EXPECT_EQ(last[1].element, before[3]) << "the closed tab's name went to another tab, or none came";
}

TEST_F(TabCommands, ACloseThatDoesNotShowIsNotReportedAsDone)
{
    setTraits([](SimulatedBrowserTraits& t) { t.ignoresTabCloseButtons = true; });
    // No key can be posted either: the close button alone is tried.
    deps.keyEvents = nullptr;
    makeService();
    // The tab is still there with its index and title after the 0.3 s wait.
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 1, "Docs")), Result::notClosed);
    EXPECT_EQ(clock.monotonic(), AccessibilityTabsService::tabCountBelowTimeout);
    // The page changed its title meanwhile: the tab can no longer be told.
    sleeper->setOnSleep([&](Duration) { desktop->updateTab(browserPid, "t2", "Docs (1)", "https://docs.example/"); });
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 1, "Docs")), Result::unconfirmed);
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs (1)", "Board"}));

    // The window went away while the count was watched: the tab is gone with it.
    sleeper->setOnSleep([&](Duration) { desktop->closeWindow(workWindow); });
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 2, "Board")), Result::closedTab);

    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(service->closeUsingAccessibility(remembered(otherWindow, 0, "News")), Result::failed);
}

TEST_F(TabCommands, TheRightTabIsHitAfterAnotherClosedInBetween)
{
    // The scan saw Inbox, Docs, Board; then Inbox closed, so Board now sits at index 1.
    const auto board = remembered(workWindow, 2, "Board");
    const auto docs = remembered(workWindow, 1, "Docs");
    desktop->closeTab(browserPid, "t1");
    ASSERT_EQ(titles(workWindow), QStringList({"Docs", "Board"}));

    EXPECT_TRUE(service->duplicate(docs)); // no menu: command-T and the address typed
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board", "Docs"}));
    EXPECT_EQ(desktop->browserWindowFor(workWindow)->tabs.last().url, QString("https://docs.example/"));

    EXPECT_EQ(service->closeUsingAccessibility(board), Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Docs"}));

    // A tab whose index now holds another tab and whose title is gone is not hit at all.
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 0, "Inbox", true)), Result::notClosed);
    EXPECT_FALSE(service->duplicate(remembered(workWindow, 1, "Board")));
    EXPECT_FALSE(service->newTab(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Docs"}));
}

TEST_F(TabCommands, ASharedAddressFallsBackToIndexAndTitle)
{
    setTraits([](SimulatedBrowserTraits& t) { t.tabButtonsExposeURL = true; });
    desktop->updateTab(browserPid, "t3", "Board", "https://docs.example/");
    // Two tabs show the address: the remembered index and title decide.
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 2, "Board", false, QString("https://docs.example/"))),
              Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs"}));
    // A unique address finds its tab whatever the remembered index and title.
    EXPECT_EQ(service->closeUsingAccessibility(remembered(workWindow, 5, "Old", false, QString("https://mail.example/"))),
              Result::closedTab);
    EXPECT_EQ(titles(workWindow), QStringList({"Docs"}));
}

TEST_F(TabCommands, NewTabNextToTheTab)
{
    // No "New Tab to Right": command-T, which opens the tab last.
    ASSERT_TRUE(service->newTab(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board", "New Tab"}));
    EXPECT_EQ(keyCount(platform::VirtualKey::T), 1);

    giveTabMenu({"复制标签页", "在右侧新建标签页"});
    desktop->keyEvents().clear();
    ASSERT_TRUE(service->newTab(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "New Tab", "Docs", "Board", "New Tab"}));
    EXPECT_EQ(selectedTitle(workWindow), QString("New Tab"));
    EXPECT_EQ(keyCount(platform::VirtualKey::T), 0);
}

TEST_F(TabCommands, DuplicateByMenuOrByTypingTheAddress)
{
    giveTabMenu({"Duplicate Tab"});
    ASSERT_TRUE(service->duplicate(remembered(workWindow, 1, "Docs")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Docs", "Board"}));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());

    // Without the menu item and without a readable address nothing is opened.
    giveTabMenu({});
    desktop->updateTab(browserPid, "t3", "Board", QString());
    EXPECT_FALSE(service->duplicate(remembered(workWindow, 3, "Board")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Docs", "Board"}));
    EXPECT_EQ(keyCount(platform::VirtualKey::T), 0);

    // The browser does not open the new tab: no address is typed anywhere.
    desktop->keyEvents().setFailsToPost(true);
    EXPECT_FALSE(service->duplicate(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Docs", "Board"}));
}

TEST_F(TabCommands, PrivateWindowWithTheTabsAddress)
{
    auto firefox = app(500, "org.mozilla.firefox", "Firefox");
    firefox.browserKind = SimulatedBrowserKind::Other;
    desktop->installApplication(firefox);
    SimulatedBrowserWindow firefoxTabs;
    firefoxTabs.tabs = {tab("f1", "Docs", "https://docs.example/")};
    const quint32 firefoxWindow = *desktop->openBrowserWindow(500, firefoxTabs, QRectF(40, 40, 900, 700));
    struct Case {
        qint32 pid;
        quint32 window;
        const char* bundleIdentifier;
        quint16 key;
    } cases[] = {{500, firefoxWindow, "org.mozilla.firefox", platform::VirtualKey::P},
                 {browserPid, workWindow, "com.brave.Browser", platform::VirtualKey::N}};
    for (const auto& c : cases) {
        desktop->keyEvents().clear();
        auto docs = remembered(c.window, c.window == workWindow ? 1 : 0, "Docs");
        docs.ownerPID = c.pid;
        docs.bundleIdentifier = QString(c.bundleIdentifier);
        const int windowsBefore = static_cast<int>(desktop->windowsOf(c.pid).size());
        ASSERT_TRUE(service->openInPrivateWindow(docs)) << c.bundleIdentifier;
        const auto& posted = desktop->keyEvents().posted();
        ASSERT_FALSE(posted.isEmpty());
        EXPECT_EQ(posted.front().event, (platform::KeyEvent{c.key, true, 0x120000, {}}));
        ASSERT_EQ(desktop->windowsOf(c.pid).size(), windowsBefore + 1);
        const auto* privateWindow = desktop->browserWindowFor(desktop->windowsOf(c.pid).front()->number);
        ASSERT_NE(privateWindow, nullptr);
        EXPECT_EQ(privateWindow->mode, QString("incognito"));
        EXPECT_EQ(privateWindow->tabs.front().url, QString("https://docs.example/"));
        EXPECT_EQ(privateWindow->tabs.front().title, QString("Docs"));
    }
}

TEST_F(TabCommands, AddressOfATab)
{
    EXPECT_EQ(service->webURL(remembered(workWindow, 2, "Board")), QString("https://board.example/"));
    EXPECT_EQ(selectedTitle(workWindow), QString("Board"));
    EXPECT_EQ(service->webURL(remembered(workWindow, 2, "Gone")), std::nullopt);
}

// The address of a tab without one known is the page its selection shows, waited for: right after
// the selection the window still shows the page of the tab in front before, of the same title.
TEST_F(TabCommands, AddressOfABackgroundTabOfASharedTitleIsThePageItsSelectionBrings)
{
    SimulatedBrowserWindow alike;
    alike.tabs = {tab("s1", "same", "http://local.test/same1.html"), tab("s2", "same", "http://local.test/same2.html")};
    alike.activeTabIndex = 1;
    const quint32 number = *desktop->openBrowserWindow(browserPid, alike, QRectF(300, 60, 1000, 700));
    AccessibilityTabScanTarget target;
    target.ownerPID = browserPid;
    target.windows = {windowInfo(number)};
    const QList<GenericTabInfo> read = service->snapshot({target}, FullDiskAccessSnapshot{}).tabsByWindowID.value(number).tabs;
    ASSERT_EQ(read.size(), 2);
    ASSERT_EQ(read[1].url, std::nullopt) << "a background tab's button carries no address";

    auto late = std::make_shared<LatePageAccessibility>(platform.accessibility);
    deps.accessibility = late;
    makeService();
    sleeper->setOnSleep([late](Duration) { late->arrive(); });
    late->holdPage(QUrl("http://local.test/same1.html"));
    EXPECT_EQ(service->webURL(read[1]), QString("http://local.test/same2.html"));
    EXPECT_EQ(desktop->browserWindowFor(number)->activeTabIndex, 2);

    // A page that never comes is no answer, rather than the other tab's.
    ASSERT_TRUE(desktop->selectTab(browserPid, "s1"));
    sleeper->setOnSleep({});
    late->holdPage(QUrl("http://local.test/same1.html"));
    EXPECT_EQ(service->webURL(read[1]), std::nullopt);
}

TEST_F(TabCommands, RestoringAWindow)
{
    desktop->setWindowMinimized(workWindow, true);
    const auto work = windowInfo(workWindow);
    EXPECT_EQ(service->restore(work), AccessibilityWindowRestoreResult::restored);
    EXPECT_FALSE(desktop->window(workWindow)->isMinimized);
    EXPECT_EQ(desktop->frontmostPid(), browserPid);
    EXPECT_EQ(desktop->focusedWindow(browserPid)->number, workWindow);

    desktop->closeWindow(workWindow);
    EXPECT_EQ(service->restore(work), AccessibilityWindowRestoreResult::windowGone);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(service->restore(windowInfo(otherWindow)), AccessibilityWindowRestoreResult::failed);
}

TEST_F(TabCommands, ClosingAWindow)
{
    // The close button does it.
    EXPECT_TRUE(service->close(windowInfo(editorWindow)));
    EXPECT_EQ(desktop->window(editorWindow), nullptr);
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());

    // A button that leaves the window up: command-W to the process, after the focus moved there.
    auto notes = window(0, editorPid, "Notes 2", QRectF(60, 60, 600, 400));
    notes.closeButtonCloses = false;
    const quint32 second = *desktop->openWindow(notes);
    auto other = window(0, editorPid, "Notes 3", QRectF(80, 80, 600, 400));
    const quint32 third = *desktop->openWindow(other);
    desktop->activate(browserPid);
    EXPECT_TRUE(service->close(windowInfo(second)));
    EXPECT_EQ(desktop->window(second), nullptr);
    EXPECT_NE(desktop->window(third), nullptr); // the editor's front window was not the one closed
    ASSERT_EQ(keyCount(platform::VirtualKey::W), 1);
    EXPECT_EQ(desktop->keyEvents().posted().front().targetPid, editorPid);

    // A window that shows a sheet (it asks to save) is left alone: no command-W.
    desktop->keyEvents().clear();
    auto asking = window(0, editorPid, "Unsaved", QRectF(90, 90, 600, 400));
    asking.closeButtonCloses = false;
    SimulatedElement sheet;
    sheet.role = "AXSheet";
    sheet.title = "Do you want to save the changes?";
    asking.elements = {sheet};
    const quint32 unsaved = *desktop->openWindow(asking);
    EXPECT_FALSE(service->close(windowInfo(unsaved)));
    EXPECT_NE(desktop->window(unsaved), nullptr);
    EXPECT_EQ(keyCount(platform::VirtualKey::W), 0);
    EXPECT_NE(desktop->window(third), nullptr);
}

TEST_F(TabCommands, ClosingAWindowByCommandWWaitsForItsFocus)
{
    auto notes = window(0, editorPid, "Notes 2", QRectF(60, 60, 600, 400));
    notes.closeButtonCloses = false;
    const quint32 second = *desktop->openWindow(notes);
    const quint32 third = *desktop->openWindow(window(0, editorPid, "Notes 3", QRectF(80, 80, 600, 400)));
    desktop->activate(browserPid);
    withLateFocus();
    EXPECT_TRUE(service->close(windowInfo(second)));
    EXPECT_EQ(desktop->window(second), nullptr);
    EXPECT_NE(desktop->window(third), nullptr) << "command-W reached the editor's front window before the focus moved";
    EXPECT_EQ(keyCount(platform::VirtualKey::W), 1);
}

TEST_F(TabCommands, CloseAndDuplicateByScript)
{
    auto& runner = desktop->scriptRunner();
    const auto board = remembered(workWindow, 2, "Board");
    ASSERT_TRUE(service->duplicateUsingAutomation(board));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board", "Board"}));
    ASSERT_TRUE(service->closeUsingAutomation(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board", "Board"}));

    // What was asked: the listing, then the close of the browser's own tab t1.
    const auto requests = runner.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[2].operation, platform::ScriptOperation::chromiumWindowIdentities);
    EXPECT_TRUE(requests[2].source.startsWith("const browser = Application(\"com.brave.Browser\");\nconst text = "));
    EXPECT_EQ(requests[3].operation, platform::ScriptOperation::chromiumCloseTab);
    EXPECT_EQ(requests[3].parameters.value("tabID").toString(), QString("t1"));
    EXPECT_TRUE(requests[3].source.contains("const stableTabID = \"t1\";"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.language, platform::ScriptLanguage::JavaScript);
        ASSERT_TRUE(request.timeout.has_value());
        EXPECT_LE(*request.timeout, deps.scriptTimeout);
    }

    // Two tabs that cannot be told apart by script: nothing is closed.
    EXPECT_FALSE(service->closeUsingAutomation(remembered(workWindow, 7, "Board")));
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board", "Board"}));
}

TEST_F(TabCommands, ScriptsAreNotSentForIdentifiersThatCannotBeNamedOrBrowsersWithoutARoute)
{
    auto& runner = desktop->scriptRunner();
    auto forged = remembered(workWindow, 0, "Inbox");
    forged.bundleIdentifier = QString("com.brave.Browser\"); Application(\"Finder");
    EXPECT_FALSE(service->duplicateUsingAutomation(forged));
    forged.bundleIdentifier = QString();
    EXPECT_FALSE(service->duplicateUsingAutomation(forged));
    auto firefox = remembered(workWindow, 0, "Inbox");
    firefox.bundleIdentifier = QString("org.mozilla.firefox");
    EXPECT_FALSE(service->closeUsingAutomation(firefox));
    // Safari closes through the tab-move subsystem's script; without it, nothing happens.
    auto safari = remembered(workWindow, 0, "Inbox");
    safari.bundleIdentifier = QString("com.apple.Safari");
    EXPECT_FALSE(service->closeUsingAutomation(safari));
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board"}));

    struct RecordingCloser final : SafariTabCloser {
        QStringList closed;
        bool close(const GenericTabInfo& tab) override
        {
            closed << tab.title;
            return true;
        }
    };
    auto closer = std::make_shared<RecordingCloser>();
    deps.safariTabCloser = closer;
    makeService();
    EXPECT_TRUE(service->closeUsingAutomation(safari));
    EXPECT_EQ(closer->closed, QStringList({"Inbox"}));
}

TEST_F(TabCommands, AScriptThatGetsNoAnswerEndsAtItsTimeOut)
{
    deps.scriptTimeout = Duration(10);
    makeService();
    desktop->scriptRunner().setUnresponsive("com.brave.Browser", true);
    EXPECT_FALSE(service->closeUsingAutomation(remembered(workWindow, 0, "Inbox")));
    EXPECT_EQ(titles(workWindow), QStringList({"Inbox", "Docs", "Board"}));
}

TEST(ScriptLiteral, ValuesSplicedIntoScriptsStayValues)
{
    const QString nasty = QString::fromUtf8("a\"b\\c\nd\re\u2028f\u2029g</script>\x01h");
    const QString literal = ScriptLiteral::javaScript(nasty);
    EXPECT_FALSE(literal.contains(QChar(0x2028)));
    EXPECT_FALSE(literal.contains(QChar(0x2029)));
    EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
    // The literal reads back as exactly the value.
    const auto parsed = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    ASSERT_TRUE(parsed.isArray());
    EXPECT_EQ(parsed.array().at(0).toString(), nasty);

    EXPECT_EQ(ScriptLiteral::appleScript("say \"hi\" \\ now\n"), QString("\"say \\\"hi\\\" \\\\ now\\n\""));

    // The browsers' scripts send line breaks as spaces, the rest escaped as above.
    const QString script = ScriptableChromiumTabIdentityService::closeScript("com.brave.Browser", nasty);
    EXPECT_TRUE(script.contains("const stableTabID = " + ScriptLiteral::javaScriptLine(nasty) + ";\n"));
    EXPECT_EQ(ScriptLiteral::javaScriptLine("a\r\nb\"c\\"), QString("\"a  b\\\"c\\\\\""));
    EXPECT_EQ(ScriptLiteral::appleScriptLine("a\nb"), QString("\"a b\""));

    struct Case {
        const char* identifier;
        bool valid;
    } cases[] = {{"com.brave.Browser", true}, {"org.mozilla.firefox", true}, {"com.example.my-app2", true},
                 {"", false}, {".com.x", false}, {"com.x.", false}, {"com.x\");", false}, {"com x", false},
                 {"com/x", false}, {"com.\u00e9x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptLiteral::isValidBundleIdentifier(QString::fromUtf8(c.identifier)), c.valid) << c.identifier;
}

TEST(ScriptableChromiumTabIdentity, FindsTheBrowsersOwnTab)
{
    const auto windows = ScriptableChromiumTabIdentityService::decodeWindows(
        R"([{"windowID":"1","index":1,"activeTabIndex":1,"mode":"normal","bounds":{"x":0,"y":30,"width":1200,"height":800},
            "tabs":[{"tabID":"11","index":1,"title":"Mail","url":"https://m/"},{"tabID":"12","index":2,"title":"Docs","url":"https://d/"}]},
           {"windowID":"2","index":2,"activeTabIndex":1,"mode":"normal","bounds":{"x":300,"y":300,"width":800,"height":600},
            "tabs":[{"tabID":"21","index":1,"title":"Docs","url":"https://d2/"}]}])");
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 2);
    GenericTabInfo tab;
    tab.windowFrame = QRectF(2, 31, 1200, 800);
    tab.index = 1;
    tab.title = "Docs";
    EXPECT_EQ(ScriptableChromiumTabIdentityService::stableTabID(tab, *windows), QString("12"));
    tab.windowFrame = QRectF(900, 900, 10, 10); // no window with that frame: all windows count
    tab.index = 5;                              // and "Docs" is in both
    EXPECT_EQ(ScriptableChromiumTabIdentityService::stableTabID(tab, *windows), std::nullopt);
    tab.url = QString("https://d2/");
    EXPECT_EQ(ScriptableChromiumTabIdentityService::stableTabID(tab, *windows), QString("21"));

    EXPECT_FALSE(ScriptableChromiumTabIdentityService::decodeWindows("not json").has_value());
    EXPECT_FALSE(ScriptableChromiumTabIdentityService::decodeWindows(R"([{"windowID":1,"tabs":[]}])").has_value());
    EXPECT_EQ(ScriptableChromiumTabIdentityService::decodeWindows("[]\n"), QList<ScriptableChromiumWindowIdentity>{});
}
