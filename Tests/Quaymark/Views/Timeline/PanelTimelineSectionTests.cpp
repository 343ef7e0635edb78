#include "Views/Timeline/PanelTimelineSection.hpp"

#include "Views/Panel/List/PanelListNavigator.hpp"

#include "TimelineTestApps.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const QString sectionChrome = QStringLiteral("com.google.Chrome");
const QString sectionSafari = QStringLiteral("com.apple.Safari");
const QString sectionDived = QStringLiteral("com.openai.dived");

using timeline_tests::timelineTestApp;

WindowInfo sectionWindow(quint32 id)
{
    WindowInfo window;
    window.id = id;
    return window;
}

PanelTimelineEntry chromeEntry(const RunningAppInfo& app, const QString& id, quint32 window = 1)
{
    ChromeTabInfo tab;
    tab.id = id;
    return PanelTimelineEntry{QStringLiteral("chrome:") + id, QDateTime(), id, app,
                              PanelTimelineEntry::ChromeTab{tab, {}, sectionWindow(window)}};
}

PanelTimelineEntry genericEntry(const RunningAppInfo& app, const QString& id, quint32 window = 2)
{
    GenericTabInfo tab;
    tab.id = id;
    return PanelTimelineEntry{QStringLiteral("generic:") + id, QDateTime(), id, app,
                              PanelTimelineEntry::GenericTab{tab, {}, sectionWindow(window)}};
}

PanelTimelineEntry threadEntry(const RunningAppInfo& app, const QString& id)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    return PanelTimelineEntry{QStringLiteral("thread:") + id, QDateTime(), id, app,
                              PanelTimelineEntry::Thread{thread, QStringLiteral("p")}};
}

PanelTimelineEntry noteEntry(const RunningAppInfo& app)
{
    return PanelTimelineEntry{PanelTimelineIDs::note(QUuid::createUuid()), QDateTime(), QStringLiteral("note"), app,
                              PanelTimelineEntry::Note{}};
}

// --- Badge flags ---------------------------------------------------------------------------------

