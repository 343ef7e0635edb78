#include "Services/TabMoves/ChromeTabMoveEngine.hpp"
#include "Services/TabMoves/ChromeTabMoveKeyboardAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveMenuAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

// Google Chrome with window "1" (a b c d) and window "2" (x y) beside a text editor, driven by the
// live adapters on a manual clock.
class ChromeMoveAdapters : public ::testing::Test {
protected:
    static constexpr qint32 chromePid = 512;
    static constexpr qint32 editorPid = 600;

    void SetUp() override
    {
        using namespace desktopbuilder;
        auto state = trustedState();
        auto chrome = app(chromePid, "com.google.Chrome", "Google Chrome");
        chrome.browserKind = SimulatedBrowserKind::Chromium;
        state.applications = {chrome, app(editorPid, "com.example.editor", "Editor")};
        desktop = make(state);
        desktop->setAutomationPermission("com.google.Chrome", PermissionStatus::Allowed);
        one = openChromeWindow("1", {"a", "b", "c", "d"}, QRectF(0, 40, 900, 600));
        two = openChromeWindow("2", {"x", "y"}, QRectF(1000, 40, 900, 600));
        desktop->openWindow(desktopbuilder::window(0, editorPid, "Notes", QRectF(200, 200, 400, 300)));
        desktop->activate(editorPid);
        platform = desktop->platform();
        script = std::make_shared<ChromeTabMoveScriptAdapter>(platform.scriptRunner, clock);
        keyboard = std::make_shared<ChromeTabMoveKeyboardAdapter>(
            ChromeTabMoveKeyboardAdapter::Dependencies{platform.keyEvents, platform.workspace, &clock});
        menu = std::make_shared<ChromeTabMoveMenuAdapter>(
            ChromeTabMoveMenuAdapter::Dependencies{platform.accessibility, platform.keyEvents, &clock});
    }
    quint32 openChromeWindow(const QString& id, const QStringList& tabs, const QRectF& bounds, const QString& mode = "normal")
    {
        SimulatedBrowserWindow window;
        window.id = id;
        window.mode = mode;
        for (const auto& tab : tabs)
            window.tabs.append({tab, "Page " + tab, "https://" + tab + ".example/", false});
        return *desktop->openBrowserWindow(chromePid, window, bounds);
    }
    QStringList ids(quint32 window) const
    {
        QStringList result;
        if (const auto* browserWindow = desktop->browserWindowFor(window))
            for (const auto& t : browserWindow->tabs)
                result << t.id;
        return result;
    }
    ChromeTabMoveIntent intent(const QString& sourceWindow, const QString& tab, quint32 destination,
                               std::optional<QString> target, BrowserTabDropPosition position) const
    {
        ChromeTabMoveIntent i;
        i.source.chromeWindowID = sourceWindow;
        i.source.chromeTabID = tab;
        const auto* browserWindow = desktop->browserWindowFor(destination);
        i.destination.chromeWindowID = browserWindow->id;
        i.destination.systemWindowID = destination;
        if (target) {
            i.target = ChromeTabInfo{};
            i.target->chromeWindowID = browserWindow->id;
            i.target->chromeTabID = *target;
        }
        i.position = position;
        for (const auto* w : desktop->windowsOf(chromePid))
            i.windows.append({w->number, chromePid, "Google Chrome", QString("com.google.Chrome"), w->title, w->bounds});
        return i;
    }
    ChromeTabMoveEngineResult moveLive(const ChromeTabMoveIntent& i)
    {
        return ChromeTabMoveEngine::execute(ChromeLiveTabMoveAdapters::make(script, keyboard, menu), clock, i);
    }
    int keyDowns(quint16 key) const
    {
        int count = 0;
        for (const auto& posted : desktop->keyEvents().posted())
            count += posted.event.isKeyDown && posted.event.virtualKey == key;
        return count;
    }
    bool everyKeyWentToChrome() const
    {
        for (const auto& posted : desktop->keyEvents().posted())
            if (posted.targetPid != chromePid)
                return false;
        return true;
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<ChromeTabMoveScriptAdapter> script;
    std::shared_ptr<ChromeTabMoveKeyboardAdapter> keyboard;
    std::shared_ptr<ChromeTabMoveMenuAdapter> menu;
    quint32 one = 0, two = 0;
};

// The text of the declaration `const <name> = <literal>;` read back as JSON; none when it is not one string.
std::optional<QString> chromeMoveDeclared(const QString& script, const QString& name)
{
    const QString prefix = "const " + name + " = ";
    for (const QString& line : script.split('\n')) {
        if (!line.startsWith(prefix) || !line.endsWith(';'))
            continue;
        const auto document = QJsonDocument::fromJson(("[" + line.mid(prefix.size()).chopped(1) + "]").toUtf8());
        if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
            return std::nullopt;
        return document.array().at(0).toString();
    }
    return std::nullopt;
}

} // namespace

