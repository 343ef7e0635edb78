#include "Views/PanelTimelineMerge.hpp"

#include "Models/Conversations/RunningThreadOrderAnchors.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"

#include "Quaymark/Views/Timeline/TimelineTestApps.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

const QString mergeChrome = QStringLiteral("com.google.Chrome");
const QString mergeSafari = QStringLiteral("com.apple.Safari");
const QString mergeDived = QStringLiteral("com.openai.dived");
const QString mergeNotion = QStringLiteral("notion.id");
const QString mergeObsidian = QStringLiteral("md.obsidian");

using timeline_tests::timelineTestApp;

ChromeTabInfo mergeChromeTab(const QString& id, const QString& url, bool incognito = false)
{
    ChromeTabInfo tab;
    tab.id = id;
    tab.title = QStringLiteral("Title ") + id;
    tab.url = url;
    tab.isIncognito = incognito;
    return tab;
}

GenericTabInfo mergeGenericTab(const QString& id, std::optional<QString> url, std::optional<QString> bundle = mergeSafari,
                               bool isPrivate = false)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.title = QStringLiteral("Title ") + id;
    tab.url = std::move(url);
    tab.bundleIdentifier = std::move(bundle);
    tab.isPrivate = isPrivate;
    return tab;
}

DivedSidebarThreadInfo mergeThread(const QString& id, const QDateTime& updatedAt, bool running = false)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    thread.title = QStringLiteral("Thread ") + id;
    thread.updatedAt = updatedAt;
    thread.isRunning = running;
    return thread;
}

DivedSidebarProjectInfo mergeProject(const QString& id, QList<DivedSidebarThreadInfo> threads)
{
    DivedSidebarProjectInfo project;
    project.id = id;
    project.name = id;
    project.threads = std::move(threads);
    return project;
}

QStringList idsOf(const QList<PanelTimelineEntry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.id);
    return ids;
}

QStringList idsOf(const QList<PanelClosedItem>& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item.id);
    return ids;
}