TEST(PanelTimelineSectionBadge, OnlyTabsOfTwoApplicationsSetTheFlag)
{
    const RunningAppInfo chrome = timelineTestApp(sectionChrome, 10);
    const RunningAppInfo safari = timelineTestApp(sectionSafari, 20);
    const RunningAppInfo dived = timelineTestApp(sectionDived, 30);
    struct Case {
        const char* name;
        QList<PanelTimelineEntry> entries;
        bool expected;
    };
    const QList<Case> cases{
        {"none", {}, false},
        {"two tabs of one browser", {chromeEntry(chrome, "a"), chromeEntry(chrome, "b")}, false},
        {"one tab from each of two browsers", {chromeEntry(chrome, "a"), genericEntry(safari, "s")}, true},
        {"threads and notes do not count", {chromeEntry(chrome, "a"), threadEntry(dived, "t"), noteEntry(safari)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelTimelineSection::tabsFromSeveralApps(c.entries), c.expected) << c.name;
}

TEST(PanelTimelineSectionBadge, ClosedPageCountsClosedTabsOnly)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const auto tab = [&](const QString& bundle, const QString& url) {
        return PanelClosedItem::tab(BrowserClosedTabStore::Entry{url, QString(), bundle, at});
    };
    const auto closedThread = [&](const QString& bundle) {
        return PanelClosedItem::timeline(QStringLiteral("thread:x"), at, threadEntry(timelineTestApp(bundle, 5), "x"));
    };
    EXPECT_FALSE(PanelTimelineSection::closedTabsFromSeveralBrowsers(
        {tab(sectionChrome, "https://a/"), tab(sectionChrome, "https://b/"), closedThread(sectionDived),
         closedThread(sectionSafari)}));
    EXPECT_TRUE(PanelTimelineSection::closedTabsFromSeveralBrowsers(
        {tab(sectionChrome, "https://a/"), closedThread(sectionDived), tab(sectionSafari, "https://b/")}));
}

// --- Filter matching -----------------------------------------------------------------------------

TEST(PanelTimelineSectionFilter, TabsByTheirWindowThreadsByTheirApplicationsFirstGroupWithContent)
{
    const RunningAppInfo chrome = timelineTestApp(sectionChrome, 10);
    const RunningAppInfo safari = timelineTestApp(sectionSafari, 20);
    const RunningAppInfo dived = timelineTestApp(sectionDived, 30);
    const RunningAppInfo emptyDived = timelineTestApp(sectionDived, 31);
    const QList<PanelListGroup> groups{
        {QStringLiteral("a:") + emptyDived.id, emptyDived.id, std::nullopt, false, false, {}},
        {QStringLiteral("w:dived-1"), dived.id, std::nullopt, false, false, {}},
        {QStringLiteral("w:dived-2"), dived.id, std::nullopt, false, true, {}},
        {QStringLiteral("w:dived-3"), dived.id, std::nullopt, false, true, {}},
    };
    const auto chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (window.id != 1)
            return std::nullopt;
        ChromeWindowTabsInfo info;
        info.chromeWindowID = QStringLiteral("77");
        return info;
    };
    struct Case {
        const char* name;
        PanelTimelineEntry entry;
        QString filter;
        bool expected;
    };
    const QList<Case> cases{
        {"matched scripted window", chromeEntry(chrome, "a", 1), QStringLiteral("w:77"), true},
        {"matched window, other filter", chromeEntry(chrome, "a", 1), QStringLiteral("w:window:1"), false},
        {"unmatched window by number", chromeEntry(chrome, "b", 9), QStringLiteral("w:window:9"), true},
        {"generic tab by number", genericEntry(safari, "s", 12), QStringLiteral("w:window:12"), true},
        {"thread: first group with content", threadEntry(dived, "t"), QStringLiteral("w:dived-2"), true},
        {"thread: a later group with content", threadEntry(dived, "t"), QStringLiteral("w:dived-3"), false},
        {"thread: group without content", threadEntry(dived, "t"), QStringLiteral("w:dived-1"), false},
        {"thread of an application without content", threadEntry(emptyDived, "u"),
         QStringLiteral("a:") + emptyDived.id, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelTimelineSection::matchesTimeFilter(c.entry, c.filter, groups, chromeTabs), c.expected) << c.name;
}

// --- Pages ---------------------------------------------------------------------------------------

// Chrome with three tabs in window 1 and Safari with one in window 2, active today.
class PanelTimelineSectionPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        now = QDateTime(QDate(2026, 3, 18), QTime(15, 0), QTimeZone::utc());
        chrome = timelineTestApp(sectionChrome, 10, {1});
        safari = timelineTestApp(sectionSafari, 20, {2});
        for (const QString& id : {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}) {
            ChromeTabInfo tab;
            tab.id = id;
            tab.title = id;
            tab.url = QStringLiteral("https://") + id + QLatin1Char('/');
            chromeWindow.tabs.append(tab);
        }
        chromeWindow.chromeWindowID = QStringLiteral("77");
        GenericTabInfo safariTab;
        safariTab.id = QStringLiteral("s1");
        safariTab.url = QStringLiteral("https://s1/");
        safariTab.bundleIdentifier = sectionSafari;
        safariWindow.tabs.append(safariTab);
    }

    PanelTimelineSources sources()
    {
        PanelTimelineSources s;
        s.now = now;
        s.timeZone = QTimeZone::utc();
        s.browserKind = [this](const RunningAppInfo& app) -> std::optional<BrowserProgramKind> {
            return app.id == chrome.id ? BrowserProgramKind::chrome : BrowserProgramKind::safari;
        };
        s.chromeTabs = [this](const WindowInfo& w) -> std::optional<ChromeWindowTabsInfo> {
            return w.id == 1 ? std::optional(chromeWindow) : std::nullopt;
        };
        s.genericTabs = [this](const WindowInfo& w) -> std::optional<GenericWindowTabsInfo> {
            return w.id == 2 ? std::optional(safariWindow) : std::nullopt;
        };
        s.recentActivity = [this](const QString& key) -> std::optional<QDateTime> {
            return key.contains(QStringLiteral("c1")) ? std::optional(now.addSecs(-60)) : std::nullopt;
        };
        s.closedTabs = closedTabs;
        return s;
    }

    PanelTimelineSection::Inputs inputs(int limit = PanelListNavigator::unlimited)
    {
        PanelTimelineSection::Inputs in;
        in.apps = {chrome, safari};
        in.groups = groups;
        in.list = PanelTimelineListState{PanelListNavigator::timeMode, filter, showingClosed, closedFilter};
        in.renderLimit = limit;
        return in;
    }

    static qsizetype rendered(const PanelTimelinePage& page)
    {
        qsizetype count = 0;
        for (const auto& group : page.groups)
            count += group.entries.size();
        for (const auto& group : page.closedGroups)
            count += group.entries.size();
        return count;
    }

    QDateTime now;
    RunningAppInfo chrome;
    RunningAppInfo safari;
    ChromeWindowTabsInfo chromeWindow;
    GenericWindowTabsInfo safariWindow;
    QList<BrowserClosedTabStore::Entry> closedTabs;
    QList<PanelListGroup> groups;
    std::optional<QString> filter;
    bool showingClosed = false;
    std::optional<QString> closedFilter;
};