TEST_F(ChromeMoveAdapters, TheSnapshotBringsTheSourceTabForwardAndReportsEachWindowOnce)
{
    const auto across = script->snapshot(intent("1", "c", two, "x", BrowserTabDropPosition::before));
    ASSERT_TRUE(across);
    ASSERT_EQ(across->size(), 2);
    EXPECT_EQ((*across)[0].windowID, "1");
    EXPECT_EQ((*across)[1].windowID, "2");
    EXPECT_EQ((*across)[0].index, 1) << "the source window is in front";
    EXPECT_EQ((*across)[0].activeTabIndex, 3) << "with the source tab selected";
    EXPECT_EQ(desktop->frontmostPid(), chromePid);
    // Titles only for the source, the target and the active tabs.
    EXPECT_EQ((*across)[0].tabs[2].title, "Page c");
    EXPECT_EQ((*across)[0].tabs[1].title, "");
    EXPECT_EQ((*across)[1].tabs[0].url, "https://x.example/");
    EXPECT_EQ((*across)[1].tabs[1].url, "");

    const auto within = script->snapshot(intent("1", "a", one, std::nullopt, BrowserTabDropPosition::end));
    ASSERT_TRUE(within);
    EXPECT_EQ(within->size(), 1);
    EXPECT_TRUE(script->snapshot(intent("1", "gone", two, std::nullopt, BrowserTabDropPosition::end))->isEmpty());
    EXPECT_TRUE(script->snapshot(intent("2", "a", two, std::nullopt, BrowserTabDropPosition::end))->isEmpty())
        << "the source tab is not in the source window";
}

TEST_F(ChromeMoveAdapters, ScriptValuesStayInsideTheirLiteralsOnOneLine)
{
    const QString hostile = QStringLiteral("x\"); Application(\"Finder\").delete(); (\"\\\r\nnext\u2028");
    auto i = intent("1", "a", two, std::nullopt, BrowserTabDropPosition::end);
    i.source.chromeTabID = hostile;
    const QString snapshot = ChromeTabMoveScriptAdapter::snapshotRequest(i).source;
    EXPECT_EQ(chromeMoveDeclared(snapshot, "sourceTabID"),
              QStringLiteral("x\"); Application(\"Finder\").delete(); (\"\\  next\u2028"));
    EXPECT_EQ(chromeMoveDeclared(snapshot, "targetTabID"), QString());
    EXPECT_TRUE(snapshot.startsWith("const chrome = Application(\"Google Chrome\");\n"));

    ChromeResolvedTabMove move;
    move.sourceTabID = "a";
    move.destinationWindowID = "2";
    move.expectedIndex = 3;
    move.expectedTitle = hostile;
    move.expectedURL = "https://x.example/?q=\"\n";
    move.deadline = Duration(2000);
    const QString location = script->locationRequest(move)->source;
    EXPECT_EQ(chromeMoveDeclared(location, "expectedTitle"),
              QStringLiteral("x\"); Application(\"Finder\").delete(); (\"\\  next\u2028"));
    EXPECT_EQ(chromeMoveDeclared(location, "expectedURL"), "https://x.example/?q=\" ");
    EXPECT_TRUE(location.contains("\nconst expectedIndex = 3;\n"));
    EXPECT_TRUE(location.contains("\nconst deadline = Date.now() + 200;\n"));

    move.destinationIsIncognito = true;
    const QString reopen = script->reopenRequest(move)->source;
    EXPECT_TRUE(reopen.contains("is not \"incognito\" then return \"failed\""));
    EXPECT_FALSE(reopen.contains("?q=\"\n")) << "a raw quote or line break would end the literal";
}

