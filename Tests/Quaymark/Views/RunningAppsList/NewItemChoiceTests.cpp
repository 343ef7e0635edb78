#include "Views/RunningAppsList/NewItemChoice.hpp"
#include "Views/RunningAppsList/NewItemFloatingButton.hpp"
#include "Views/RunningAppsList/NewItemMenuState.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

// A desktop of browsers, notes and assistants with what the choices read of each, and a log of
// the actions the choices performed.
struct NewItemDesk {
    QHash<qint32, NewItemProgramAccess> access; // by process (fixture ids repeat per bundle)
    QHash<quint32, ChromeWindowTabsInfo> scripted; // by system window
    QHash<quint32, GenericWindowTabsInfo> generic;
    QHash<qint32, QList<DivedSidebarProjectInfo>> projects;
    QStringList performed;

    void track(const RunningAppInfo& app, BrowserProgramKind kind, std::optional<qint32> pid = std::nullopt)
    {
        access.insert(app.pid, NewItemProgramAccess{pid.value_or(app.pid), kind});
    }

    NewItemSources sources()
    {
        NewItemSources s;
        s.programAccess = [this](const RunningAppInfo& app) -> std::optional<NewItemProgramAccess> {
            if (!access.contains(app.pid))
                return std::nullopt;
            return access.value(app.pid);
        };
        s.chromeTabs = [this](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
            if (!scripted.contains(window.id))
                return std::nullopt;
            return scripted.value(window.id);
        };
        s.genericTabs = [this](quint32 id) -> std::optional<GenericWindowTabsInfo> {
            if (!generic.contains(id))
                return std::nullopt;
            return generic.value(id);
        };
        s.conversationProjects = [this](const RunningAppInfo& app) { return projects.value(app.pid); };
        auto log = [this](const QString& what) { performed.append(what); };
        s.actions.newNotionPage = [log](const RunningAppInfo& app) { log("notion:" + app.name); };
        s.actions.newObsidianNote = [log](const RunningAppInfo& app) { log("obsidian:" + app.name); };
        s.actions.newProjectlessDivedThread = [log](const RunningAppInfo& app) { log("dived:" + app.name); };
        s.actions.newClaudeSession = [log](const RunningAppInfo&, const DivedSidebarProjectInfo& project) {
            log("claude:" + project.id);
        };
        s.actions.newWorkBuddySession = [log](const RunningAppInfo& app) { log("workbuddy:" + app.name); };
        s.actions.newDSHSession = [log](const RunningAppInfo& app) { log("dsh:" + app.name); };
        s.actions.newBrowserTab = [log](const RunningAppInfo& app) { log("tab:" + app.name); };
        s.actions.newChromeTab = [log](const ChromeWindowTabsInfo& info) { log("chrome:" + info.chromeWindowID); };
        s.actions.newGenericTab = [log](const GenericWindowTabsInfo& info) { log("generic:" + QString::number(info.id)); };
        s.actions.prepareForContentActivation = [log] { log("prepare"); };
        return s;
    }
};

ChromeWindowTabsInfo newItemScriptedWindow(quint32 systemID, const QString& chromeID, QList<std::pair<QString, bool>> tabs,
                                    bool incognito = false)
{
    ChromeWindowTabsInfo info;
    info.id = info.chromeWindowID = chromeID;
    info.systemWindowID = systemID;
    for (const auto& [title, active] : tabs) {
        ChromeTabInfo tab;
        tab.title = title;
        tab.isActive = active;
        tab.isIncognito = incognito;
        info.tabs.append(tab);
    }
    return info;
}

GenericWindowTabsInfo newItemGenericWindow(quint32 id, QList<std::pair<QString, bool>> tabs, bool isPrivate = false)
{
    GenericWindowTabsInfo info;
    info.id = id;
    info.isPrivate = isPrivate;
    for (const auto& [title, selected] : tabs) {
        GenericTabInfo tab;
        tab.title = title;
        tab.isSelected = selected;
        info.tabs.append(tab);
    }
    if (info.tabs.size() == 1) {
        info.singleTab = info.tabs.first();
        info.tabs.clear();
    }
    return info;
}

QStringList newItemTitles(const QList<NewItemChoice>& choices)
{
    QStringList result;
    for (const auto& choice : choices)
        result.append(choice.title);
    return result;
}

QStringList newItemIds(const QList<NewItemChoice>& choices)
{
    QStringList result;
    for (const auto& choice : choices)
        result.append(choice.id);
    return result;
}