// Merges over in-memory sources: a clock, a time zone, a closed-item store and the browsers',
// feeds' and assistants' answers the test sets.
class PanelTimelineMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scheduler.manualClock().setWallTime(QDateTime(QDate(2026, 3, 12), QTime(14, 0), zone));
        closedItems = std::make_unique<TimelineClosedItemStore>(TimelineClosedItemStore::Dependencies{&scheduler, nullptr});
    }

    QDateTime now() const { return scheduler.clock().now(); }
    QDateTime local(int daysAgo, int hour, int minute = 0, int second = 0) const
    {
        return QDateTime(now().toTimeZone(zone).date().addDays(-daysAgo), QTime(hour, minute, second), zone).toUTC();
    }
    QDateTime windowStart() const { return local(6, 0); }

    PanelTimelineSources sources()
    {
        PanelTimelineSources s;
        s.now = now();
        s.timeZone = zone;
        s.browserKind = [this](const RunningAppInfo& app) -> std::optional<BrowserProgramKind> {
            const auto found = kinds.constFind(app.bundleIdentifier.value_or(QString()));
            return found == kinds.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.chromeTabs = [this](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
            const auto found = chromeWindows.constFind(window.id);
            return found == chromeWindows.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.genericTabs = [this](const WindowInfo& window) -> std::optional<GenericWindowTabsInfo> {
            const auto found = genericWindows.constFind(window.id);
            return found == genericWindows.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.recentActivity = [this](const QString& key) -> std::optional<QDateTime> {
            const auto found = activity.constFind(key);
            return found == activity.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.notes = [this](bool obsidian) { return obsidian ? obsidianNotes : notionNotes; };
        s.conversationProjects = [this](const RunningAppInfo& app) {
            return projects.value(app.bundleIdentifier.value_or(QString()));
        };
        s.closedItems = closedItems.get();
        s.closedTabs = closedTabs;
        s.anchors = &anchors;
        return s;
    }

    PanelTimelineMergeResult merge(const QList<RunningAppInfo>& apps, bool includeOpen = true)
    {
        return PanelTimelineMerge::timelineEntries(apps, includeOpen, sources());
    }

    void addChromeWindow(quint32 window, QList<ChromeTabInfo> tabs)
    {
        ChromeWindowTabsInfo info;
        info.id = QString::number(window * 10);
        info.chromeWindowID = info.id;
        info.systemWindowID = window;
        info.tabs = std::move(tabs);
        chromeWindows.insert(window, info);
    }

    const QTimeZone zone{QByteArrayLiteral("Europe/Berlin")};
    ManualScheduler scheduler;
    std::unique_ptr<TimelineClosedItemStore> closedItems;
    RunningThreadOrderAnchors anchors;
    QHash<QString, BrowserProgramKind> kinds{{mergeChrome, BrowserProgramKind::chrome},
                                             {mergeSafari, BrowserProgramKind::safari},
                                             {mergeDived, BrowserProgramKind::dived}};
    QHash<quint32, ChromeWindowTabsInfo> chromeWindows;
    QHash<quint32, GenericWindowTabsInfo> genericWindows;
    QHash<QString, QDateTime> activity;
    QList<PanelTimelineNote> notionNotes;
    QList<PanelTimelineNote> obsidianNotes;
    QHash<QString, QList<DivedSidebarProjectInfo>> projects;
    QList<BrowserClosedTabStore::Entry> closedTabs;
};

TEST_F(PanelTimelineMergeTest, TheWindowStartsAtLocalMidnightSixDaysAgo)
{
    EXPECT_EQ(PanelTimelineMerge::windowStart(now(), zone), windowStart());
    // Across the change to summer time (29 March 2026 in Berlin) the start is still local midnight.
    const QDateTime afterChange(QDate(2026, 4, 1), QTime(0, 30), zone);
    EXPECT_EQ(PanelTimelineMerge::windowStart(afterChange.toUTC(), zone), QDateTime(QDate(2026, 3, 26), QTime(0, 0), zone));
    EXPECT_NE(PanelTimelineMerge::windowStart(afterChange.toUTC(), zone).secsTo(afterChange), 6 * 86400 + 1800);
}

struct ChromeTabCase {
    const char* name;
    const char* url;
    bool incognito;
    int activityDaysAgo; // -1: no activity recorded
    bool dated;
};

class PanelTimelineChromeTabs : public PanelTimelineMergeTest, public ::testing::WithParamInterface<ChromeTabCase> {};

TEST_P(PanelTimelineChromeTabs, DatedOnlyByRecentActivityInsideTheWindow)
{
    const ChromeTabCase& c = GetParam();
    const QString url = QString::fromLatin1(c.url);
    addChromeWindow(1, {mergeChromeTab(QStringLiteral("1:1"), url, c.incognito)});
    if (c.activityDaysAgo >= 0) {
        const QString key = mergeChrome + (c.incognito ? QStringLiteral("|private|") : QStringLiteral("|")) + url;
        activity.insert(key, local(c.activityDaysAgo, 9));
    }
    const auto result = merge({timelineTestApp(mergeChrome, 10, {1})});
    ASSERT_EQ(result.entries.size(), 1);
    const PanelTimelineEntry& entry = result.entries.first();
    EXPECT_EQ(entry.id, QStringLiteral("chrome:1:1"));
    EXPECT_EQ(entry.title, QStringLiteral("Title 1:1"));
    EXPECT_EQ(entry.date.has_value(), c.dated);
    ASSERT_TRUE(std::holds_alternative<PanelTimelineEntry::ChromeTab>(entry.target));
    EXPECT_EQ(std::get<PanelTimelineEntry::ChromeTab>(entry.target).window.id, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelTimelineChromeTabs,
    ::testing::Values(ChromeTabCase{"recent", "https://a.example/", false, 1, true},
                    ChromeTabCase{"incognitoUsesThePrivateKey", "https://a.example/", true, 0, true},
                    ChromeTabCase{"sixDaysAgoIsInside", "https://a.example/", false, 6, true},
                    ChromeTabCase{"eightDaysAgo", "https://a.example/", false, 8, false},
                    ChromeTabCase{"noActivity", "https://a.example/", false, -1, false},
                    ChromeTabCase{"emptyAddress", "", false, 0, false}),
    [](const ::testing::TestParamInfo<ChromeTabCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTimelineMergeTest, OtherBrowsersTabsComeFromTheirListOrSingleTabWithThePrivateKeyWhenPrivate)
{
    GenericWindowTabsInfo listed;
    listed.id = 2;
    listed.tabs = {mergeGenericTab(QStringLiteral("g1"), QStringLiteral("https://one.example/")),
                   mergeGenericTab(QStringLiteral("g2"), QStringLiteral("https://two.example/"), std::nullopt)};
    listed.singleTab = mergeGenericTab(QStringLiteral("ignored"), QStringLiteral("https://ignored.example/"));
    GenericWindowTabsInfo single;
    single.id = 3;
    single.isPrivate = true;
    single.singleTab = mergeGenericTab(QStringLiteral("g3"), QStringLiteral("https://three.example/"));
    genericWindows.insert(2, listed);
    genericWindows.insert(3, single);
    activity.insert(mergeSafari + QStringLiteral("|https://one.example/"), local(0, 9));
    activity.insert(mergeSafari + QStringLiteral("|https://two.example/"), local(0, 10)); // no bundle: never looked up
    activity.insert(mergeSafari + QStringLiteral("|private|https://three.example/"), local(0, 11));
    activity.insert(mergeSafari + QStringLiteral("|https://three.example/"), local(0, 12)); // not the private key

    const auto result = merge({timelineTestApp(mergeSafari, 20, {2, 3})});
    EXPECT_EQ(idsOf(result.entries), (QStringList{"generic:g3", "generic:g1", "generic:g2"}));
    EXPECT_EQ(result.entries.at(0).date, local(0, 11));
    EXPECT_FALSE(result.entries.at(2).date);
}

TEST_F(PanelTimelineMergeTest, WindowsWithoutTabInformationAndFinderWindowsContributeNothing)
{
    kinds.insert(QStringLiteral("com.apple.finder"), BrowserProgramKind::otherBrowser);
    GenericWindowTabsInfo finderTabs;
    finderTabs.tabs = {mergeGenericTab(QStringLiteral("f"), QStringLiteral("file:///Users/"))};
    genericWindows.insert(5, finderTabs);
    closedTabs = {{QStringLiteral("file:///Users/"), QString(), mergeSafari, now()}};
    const auto result = merge({timelineTestApp(QStringLiteral("com.apple.finder"), 30, {5}), timelineTestApp(mergeSafari, 20, {6})});
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(idsOf(result.closed), QStringList{"tab:file:///Users/"}) << "a Finder window opens no address";
}

struct ClosedTabCase {
    const char* name;
    int closedSecondsAfterWindowStart;
    bool openInListedBrowser;
    bool openInUnlistedBrowser;
    bool listed;
};

class PanelTimelineClosedTabs : public PanelTimelineMergeTest, public ::testing::WithParamInterface<ClosedTabCase> {};

TEST_P(PanelTimelineClosedTabs, ListedInsideTheWindowUnlessOpenInAListedBrowser)
{
    const ClosedTabCase& c = GetParam();
    const QString url = QStringLiteral("https://closed.example/");
    closedTabs = {{url, QStringLiteral("Closed"), mergeChrome, windowStart().addSecs(c.closedSecondsAfterWindowStart)}};
    addChromeWindow(1, {mergeChromeTab(QStringLiteral("1:1"), c.openInListedBrowser ? url : QStringLiteral("https://other/"))});
    addChromeWindow(9, {mergeChromeTab(QStringLiteral("9:1"), c.openInUnlistedBrowser ? url : QStringLiteral("https://other/"))});
    for (bool includeOpen : {true, false}) {
        const auto result = merge({timelineTestApp(mergeChrome, 10, {1})}, includeOpen);
        EXPECT_EQ(result.closed.size(), c.listed ? 1 : 0) << "includeOpen " << includeOpen;
        if (c.listed && !result.closed.isEmpty()) {
            EXPECT_EQ(result.closed.first().id, QStringLiteral("tab:") + url);
            ASSERT_NE(result.closed.first().closedTab(), nullptr);
            EXPECT_EQ(result.closed.first().closedTab()->title, QStringLiteral("Closed"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelTimelineClosedTabs,
                         ::testing::Values(ClosedTabCase{"atTheWindowStart", 0, false, false, true},
                                         ClosedTabCase{"aSecondBefore", -1, false, false, false},
                                         ClosedTabCase{"openAgainInAListedWindow", 60, true, false, false},
                                         ClosedTabCase{"openOnlyInAnUnlistedWindow", 60, false, true, true}),
                         [](const ::testing::TestParamInfo<ClosedTabCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTimelineMergeTest, WithoutApplicationsOnlyTheClosedTabsOfTheWindowRemain)
{
    closedTabs = {{QStringLiteral("https://old/"), QString(), mergeChrome, local(7, 9)},
                  {QStringLiteral("https://a/"), QString(), mergeChrome, local(2, 9)},
                  {QStringLiteral("https://b/"), QString(), mergeSafari, local(0, 9)}};
    const auto result = merge({});
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(idsOf(result.closed), (QStringList{"tab:https://b/", "tab:https://a/"}));
}

TEST_F(PanelTimelineMergeTest, AThreadInTwoProjectsIsTakenByTheFirstThatShowsOrDatesIt)
{
    const DivedSidebarThreadInfo shared = mergeThread(QStringLiteral("s"), local(20, 9));
    QList<DivedSidebarThreadInfo> filler;
    for (int n = 0; n < 5; ++n)
        filler.append(mergeThread(QStringLiteral("f%1").arg(n), local(0, 8, n)));
    // The first project shows five threads, the shared one being the sixth: it neither shows nor dates it.
    projects.insert(mergeDived, {mergeProject(QStringLiteral("first"), filler + QList{shared}),
                                 mergeProject(QStringLiteral("second"), {shared}),
                                 mergeProject(QStringLiteral("third"), {shared})});
    const auto result = merge({timelineTestApp(mergeDived, 40)});
    ASSERT_EQ(result.entries.size(), 6);
    EXPECT_EQ(idsOf(result.entries).count(QStringLiteral("thread:s")), 1);
    const PanelTimelineEntry& listed = result.entries.last();
    EXPECT_EQ(listed.id, QStringLiteral("thread:s"));
    EXPECT_FALSE(listed.date) << "older than the window, listed because its project shows it";
    EXPECT_EQ(std::get<PanelTimelineEntry::Thread>(listed.target).projectID, QStringLiteral("second"));
}

TEST_F(PanelTimelineMergeTest, TheListIsDatedThenUndatedThenOlderShownThreadsEachInItsOrder)
{
    addChromeWindow(1, {mergeChromeTab(QStringLiteral("1:1"), QStringLiteral("https://a/")),
                        mergeChromeTab(QStringLiteral("1:2"), QString()),
                        mergeChromeTab(QStringLiteral("1:3"), QStringLiteral("https://c/"))});
    activity.insert(mergeChrome + QStringLiteral("|https://a/"), local(1, 9));
    activity.insert(mergeChrome + QStringLiteral("|https://c/"), local(0, 9)); // equal to thread t1
    projects.insert(mergeDived, {mergeProject(QStringLiteral("p"), {mergeThread(QStringLiteral("t1"), local(0, 9)),
                                                                    mergeThread(QStringLiteral("old1"), local(30, 9)),
                                                                    mergeThread(QStringLiteral("old2"), local(10, 9))})});
    const auto result = merge({timelineTestApp(mergeChrome, 10, {1}), timelineTestApp(mergeDived, 40)});
    // Equal dates keep the order of collection: the browser before the assistant.
    EXPECT_EQ(idsOf(result.entries), (QStringList{"chrome:1:3", "thread:t1", "chrome:1:1", "chrome:1:2",
                                                  "thread:old2", "thread:old1"}));
    EXPECT_EQ(result.entries.at(1).title, QStringLiteral("Thread t1"));
    EXPECT_TRUE(result.closed.isEmpty());
}

TEST_F(PanelTimelineMergeTest, ClosedThreadsMoveToTheClosedPageUntilNewActivityOrReopening)
{
    const DivedSidebarThreadInfo recent = mergeThread(QStringLiteral("r"), local(1, 9));
    const DivedSidebarThreadInfo old = mergeThread(QStringLiteral("o"), local(9, 9));
    projects.insert(mergeDived, {mergeProject(QStringLiteral("p"), {recent, old})});
    closedItems->markClosed(QStringLiteral("thread:r"), recent.updatedAt);
    scheduler.advance(60s);
    closedItems->markClosed(QStringLiteral("thread:o"), old.updatedAt);
    const RunningAppInfo dived = timelineTestApp(mergeDived, 40);

    auto result = merge({dived});
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(idsOf(result.closed), (QStringList{"thread:o", "thread:r"})) << "newest closing first";
    const PanelTimelineEntry* oldEntry = result.closed.first().timelineEntry();
    ASSERT_NE(oldEntry, nullptr);
    EXPECT_FALSE(oldEntry->date) << "closed while outside the window but shown by its project";
    EXPECT_EQ(result.closed.last().timelineEntry()->date, recent.updatedAt);
    EXPECT_EQ(idsOf(merge({dived}, false).closed), idsOf(result.closed)) << "the closed page alone is the same";

    // A new message opens "r" again; reopening "o" today dates it today.
    projects[mergeDived][0].threads[0].updatedAt = local(0, 10);
    scheduler.advance(60s);
    closedItems->restore(QStringLiteral("thread:o"));
    result = merge({dived});
    EXPECT_EQ(idsOf(result.entries), (QStringList{"thread:o", "thread:r"}));
    EXPECT_EQ(result.entries.first().date, now());
    EXPECT_TRUE(result.closed.isEmpty());
}

TEST_F(PanelTimelineMergeTest, ARunningThreadKeepsTheTimeItWasFirstSeenRunning)
{
    projects.insert(mergeDived, {mergeProject(QStringLiteral("p"), {mergeThread(QStringLiteral("run"), local(0, 9), true),
                                                                    mergeThread(QStringLiteral("idle"), local(0, 13))})});
    const RunningAppInfo dived = timelineTestApp(mergeDived, 40);
    const QDateTime firstSeen = now();
    EXPECT_EQ(merge({dived}).entries.first().date, firstSeen);

    // It keeps working: its update time moves on, its place does not.
    scheduler.advance(30min);
    projects[mergeDived][0].threads[0].updatedAt = now();
    auto result = merge({dived}, false);
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(anchors.anchors.value(QStringLiteral("run")), firstSeen) << "the closed page's merge keeps it too";
    result = merge({dived});
    EXPECT_EQ(idsOf(result.entries), (QStringList{"thread:run", "thread:idle"}));
    EXPECT_EQ(result.entries.first().date, firstSeen);

    // Stopped: its own update time again, and the anchor is gone.
    projects[mergeDived][0].threads[0].isRunning = false;
    result = merge({dived}, false);
    EXPECT_FALSE(anchors.anchors.contains(QStringLiteral("run")));
    result = merge({dived});
    EXPECT_EQ(result.entries.first().date, projects[mergeDived][0].threads[0].updatedAt);
}

PanelTimelineNote mergeNote(int n, qint32 pid, std::optional<QDateTime> editedAt, const QString& user = QStringLiteral("u"))
{
    return PanelTimelineNote{QUuid(QStringLiteral("{0f8e6c1a-0000-4a2b-9c3d-%1}").arg(n, 12, 10, QLatin1Char('0'))), pid,
                             user, QStringLiteral("Note %1").arg(n), std::move(editedAt)};
}

TEST_F(PanelTimelineMergeTest, NotesOfTheApplicationsOwnProcessAreListedByTheirEditTime)
{
    notionNotes = {mergeNote(1, 50, local(0, 9)), mergeNote(2, 51, local(0, 10)), mergeNote(3, 50, std::nullopt),
                   mergeNote(4, 50, local(8, 9))};
    obsidianNotes = {mergeNote(5, 60, local(1, 9), QStringLiteral("obsidian"))};
    const auto result = merge({timelineTestApp(mergeNotion, 50), timelineTestApp(mergeObsidian, 60)});
    EXPECT_EQ(idsOf(result.entries), (QStringList{"notion:0F8E6C1A-0000-4A2B-9C3D-000000000001",
                                                  "notion:0F8E6C1A-0000-4A2B-9C3D-000000000005"}));
    EXPECT_TRUE(std::get<PanelTimelineEntry::Note>(result.entries.last().target).note.isObsidian());
}

TEST_F(PanelTimelineMergeTest, AClosedNoteIsDatedByItsEditOrItsReopening)
{
    const PanelTimelineNote stale = mergeNote(1, 50, local(10, 9));
    const PanelTimelineNote edited = mergeNote(2, 50, local(3, 9));
    notionNotes = {stale, edited};
    const QString staleID = PanelTimelineIDs::note(stale.id);
    const QString editedID = PanelTimelineIDs::note(edited.id);
    closedItems->markClosed(staleID, *stale.editedAt);
    closedItems->markClosed(editedID, *edited.editedAt);
    const RunningAppInfo notion = timelineTestApp(mergeNotion, 50);

    auto result = merge({notion}, false);
    EXPECT_EQ(idsOf(result.closed), QStringList{editedID}) << "closed today, last edited ten days ago: too old";

    scheduler.advance(60s);
    closedItems->restore(editedID);
    result = merge({notion});
    EXPECT_EQ(idsOf(result.entries), QStringList{editedID});
    EXPECT_EQ(result.entries.first().date, now()) << "reopened today";
    EXPECT_TRUE(result.closed.isEmpty());
}

TEST_F(PanelTimelineMergeTest, TheBrowserKindDecidesTheBranch)
{
    // A conversation application with a browser snapshot of an assistant kind is read as one.
    projects.insert(mergeDived, {mergeProject(QStringLiteral("p"), {mergeThread(QStringLiteral("t"), local(0, 9))})});
    addChromeWindow(7, {mergeChromeTab(QStringLiteral("7:1"), QStringLiteral("https://x/"))});
    RunningAppInfo divedWithWindow = timelineTestApp(mergeDived, 40, {7});
    EXPECT_EQ(idsOf(merge({divedWithWindow}).entries), QStringList{"thread:t"});

    // A browser is read as a browser even when conversations are known for it.
    projects.insert(mergeChrome, {mergeProject(QStringLiteral("q"), {mergeThread(QStringLiteral("u"), local(0, 9))})});
    EXPECT_EQ(idsOf(merge({timelineTestApp(mergeChrome, 10, {7})}).entries), QStringList{"chrome:7:1"});
}

struct TimeFilterCase {
    const char* name;
    const char* mode;
    std::optional<const char*> chosen;
    const char* expected; // "" for none
};

class PanelTimelineTimeFilter : public ::testing::TestWithParam<TimeFilterCase> {};

TEST_P(PanelTimelineTimeFilter, ActiveOnlyInTheTimeModeForAGroupWithContent)
{
    const TimeFilterCase& c = GetParam();
    const QList<PanelListGroup> groups{{QStringLiteral("a:full"), QStringLiteral("full"), std::nullopt, false, true, {}},
                                       {QStringLiteral("a:empty"), QStringLiteral("empty"), std::nullopt, false, false, {}}};
    PanelTimelineListState state;
    state.mode = QString::fromLatin1(c.mode);
    if (c.chosen)
        state.timeFilterGroupID = QString::fromLatin1(*c.chosen);
    const auto active = PanelTimelineMerge::activeTimeFilterGroupID(groups, state);
    EXPECT_EQ(active.value_or(QString()), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelTimelineTimeFilter,
                         ::testing::Values(TimeFilterCase{"groupWithContent", "time", "a:full", "a:full"},
                                         TimeFilterCase{"groupWithoutContent", "time", "a:empty", ""},
                                         TimeFilterCase{"vanishedGroup", "time", "a:gone", ""},
                                         TimeFilterCase{"appMode", "app", "a:full", ""},
                                         TimeFilterCase{"noneChosen", "time", std::nullopt, ""}),
                         [](const ::testing::TestParamInfo<TimeFilterCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTimelineMergeTest, ClosedFilterKeysIgnoreLetterCaseAndFallBackToTheApplicationID)
{
    RunningAppInfo mixedCase = timelineTestApp(QStringLiteral("com.OpenAI.Dived"), 40);
    RunningAppInfo noBundle = timelineTestApp(QString(), 41);
    noBundle.bundleIdentifier.reset();
    noBundle.id = QStringLiteral("path:/Applications/Tool.app");
    const auto item = [](const RunningAppInfo& app) {
        return PanelClosedItem::timeline(QStringLiteral("thread:x"), QDateTime(),
                                         PanelTimelineEntry{QStringLiteral("thread:x"), std::nullopt, QString(), app,
                                                            PanelTimelineEntry::Thread{}});
    };
    EXPECT_EQ(PanelTimelineMerge::closedFilterKey(item(mixedCase)), QStringLiteral("b:com.openai.dived"));
    EXPECT_EQ(PanelTimelineMerge::closedFilterKey(item(noBundle)), QStringLiteral("a:path:/Applications/Tool.app"));
    const PanelClosedItem tab = PanelClosedItem::tab(
        BrowserClosedTabStore::Entry{QStringLiteral("u"), QString(), QStringLiteral("com.Google.Chrome"), QDateTime()});
    EXPECT_EQ(tab.id, QStringLiteral("tab:u"));
    EXPECT_EQ(PanelTimelineMerge::closedFilterKey(tab), QStringLiteral("b:com.google.chrome"));
}

TEST_F(PanelTimelineMergeTest, ClosedFilterChoicesListListedApplicationsFirstAndActOnlyOnTheClosedPage)
{
    closedTabs = {{QStringLiteral("https://s/"), QString(), mergeSafari, local(0, 9)},
                  {QStringLiteral("https://c/"), QString(), mergeChrome, local(0, 8)}};
    projects.insert(mergeDived, {mergeProject(QStringLiteral("p"), {mergeThread(QStringLiteral("t"), local(0, 7))})});
    closedItems->markClosed(QStringLiteral("thread:t"), local(0, 7));
    const RunningAppInfo dived = timelineTestApp(mergeDived, 40);
    const RunningAppInfo chrome = timelineTestApp(mergeChrome, 10);
    const QList<RunningAppInfo> apps{chrome, dived};
    const auto closed = merge(apps, false).closed;
    ASSERT_EQ(closed.size(), 3);

    const auto options = PanelTimelineMerge::closedFilterOptions(
        closed, apps, [](const QString& bundle) { return QStringLiteral("Named ") + bundle; });
    QStringList ids;
    for (const auto& option : options)
        ids.append(option.id + QLatin1Char('=') + option.name);
    EXPECT_EQ(ids, (QStringList{"b:com.google.chrome=" + mergeChrome, "b:com.openai.dived=" + mergeDived,
                                "b:com.apple.safari=Named " + mergeSafari}));

    PanelTimelineListState state{PanelListNavigator::timeMode, std::nullopt, true, QStringLiteral("b:com.apple.safari")};
    EXPECT_EQ(PanelTimelineMerge::activeClosedFilterID(options, state), QStringLiteral("b:com.apple.safari"));
    state.closedFilterID = QStringLiteral("b:org.gone");
    EXPECT_FALSE(PanelTimelineMerge::activeClosedFilterID(options, state)) << "no closed items of that source left";
    state.closedFilterID = QStringLiteral("b:com.apple.safari");
    state.isShowingClosed = false;
    EXPECT_FALSE(PanelTimelineMerge::activeClosedFilterID(options, state)) << "the time page shows";
    state.isShowingClosed = true;
    state.mode = PanelListNavigator::appMode;
    EXPECT_FALSE(PanelTimelineMerge::activeClosedFilterID(options, state));
    EXPECT_TRUE(PanelTimelineMerge::closedFilterOptions({}, apps).isEmpty());
}

TEST(PanelTimelineIDs, ThreadAndNoteIdentifiersAreTheStoreKeys)
{
    EXPECT_EQ(PanelTimelineIDs::thread(QStringLiteral("abc")), QStringLiteral("thread:abc"));
    EXPECT_EQ(PanelTimelineIDs::note(QUuid(QStringLiteral("{0f8e6c1a-1111-4a2b-9c3d-abcdef012345}"))),
              QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345"));
    EXPECT_EQ(PanelTimelineIDs::closedTab(QStringLiteral("https://a/")), QStringLiteral("tab:https://a/"));
}

} // namespace
} // namespace quaymark