TEST_F(ChromeMoveAdapters, WaitsAreCutToTheTimeLeftBeforeTheDeadline)
{
    ChromeResolvedTabMove move;
    move.sourceTabID = "a";
    move.destinationWindowID = "1";
    move.expectedIndex = 1;
    move.expectedTitle = "Page a";
    move.expectedURL = "https://a.example/";
    struct Case {
        Duration left;
        std::optional<Duration> locationLimit, indexLimit, reopenLimit;
        const char* locationWait;
    };
    const Case cases[] = {
        {Duration(2000), Duration(250), Duration(650), Duration(750), "Date.now() + 200;"},
        {Duration(120), Duration(120), Duration(120), Duration(120), "Date.now() + 120;"},
        {Duration(0), std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        move.deadline = clock.monotonic() + c.left;
        const auto location = script->locationRequest(move);
        const auto index = script->destinationIndexRequest(move);
        const auto reopen = script->reopenRequest(move);
        EXPECT_EQ(location ? location->timeout : std::nullopt, c.locationLimit) << c.left.count();
        EXPECT_EQ(index ? index->timeout : std::nullopt, c.indexLimit) << c.left.count();
        EXPECT_EQ(reopen ? reopen->timeout : std::nullopt, c.reopenLimit) << c.left.count();
        if (location) {
            EXPECT_TRUE(location->source.contains(c.locationWait)) << c.left.count();
        }
    }
    EXPECT_FALSE(script->waitForExpectedLocation(move)) << "no time left: no script";
    EXPECT_EQ(script->reopenAcrossPrivacy(move), BrowserTabMoveResult::failed(BrowserTabMoveFailure::destinationOpenFailed));
    move.expectedURL.clear();
    EXPECT_EQ(script->reopenAcrossPrivacy(move), BrowserTabMoveResult::failed(BrowserTabMoveFailure::urlUnavailable));
}

TEST(ChromeTabMoveScriptAdapterParsing, OnlyAPositiveDecimalIsAnIndex)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"3\n", 3}, {" +2 ", 2}, {"0", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
        {"2a", std::nullopt}, {"1.5", std::nullopt}, {"0x4", std::nullopt},
    };
    for (const auto& [output, index] : cases)
        EXPECT_EQ(ChromeTabMoveScriptAdapter::parsedIndex(output), index) << output;
}

TEST_F(ChromeMoveAdapters, AReorderPostsOneShortcutPerPlaceToChromeAlone)
{
    using P = BrowserTabDropPosition;
    struct Case {
        const char* name;
        QString tab;
        std::optional<QString> target;
        P position;
        QStringList order;
        int downs, ups;
    };
    // Each case starts where the previous one left the tabs.
    const Case cases[] = {
        {"three places right", "a", std::nullopt, P::end, {"b", "c", "d", "a"}, 3, 0},
        {"two places left", "d", "b", P::before, {"d", "b", "c", "a"}, 0, 2},
        {"one place right", "b", "c", P::after, {"d", "c", "b", "a"}, 1, 0},
    };
    for (const auto& c : cases) {
        desktop->keyEvents().clear();
        EXPECT_EQ(moveLive(intent("1", c.tab, one, c.target, c.position)), ChromeTabMoveEngineResult::moved) << c.name;
        EXPECT_EQ(ids(one), c.order) << c.name;
        EXPECT_EQ(keyDowns(VirtualKey::DownArrow), c.downs) << c.name;
        EXPECT_EQ(keyDowns(VirtualKey::UpArrow), c.ups) << c.name;
        EXPECT_EQ(desktop->keyEvents().posted().size(), 8 * (c.downs + c.ups)) << c.name;
        EXPECT_TRUE(everyKeyWentToChrome()) << c.name;
    }
    const auto& first = desktop->keyEvents().posted().front().event;
    EXPECT_EQ(first, (KeyEvent{VirtualKey::Control, true, 0x40000, {}}));
    EXPECT_EQ(desktop->keyEvents().posted()[3].event, (KeyEvent{VirtualKey::DownArrow, true, 0x860000, {}}));
}