const QString kNewItemChrome = QStringLiteral("com.google.Chrome");
const QString kNewItemSafari = QStringLiteral("com.apple.Safari");

} // namespace

TEST(NewItemChoices, ABrowserWindowWithTabsGetsItsOwnChoiceAndItsActionTargetsThatWindow)
{
    NewItemDesk desk;
    const RunningAppInfo chrome = makeApp(kNewItemChrome, "Google Chrome", 11, {makeWindow(101, 11, "Docs")});
    desk.track(chrome, BrowserProgramKind::chrome);
    desk.scripted.insert(101, newItemScriptedWindow(101, "77", {{"Docs", true}}));

    const QList<NewItemChoice> choices = NewItemChoices::choices({chrome}, desk.sources());
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices.first().id, "w:77");
    // One window: no tab title after the name.
    EXPECT_EQ(choices.first().title, "New Tab in Google Chrome");
    EXPECT_EQ(choices.first().app.id, chrome.id);
    choices.first().action();
    EXPECT_EQ(desk.performed, QStringList{"chrome:77"});
}

TEST(NewItemChoices, WindowsWithoutScannedTabsAndFinderWindowsShareOneApplicationChoiceAtTheFirstSuchWindow)
{
    NewItemDesk desk;
    const RunningAppInfo safari = makeApp(kNewItemSafari, "Safari", 12,
                                          {makeWindow(201, 12, "A"), makeWindow(202, 12, "B"), makeWindow(203, 12, "C"),
                                           makeWindow(204, 12, "D")});
    desk.track(safari, BrowserProgramKind::safari);
    desk.generic.insert(202, newItemGenericWindow(202, {{"Inbox", true}, {"News", false}}));
    desk.generic.insert(204, newItemGenericWindow(204, {})); // scanned, but no tab shown
    RunningAppInfo finderLike = makeApp(kNewItemChrome, "Chrome", 13, {makeWindow(301, 13, "x"), makeWindow(302, 13, "y")});
    finderLike.windows[0].bundleIdentifier = QStringLiteral("com.apple.finder");
    desk.track(finderLike, BrowserProgramKind::chrome);
    desk.generic.insert(301, newItemGenericWindow(301, {{"Tab", true}}));

    const QList<NewItemChoice> choices = NewItemChoices::choices({safari, finderLike}, desk.sources());
    EXPECT_EQ(newItemIds(choices), (QStringList{"a:" + safari.id, "w:window:202", "a:" + finderLike.id}));
    EXPECT_EQ(choices.at(0).title, "New Tab in Safari");
    EXPECT_EQ(choices.at(2).title, "New Tab in Chrome");
    choices.at(0).action();
    choices.at(1).action();
    EXPECT_EQ(desk.performed, (QStringList{"tab:Safari", "generic:202"}));

    // No window at all: the application's choice alone.
    const RunningAppInfo bare = makeApp(kNewItemSafari, "Safari", 14);
    desk.track(bare, BrowserProgramKind::safari);
    EXPECT_EQ(newItemIds(NewItemChoices::choices({bare}, desk.sources())), QStringList{"a:" + bare.id});
}