TEST_F(PanelTimelineSectionPage, RenderLimitCutsTheRowsButNotTheBadgeFlag)
{
    struct Case {
        int limit;
        qsizetype rendered;
        bool placeholder;
    };
    for (const Case& c : {Case{PanelListNavigator::unlimited, 4, false}, Case{2, 2, false}, Case{0, 0, true}}) {
        const PanelTimelinePage page = PanelTimelineSection::page(inputs(c.limit), sources());
        EXPECT_FALSE(page.isClosedPage);
        EXPECT_EQ(rendered(page), c.rendered) << c.limit;
        EXPECT_EQ(page.keptCount, 4);
        EXPECT_TRUE(page.showsAppBadge) << "tabs of Chrome and Safari, drawn or not";
        EXPECT_EQ(page.placeholder.has_value(), c.placeholder) << c.limit;
        EXPECT_EQ(page.placeholder.value_or(QString()), c.placeholder ? QStringLiteral("Nothing in the past week") : QString());
    }
    // The dated tab first under today's group, the undated ones under "Earlier", shown with time.
    const PanelTimelinePage page = PanelTimelineSection::page(inputs(), sources());
    ASSERT_EQ(page.groups.size(), 2);
    EXPECT_EQ(page.groups[0].entries[0].id, QStringLiteral("chrome:c1"));
    EXPECT_EQ(page.groups[1].id, QStringLiteral("earlier"));
    EXPECT_FALSE(PanelTimelineSection::rowContext(page.groups[0].entries[0], true, false).showsTime);
    const PanelTimelineRowContext undated = PanelTimelineSection::rowContext(page.groups[1].entries[0], true, false);
    EXPECT_TRUE(undated.showsTime);
    EXPECT_TRUE(undated.showsAppBadge);
    EXPECT_FALSE(undated.isClosed);
}

TEST_F(PanelTimelineSectionPage, AFilterKeepingOneWindowDropsTheBadgeOrEmptiesThePage)
{
    groups = {{QStringLiteral("w:77"), chrome.id, std::nullopt, false, true, {}},
              {QStringLiteral("w:gone"), chrome.id, std::nullopt, false, true, {}}};
    filter = QStringLiteral("w:77");
    PanelTimelinePage page = PanelTimelineSection::page(inputs(), sources());
    EXPECT_EQ(page.keptCount, 3);
    EXPECT_FALSE(page.showsAppBadge);
    filter = QStringLiteral("w:gone");
    page = PanelTimelineSection::page(inputs(), sources());
    EXPECT_EQ(page.keptCount, 0);
    EXPECT_TRUE(page.groups.isEmpty());
    EXPECT_EQ(page.placeholder, QStringLiteral("Nothing in the past week"));
}

TEST_F(PanelTimelineSectionPage, ClosedPageFiltersBySourceIgnoringLetterCase)
{
    showingClosed = true;
    PanelTimelinePage page = PanelTimelineSection::page(inputs(), sources());
    EXPECT_TRUE(page.isClosedPage);
    EXPECT_EQ(page.placeholder, QStringLiteral("Nothing closed in the past week"));

    // An open tab's address hides its closed counterpart; the others are listed newest first.
    closedTabs = {{QStringLiteral("https://x/"), QString(), sectionChrome, now.addSecs(-100)},
                  {QStringLiteral("https://y/"), QString(), sectionSafari, now.addSecs(-50)},
                  {QStringLiteral("https://c2/"), QString(), sectionChrome, now.addSecs(-10)}};
    page = PanelTimelineSection::page(inputs(), sources());
    EXPECT_FALSE(page.placeholder.has_value());
    ASSERT_EQ(page.closedGroups.size(), 1);
    ASSERT_EQ(page.closedGroups[0].entries.size(), 2);
    EXPECT_EQ(page.closedGroups[0].entries[0].id, QStringLiteral("tab:https://y/"));
    EXPECT_TRUE(page.showsAppBadge);

    // Only the first is drawn, the badge still counts both browsers.
    page = PanelTimelineSection::page(inputs(1), sources());
    EXPECT_EQ(rendered(page), 1);
    EXPECT_TRUE(page.showsAppBadge);

    closedFilter = QStringLiteral("b:com.google.chrome");
    page = PanelTimelineSection::page(inputs(), sources());
    ASSERT_EQ(rendered(page), 1);
    EXPECT_EQ(page.closedGroups[0].entries[0].closedTab()->url, QStringLiteral("https://x/"));
    EXPECT_FALSE(page.showsAppBadge);
}

} // namespace
} // namespace quaymark