TEST_F(ChromeMoveAdapters, AnotherApplicationInFrontStopsTheKeysAndFailsTheMove)
{
    // The editor comes forward as soon as the first key is out.
    bool switched = false;
    QObject::connect(&desktop->keyEvents(), &SimulatedKeyEvents::eventPosted, [&] {
        if (!switched) {
            switched = true;
            desktop->activate(editorPid);
        }
    });
    EXPECT_EQ(moveLive(intent("1", "a", one, std::nullopt, BrowserTabDropPosition::end)), ChromeTabMoveEngineResult::failed);
    EXPECT_EQ(ids(one), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(keyDowns(VirtualKey::DownArrow), 0);
    EXPECT_TRUE(everyKeyWentToChrome()) << "nothing reached the editor";
    // Control was pressed and is released again, to Chrome.
    ASSERT_EQ(desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(desktop->keyEvents().posted()[1].event, (KeyEvent{VirtualKey::Control, false, 0, {}}));
}

TEST_F(ChromeMoveAdapters, ASpentDeadlineStopsThePressesBetweenRepetitions)
{
    int posted = 0;
    QObject::connect(&desktop->keyEvents(), &SimulatedKeyEvents::eventPosted, [&] {
        if (++posted == 8)
            clock.advance(Duration(5000));
    });
    EXPECT_EQ(moveLive(intent("1", "a", one, std::nullopt, BrowserTabDropPosition::end)), ChromeTabMoveEngineResult::failed);
    EXPECT_EQ(keyDowns(VirtualKey::DownArrow), 1);
    EXPECT_EQ(ids(one), QStringList({"b", "a", "c", "d"})) << "the press already posted is not undone";
}

TEST_F(ChromeMoveAdapters, BetweenWindowsTheTabMenuMovesTheTabAndKeysPutItInPlace)
{
    // The menu puts it last in window 2; the keys bring it to the front there.
    EXPECT_EQ(moveLive(intent("1", "b", two, "x", BrowserTabDropPosition::before)), ChromeTabMoveEngineResult::moved);
    EXPECT_EQ(ids(one), QStringList({"a", "c", "d"}));
    EXPECT_EQ(ids(two), QStringList({"b", "x", "y"}));
    EXPECT_EQ(keyDowns(VirtualKey::UpArrow), 2);
    EXPECT_FALSE(desktop->tabStrip().contextMenu(chromePid)) << "the menu closed with the press";

    // At the end nothing more is needed.
    desktop->keyEvents().clear();
    EXPECT_EQ(moveLive(intent("1", "a", two, std::nullopt, BrowserTabDropPosition::end)), ChromeTabMoveEngineResult::moved);
    EXPECT_EQ(ids(two), QStringList({"b", "x", "y", "a"}));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
}

TEST_F(ChromeMoveAdapters, AnAmbiguousDestinationClosesTheMenuWithEscapeAndFails)
{
    // A third window whose front tab bears the destination's title.
    const quint32 three = openChromeWindow("3", {"x2"}, QRectF(500, 500, 600, 400));
    ASSERT_TRUE(desktop->updateTab(chromePid, "x2", "Page y", "https://x2.example/"));
    ASSERT_TRUE(desktop->selectTab(chromePid, "y"));
    EXPECT_EQ(moveLive(intent("1", "b", two, std::nullopt, BrowserTabDropPosition::end)), ChromeTabMoveEngineResult::failed);
    EXPECT_EQ(ids(one), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(ids(three), QStringList({"x2"}));
    EXPECT_EQ(keyDowns(VirtualKey::Escape), 1);
    EXPECT_TRUE(everyKeyWentToChrome());
    EXPECT_FALSE(desktop->tabStrip().contextMenu(chromePid));
}

TEST(ChromeTabMoveMenuTitles, AnItemNamesTheWindowWholeFollowedByASpaceOrCutShort)
{
    const struct {
        const char* item;
        const char* destination;
        bool matches;
    } cases[] = {
        {"Work", "Work", true},
        {"Work and more", "Work", true},
        {"Work", "Workbench", false},
        {"Quarterly plan\u2026", "Quarterly planning for 2027", true},
        {"Quarterly plan...", "Quarterly planning for 2027", true},
        {"Quarter\u2026", "Quarterly planning", false},
        {"Quarterly plan\u2026", "Another window", false},
        {"  Work\t", "Work", true},
        {"", "Work", false},
        {"Work", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChromeTabMoveMenuAdapter::menuTitle(c.item, c.destination), c.matches) << c.item << " / " << c.destination;
}

TEST_F(ChromeMoveAdapters, AcrossPrivacyThePageIsReopenedAndTheSourceClosed)
{
    const quint32 secret = openChromeWindow("9", {"p", "q"}, QRectF(300, 300, 700, 500), "incognito");
    struct Case {
        const char* name;
        std::optional<QString> failingStep;
        ChromeTabMoveEngineResult result;
        QStringList secretTabs; // by address host
        bool sourceStays;
    };
    const Case cases[] = {
        {"reopened", std::nullopt, ChromeTabMoveEngineResult::reopened, {"p", "a", "q"}, false},
        {"the new tab not where it should be", QString("checkNewTab"), ChromeTabMoveEngineResult::failed, {"p", "q"}, true},
        {"the source would not close", QString("closeSource"), ChromeTabMoveEngineResult::partiallyMoved, {"p", "a", "q"}, true},
    };
    for (const auto& c : cases) {
        desktop->scriptRunner().setFailingStep(ScriptOperation::chromeReopenAcrossPrivacy, c.failingStep);
        const QString source = c.sourceStays ? "b" : "a";
        EXPECT_EQ(moveLive(intent("1", source, secret, "p", BrowserTabDropPosition::after)), c.result) << c.name;
        QStringList hosts;
        for (const auto& tab : desktop->browserWindowFor(secret)->tabs)
            hosts << QUrl(tab.url).host().section('.', 0, 0);
        QStringList expected = c.secretTabs;
        expected.replaceInStrings("a", source);
        EXPECT_EQ(hosts, expected) << c.name;
        EXPECT_EQ(ids(one).contains(source), c.sourceStays) << c.name;
        // Put the window back as it was.
        const auto tabs = desktop->browserWindowFor(secret)->tabs;
        for (const auto& tab : tabs)
            if (tab.id != "p" && tab.id != "q")
                desktop->closeTab(chromePid, tab.id);
    }
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty()) << "neither keys nor menus across privacy modes";
}

TEST_F(ChromeMoveAdapters, TheMenuMoveNeedsOneSelectedTabButNotAKnownSubmenuTitle)
{
    struct Case {
        const char* name;
        QString submenuTitle;
        bool hidesSelection;
        ChromeTabMoveEngineResult result;
        int escapes;
    };
    const Case cases[] = {
        {"an unknown submenu title: every item is a candidate", "Tab in anderes Fenster verschieben", false,
         ChromeTabMoveEngineResult::moved, 0},
        {"no tab reads as selected", "Move tab to another window", true, ChromeTabMoveEngineResult::failed, 1},
    };
    for (const auto& c : cases) {
        SimulatedTabStripTraits strip;
        strip.moveTabMenuTitle = c.submenuTitle;
        desktop->tabStrip().setTraits(chromePid, strip);
        SimulatedBrowserTraits browser;
        browser.hidesTabSelection = c.hidesSelection;
        desktop->browserBehavior().setTraits(chromePid, browser);
        desktop->keyEvents().clear();
        const QStringList before = ids(two);
        EXPECT_EQ(moveLive(intent("1", "c", two, std::nullopt, BrowserTabDropPosition::end)), c.result) << c.name;
        EXPECT_EQ(ids(two).contains("c"), c.result == ChromeTabMoveEngineResult::moved) << c.name;
        EXPECT_EQ(keyDowns(VirtualKey::Escape), c.escapes) << c.name;
        if (c.result == ChromeTabMoveEngineResult::moved) {
            ASSERT_TRUE(desktop->moveTab(chromePid, "c", one, 2)) << c.name; // back for the next case
        }
        EXPECT_EQ(ids(two), before) << c.name;
    }
}