TEST(NewItemChoices, SeveralWindowsNameTheirActiveTabAndPrivateWindowsSaySo)
{
    NewItemDesk desk;
    const RunningAppInfo safari = makeApp(kNewItemSafari, "Safari", 12,
                                          {makeWindow(201, 12, "A"), makeWindow(202, 12, "B"), makeWindow(203, 12, "C"),
                                           makeWindow(204, 12, "D")});
    desk.track(safari, BrowserProgramKind::safari);
    desk.generic.insert(201, newItemGenericWindow(201, {{"Inbox", false}, {"Quarterly planning document", true}}));
    desk.generic.insert(202, newItemGenericWindow(202, {{"Inbox", true}}));
    desk.generic.insert(203, newItemGenericWindow(203, {{"Secret plans", true}}, true));
    desk.generic.insert(204, newItemGenericWindow(204, {{"", true}, {"Other", false}}));
    const RunningAppInfo chrome = makeApp(kNewItemChrome, "Chrome", 11, {makeWindow(101, 11, "x"), makeWindow(102, 11, "y")});
    desk.track(chrome, BrowserProgramKind::chrome);
    desk.scripted.insert(101, newItemScriptedWindow(101, "5", {{"Mail", false}, {"Calendar", true}}));
    desk.scripted.insert(102, newItemScriptedWindow(102, "6", {{"Hidden", true}}, true));

    const QList<NewItemChoice> choices = NewItemChoices::choices({safari, chrome}, desk.sources());
    EXPECT_EQ(newItemTitles(choices), (QStringList{"New Tab in Safari · Quarterly planning", "New Tab in Safari · Inbox",
                                            "New Tab in Safari · Private Window", "New Tab in Safari",
                                            "New Tab in Chrome · Calendar", "New Tab in Chrome · Private Window"}));
    std::vector<bool> privacy;
    for (const auto& choice : choices)
        privacy.push_back(choice.isPrivate);
    EXPECT_EQ(privacy, (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_EQ(newItemIds(choices), (QStringList{"w:window:201", "w:window:202", "w:window:203", "w:window:204", "w:5", "w:6"}));
}

TEST(NewItemChoices, NotesAndAssistantsGiveOneConversationOrNoteChoiceByKind)
{
    NewItemDesk desk;
    const RunningAppInfo notion = makeApp("notion.id", "Notion", 21);
    const RunningAppInfo obsidian = makeApp("md.obsidian", "Obsidian", 22);
    const RunningAppInfo dived = makeApp("com.openai.dived", "Dived", 23);
    const RunningAppInfo claude = makeApp("com.anthropic.claudefordesktop", "Claude", 24);
    const RunningAppInfo emptyClaude = makeApp("com.anthropic.claudefordesktop", "Claude", 25);
    const RunningAppInfo chatGPT = makeApp("com.openai.chat", "ChatGPT", 26);
    const RunningAppInfo buddy = makeApp("com.tencent.workbuddy.mac", "WorkBuddy", 27);
    const RunningAppInfo dsh = makeApp("com.deepseek.dsh", "DSH", 28);
    const RunningAppInfo stale = makeApp("com.deepseek.dsh", "DSH", 29);
    const RunningAppInfo untracked = makeApp("com.apple.Terminal", "Terminal", 30, {makeWindow(1, 30, "zsh")});
    desk.track(dived, BrowserProgramKind::dived);
    desk.track(claude, BrowserProgramKind::claude);
    desk.track(emptyClaude, BrowserProgramKind::claude);
    desk.track(chatGPT, BrowserProgramKind::chatGPT);
    desk.track(buddy, BrowserProgramKind::workBuddy);
    desk.track(dsh, BrowserProgramKind::dsh);
    desk.track(stale, BrowserProgramKind::dsh, 999); // the snapshot is of an earlier process
    DivedSidebarProjectInfo first, second;
    first.id = "p1";
    second.id = "p2";
    desk.projects.insert(claude.pid, {first, second});

    const QList<NewItemChoice> choices = NewItemChoices::choices(
        {notion, obsidian, dived, claude, emptyClaude, chatGPT, buddy, dsh, stale, untracked}, desk.sources());
    EXPECT_EQ(newItemIds(choices), (QStringList{"a:" + notion.id, "a:" + obsidian.id, "a:" + dived.id, "a:" + claude.id,
                                         "a:" + buddy.id, "a:" + dsh.id}));
    EXPECT_EQ(newItemTitles(choices), (QStringList{"New Note in Notion", "New Note in Obsidian", "New Conversation in Dived",
                                            "New Conversation in Claude", "New Conversation in WorkBuddy",
                                            "New Conversation in DSH"}));
    for (const auto& choice : choices)
        choice.action();
    EXPECT_EQ(desk.performed, (QStringList{"notion:Notion", "obsidian:Obsidian", "prepare", "dived:Dived", "claude:p1",
                                           "workbuddy:WorkBuddy", "dsh:DSH"}));
}

TEST(NewItemChoices, AMissingActionOffersNothingForItAndAWindowFallsBackToItsApplication)
{
    NewItemDesk desk;
    const RunningAppInfo chrome = makeApp(kNewItemChrome, "Chrome", 11, {makeWindow(101, 11, "x")});
    const RunningAppInfo notion = makeApp("notion.id", "Notion", 21);
    desk.track(chrome, BrowserProgramKind::chrome);
    desk.scripted.insert(101, newItemScriptedWindow(101, "5", {{"Mail", true}}));
    NewItemSources sources = desk.sources();
    sources.actions.newChromeTab = {};
    sources.actions.newNotionPage = {};
    EXPECT_EQ(newItemIds(NewItemChoices::choices({chrome, notion}, sources)), QStringList{"a:" + chrome.id});
    sources.actions.newBrowserTab = {};
    EXPECT_TRUE(NewItemChoices::choices({chrome, notion}, sources).isEmpty());
}

TEST(NewItemChoices, AGroupsNewActionUsesItsWindowsTabsElseTheApplicationChoice)
{
    NewItemDesk desk;
    const RunningAppInfo chrome = makeApp(kNewItemChrome, "Chrome", 11, {makeWindow(101, 11, "x"), makeWindow(102, 11, "y")});
    desk.track(chrome, BrowserProgramKind::chrome);
    desk.scripted.insert(101, newItemScriptedWindow(101, "5", {{"Mail", true}}));
    desk.generic.insert(102, newItemGenericWindow(102, {{"Inbox", true}}));
    const RunningAppInfo finder = makeApp("com.apple.finder", "Finder", 2, {makeWindow(7, 2, "Recents")});
    desk.generic.insert(7, newItemGenericWindow(7, {{"Recents", true}}));
    const RunningAppInfo bare = makeApp(kNewItemSafari, "Safari", 14);
    desk.track(bare, BrowserProgramKind::safari);
    const NewItemSources sources = desk.sources();

    struct Case {
        PanelListGroup group;
        RunningAppInfo app;
        std::optional<QString> performs;
    };
    const std::vector<Case> cases{
        {{"w:5", chrome.id, chrome.windows[0]}, chrome, "chrome:5"},
        {{"w:window:102", chrome.id, chrome.windows[1]}, chrome, "generic:102"},
        {{"a:" + bare.id, bare.id, std::nullopt}, bare, "tab:Safari"},
        // Every window of it has a choice of its own: the application has none.
        {{"a:" + chrome.id, chrome.id, std::nullopt}, chrome, std::nullopt},
        // Finder's tabs make no new tab, and Finder has no application choice.
        {{"w:window:7", finder.id, finder.windows[0]}, finder, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.id.toStdString());
        desk.performed.clear();
        const std::function<void()> action = NewItemChoices::action(c.group, c.app, sources);
        ASSERT_EQ(bool(action), c.performs.has_value());
        if (action) {
            action();
            EXPECT_EQ(desk.performed, QStringList{*c.performs});
        }
    }
}

TEST(NewItemChoices, TheFanLiesOnAQuarterCircleFromLeftToUp)
{
    EXPECT_TRUE(NewItemChoices::fanOffsets(0).isEmpty());
    const double r4 = 3 * 36 / (std::numbers::pi / 2);
    EXPECT_NEAR(r4, 68.75, 0.01);
    struct Case {
        int count;
        double radius;
    };
    for (const Case c : {Case{1, 51.2}, Case{2, 51.2}, Case{3, 51.2}, Case{4, r4}, Case{6, 5 * 36 / (std::numbers::pi / 2)}}) {
        SCOPED_TRACE(c.count);
        EXPECT_NEAR(NewItemChoices::fanRadius(c.count), c.radius, 1e-9);
        const QList<QPointF> offsets = NewItemChoices::fanOffsets(c.count);
        ASSERT_EQ(offsets.size(), c.count);
        for (const QPointF& offset : offsets) {
            EXPECT_NEAR(std::hypot(offset.x(), offset.y()), c.radius, 1e-9);
            EXPECT_LE(offset.x(), 1e-9);
            EXPECT_LE(offset.y(), 1e-9);
        }
        if (c.count > 1) {
            // Position 0 straight up, the last straight left; neighbours 36 points of arc apart
            // once the radius is past its minimum.
            EXPECT_NEAR(offsets.first().x(), 0, 1e-9);
            EXPECT_NEAR(offsets.last().y(), 0, 1e-9);
        }
    }
    const QList<QPointF> one = NewItemChoices::fanOffsets(1);
    EXPECT_NEAR(one.first().x(), -36.2, 0.05);
    EXPECT_NEAR(one.first().y(), -36.2, 0.05);
    // Three choices: the first takes the last offset (straight left), the third the first (up).
    const QList<QPointF> three = NewItemChoices::fanOffsets(3);
    EXPECT_NEAR(three[2].x(), -51.2, 1e-9);
    EXPECT_NEAR(three[2].y(), 0, 1e-9);
    EXPECT_NEAR(three[1].x(), -36.2, 0.05);
    EXPECT_NEAR(three[1].y(), -36.2, 0.05);
    EXPECT_NEAR(three[0].x(), 0, 1e-9);
    EXPECT_NEAR(three[0].y(), -51.2, 1e-9);
}

// --- Open, close and the hover counter ----------------------------------------------------------

namespace {

struct NewItemMenuFixture : ::testing::Test {
    ManualScheduler scheduler;
    QList<NewItemChoice> choices;
    QStringList performed;
    QList<bool> exclusion;
    NewItemMenuState menu{scheduler, [this] { return choices; }};

    void SetUp() override { menu.setExclusionHover([this](bool over) { exclusion.append(over); }); }
    void offer(int count)
    {
        choices.clear();
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("a:%1").arg(i);
            choices.append({id, id, {}, false, [this, id] { performed.append(id); }});
        }
    }
};

} // namespace

TEST_F(NewItemMenuFixture, AClickRunsASingleChoiceAtOnceOpensForSeveralAndClosesWhenOpen)
{
    menu.buttonClicked();
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(performed.isEmpty());

    offer(1);
    menu.buttonClicked();
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(performed, QStringList{"a:0"});
    // Hovering a single choice opens nothing either.
    menu.buttonHovered(true);
    EXPECT_FALSE(menu.isOpen());
    menu.buttonHovered(false);

    offer(3);
    menu.buttonClicked();
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(performed.size(), 1);
    menu.buttonClicked();
    EXPECT_FALSE(menu.isOpen());

    // A fan item closes the fan, then runs.
    menu.setOpen(true);
    bool openWhileRunning = true;
    choices[1].action = [&] { openWhileRunning = menu.isOpen(); };
    menu.choiceClicked(choices[1]);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(openWhileRunning);
}

TEST_F(NewItemMenuFixture, TheFanStaysWhileThePointerIsOverAnyPartAndClosesThreeTenthsAfterItLeftAll)
{
    offer(2);
    menu.buttonHovered(true);
    ASSERT_TRUE(menu.isOpen());
    // Button -> circle -> item: the counts overlap, nothing closes.
    menu.hoverChanged(true);  // circle
    menu.hoverChanged(true);  // item
    menu.buttonHovered(false);
    menu.hoverChanged(false); // circle
    EXPECT_EQ(menu.hoverCount(), 1);
    EXPECT_FALSE(menu.hasPendingClose());
    scheduler.advance(1s);
    EXPECT_TRUE(menu.isOpen());

    menu.hoverChanged(false); // item: left every part
    EXPECT_TRUE(menu.hasPendingClose());
    scheduler.advance(299ms);
    EXPECT_TRUE(menu.isOpen());
    // Back within 0.3 s: stays open.
    menu.hoverChanged(true);
    scheduler.advance(1s);
    EXPECT_TRUE(menu.isOpen());
    menu.hoverChanged(false);
    scheduler.advance(300ms);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(menu.hoverCount(), 0);
    EXPECT_EQ(exclusion, (QList<bool>{true, true, true, false, false, false, true, false}));
}

TEST_F(NewItemMenuFixture, TheCountNeverGoesBelowZeroAndClosingResetsIt)
{
    offer(2);
    menu.hoverChanged(false);
    EXPECT_EQ(menu.hoverCount(), 0);
    menu.setOpen(true);
    menu.hoverChanged(true);
    menu.hoverChanged(true);
    menu.setOpen(false);
    EXPECT_EQ(menu.hoverCount(), 0);
    // A click that opens cancels a close that was pending.
    menu.closeAfter(300ms);
    menu.buttonClicked();
    EXPECT_TRUE(menu.isOpen());
    EXPECT_FALSE(menu.hasPendingClose());
    scheduler.advance(1s);
    EXPECT_TRUE(menu.isOpen());
}

TEST_F(NewItemMenuFixture, TheButtonFansTheChoicesOutFromLeftToUpAndAnItemRunsItsChoice)
{
    offer(3);
    NewItemFloatingButton button(scheduler, [this] { return choices; });
    button.show();
    EXPECT_TRUE(button.fanItems().isEmpty());
    button.mainButton()->click();
    ASSERT_TRUE(button.menu().isOpen());
    ASSERT_EQ(button.fanItems().size(), 3);
    EXPECT_EQ(button.mainButton()->accessibleName(), "Close");
    const QPointF centre = QRectF(button.mainButton()->geometry()).center();
    auto offsetOf = [&](const QString& id) { return QRectF(button.fanItem(id)->geometry()).center() - centre; };
    struct Case {
        QString id;
        QPointF offset;
    };
    for (const Case& c : {Case{"a:0", {-51.2, 0}}, Case{"a:1", {-36.2, -36.2}}, Case{"a:2", {0, -51.2}}}) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_NEAR(offsetOf(c.id).x(), c.offset.x(), 1.0);
        EXPECT_NEAR(offsetOf(c.id).y(), c.offset.y(), 1.0);
    }
    scheduler.advance(1s);
    EXPECT_NEAR(button.openProgress(), 1, 0.01);

    button.fanItem("a:1")->click();
    EXPECT_EQ(performed, QStringList{"a:1"});
    EXPECT_FALSE(button.menu().isOpen());
    scheduler.advance(1s);
    EXPECT_TRUE(button.fanItems().isEmpty());
    EXPECT_EQ(button.mainButton()->accessibleName(), "New");
}

// The plus is kept between paints: an open menu still paints it red, and a closed one grey again.
TEST_F(NewItemMenuFixture, TheButtonsPlusTakesTheColourOfEveryStateAcrossRepaints)
{
    offer(2);
    NewItemFloatingButton button(scheduler, [this] { return choices; });
    button.show();
    const auto face = [&] { return button.mainButton()->grab().toImage(); };
    const auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 150 && c.green() < 90 && c.blue() < 90 && c.alpha() > 60;
            }
        return count;
    };
    const QImage resting = face();
    EXPECT_EQ(face(), resting) << "a repaint of the same state";
    EXPECT_EQ(redPixels(resting), 0);

    button.mainButton()->click();
    ASSERT_TRUE(button.menu().isOpen());
    scheduler.advance(1s);
    EXPECT_GT(redPixels(face()), 0) << "open: the plus turns red";

    button.mainButton()->click();
    ASSERT_FALSE(button.menu().isOpen());
    scheduler.advance(1s);
    EXPECT_EQ(face(), resting) << "closed: the resting face again";
}

// The circle is drawn once and copied on later paints: a button that drew its resting face shows
// the same hovered face, and the same face in the other colour scheme, as a new button does.
TEST_F(NewItemMenuFixture, TheButtonsKeptCircleFollowsItsLookAndTheColourScheme)
{
    offer(1); // one choice: hovering opens no fan
    const QuaymarkColorEnvironment environment = QuaymarkColorEnvironment::current();
    QuaymarkColorEnvironment other = environment;
    other.dark = !environment.dark;
    const auto hover = [](NewItemFloatingButton& button, bool over) {
        if (over) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(button.mainButton(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button.mainButton(), &leave);
        }
    };
    const auto drawn = [](NewItemFloatingButton& button) { return button.mainButton()->grab().toImage(); };
    // The face of a button that drew nothing before, hovered or not, in the environment given.
    const auto fresh = [&](bool hovered, const QuaymarkColorEnvironment& colours) {
        QuaymarkColorEnvironment::publish(colours);
        NewItemFloatingButton button(scheduler, [this] { return choices; });
        button.show();
        hover(button, hovered);
        return drawn(button);
    };
    const QImage resting = fresh(false, environment);
    const QImage hovered = fresh(true, environment);
    const QImage otherScheme = fresh(false, other);
    QuaymarkColorEnvironment::publish(environment);
    ASSERT_NE(hovered, resting);
    ASSERT_NE(otherScheme, resting);

    NewItemFloatingButton button(scheduler, [this] { return choices; });
    button.show();
    EXPECT_EQ(drawn(button), resting);
    EXPECT_EQ(drawn(button), resting) << "a repaint of the same face";
    hover(button, true);
    ASSERT_FALSE(button.menu().isOpen());
    EXPECT_EQ(drawn(button), hovered);
    hover(button, false);
    EXPECT_EQ(drawn(button), resting);
    QuaymarkColorEnvironment::publish(other);
    const QImage switched = drawn(button);
    QuaymarkColorEnvironment::publish(environment);
    EXPECT_EQ(switched, otherScheme);
    EXPECT_EQ(drawn(button), resting);
}

// The resting face is the panel's frosted surface at 0.62: the popover material and its tone, each
// laid over what lies beneath, in either colour scheme of the one button.
TEST_F(NewItemMenuFixture, TheRestingFaceIsThePanelsFrostedSurfaceInEitherScheme)
{
    offer(1); // one choice: no fan, the face stays at rest
    const QuaymarkColorEnvironment before = QuaymarkColorEnvironment::current();
    NewItemFloatingButton button(scheduler, [this] { return choices; });
    button.show();
    struct Case {
        bool dark;
        QColor material; // the popover material, with its alpha
        QColor tone;
    };
    const QList<Case> cases = {
        {false, QColor::fromRgbF(246 / 255.0f, 246 / 255.0f, 248 / 255.0f, 0.88f), QColor::fromRgbF(1, 1, 1, 0.01f)},
        {true, QColor::fromRgbF(44 / 255.0f, 44 / 255.0f, 46 / 255.0f, 0.86f),
         QColor::fromRgbF(28 / 255.0f, 28 / 255.0f, 30 / 255.0f, 0.46f)},
    };
    for (const Case& c : cases) {
        QuaymarkColorEnvironment colours = before;
        colours.dark = c.dark;
        QuaymarkColorEnvironment::publish(colours);
        QWidget* face = button.mainButton();
        QImage image(face->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        face->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Off the plus's two strokes and well inside the border.
        const QColor seen = image.pixelColor(9, 9);
        const auto over = [](double below, double above, double alpha) { return below * (1 - alpha) + above * alpha; };
        const auto expected = [&](double white, double material, double tone) {
            return over(over(white, material, 0.62 * c.material.alphaF()), tone, 0.62 * c.tone.alphaF());
        };
        EXPECT_NEAR(seen.red(), expected(255, c.material.red(), c.tone.red()), 2) << "dark " << c.dark;
        EXPECT_NEAR(seen.green(), expected(255, c.material.green(), c.tone.green()), 2) << "dark " << c.dark;
        EXPECT_NEAR(seen.blue(), expected(255, c.material.blue(), c.tone.blue()), 2) << "dark " << c.dark;
    }
    QuaymarkColorEnvironment::publish(before);
}

TEST_F(NewItemMenuFixture, ClosingAClosedMenuOnlyCancelsAPendingCloseAndKeepsTheCount)
{
    offer(0);
    menu.buttonHovered(true);
    menu.hoverChanged(true);
    ASSERT_FALSE(menu.isOpen());
    EXPECT_EQ(menu.hoverCount(), 2);
    menu.closeAfter(300ms);
    ASSERT_TRUE(menu.hasPendingClose());
    menu.setOpen(false);
    EXPECT_FALSE(menu.hasPendingClose());
    EXPECT_EQ(menu.hoverCount(), 2);
}

TEST(NewItemFloatingButtonLook, TheFaceIsRaisedWhileOpenUnlessItKeepsItsRestingBackground)
{
    using Look = NewItemFloatingButton::CircleLook;
    struct Case {
        bool hovering, keepsResting, open;
        Look expected;
    };
    const QList<Case> cases = {
        {false, false, false, Look{0.62, 0, 0, 0.6}},
        {true, false, false, Look{0.62, 0.06, 0, 0.6}},
        {false, false, true, Look{0.9, 0, 0.14, 0.6}},   // a fan item
        {true, false, true, Look{0.9, 0.06, 0.14, 0.6}}, // a hovered fan item
        {true, true, true, Look{0.62, 0, 0, 0.6}},       // the button while its fan is out
        {true, true, false, Look{0.62, 0, 0, 0.6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewItemFloatingButton::floatingCircle(c.hovering, c.keepsResting, c.open), c.expected)
            << c.hovering << c.keepsResting << c.open;
}

TEST_F(NewItemMenuFixture, TheFanSpringsOutAndEasesBackInAFifthOfASecond)
{
    offer(2);
    NewItemFloatingButton button(scheduler, [this] { return choices; });
    button.show();
    button.mainButton()->click();
    scheduler.advance(1s);
    ASSERT_NEAR(button.openProgress(), 1, 0.01);
    button.mainButton()->click();
    ASSERT_FALSE(button.menu().isOpen());
    scheduler.advance(75ms);
    EXPECT_GT(button.openProgress(), 0.01);
    EXPECT_LT(button.openProgress(), 0.99);
    scheduler.advance(100ms);
    EXPECT_NEAR(button.openProgress(), 0, 0.01);
    EXPECT_TRUE(button.fanItems().isEmpty());
}
