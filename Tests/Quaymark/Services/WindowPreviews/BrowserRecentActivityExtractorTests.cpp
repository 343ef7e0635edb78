#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityExtraction.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <gtest/gtest.h>

#include <QUuid>

using namespace quaymark;

namespace browser_recent_activity_tests {

using Node = BrowserHistoryMenuNode;
using Kind = WindowPreviewRecentActivityKind;
using Family = BrowserRecentActivityFamily;

// Menu-bar index of the History menu in every fixture.
constexpr int historyMenuIndex = 5;

Node page(const QString& title)
{
    Node n;
    n.title = title;
    return n;
}

Node label(const QString& title)
{
    Node n = page(title);
    n.isEnabled = false;
    return n;
}

Node separator()
{
    Node n;
    n.isEnabled = false;
    n.isSeparator = true;
    return n;
}

Node keyed(const QString& title, const QString& character, int modifiers = 0)
{
    Node n = page(title);
    n.shortcut = BrowserHistoryMenuShortcut{character, modifiers, std::nullopt, std::nullopt};
    return n;
}

Node withIdentifier(Node n, const QString& identifier)
{
    n.identifier = identifier;
    return n;
}

Node submenu(const QString& title, QList<Node> children)
{
    Node n = page(title);
    n.children = std::move(children);
    return n;
}

void assignPaths(Node& node, const QList<int>& path)
{
    node.path = path;
    for (qsizetype i = 0; i < node.children.size(); ++i)
        assignPaths(node.children[i], path + QList<int>{int(i)});
}

// A History menu whose items carry the index paths accessibility would report.
BrowserHistoryMenuSnapshot historyMenu(QList<Node> items, const QString& title = QStringLiteral("History"))
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root = submenu(title, std::move(items));
    assignPaths(snapshot.root, {historyMenuIndex});
    return snapshot;
}

QStringList titles(const WindowPreviewRecentActivitySection& section)
{
    QStringList result;
    for (const auto& item : section.items)
        result << item.title;
    return result;
}

// Kind raw value to the titles of its section, in section order.
QList<std::pair<Kind, QStringList>> summary(const QList<WindowPreviewRecentActivitySection>& sections)
{
    QList<std::pair<Kind, QStringList>> result;
    for (const auto& section : sections)
        result << std::pair{section.kind, titles(section)};
    return result;
}

QList<Node> pages(const QString& prefix, int count)
{
    QList<Node> result;
    for (int i = 0; i < count; ++i)
        result << page(QStringLiteral("%1 %2").arg(prefix).arg(i));
    return result;
}

// ---- Recorded menus, one per browser family and language ------------------------------------------

struct RecordedMenu {
    const char* name;
    Family family;
    std::function<BrowserHistoryMenuSnapshot()> menu;
    QStringList recentlyClosed;
    QStringList recentVisits;
};

BrowserHistoryMenuSnapshot chromeEnglish()
{
    return historyMenu({
        keyed(QStringLiteral("Home"), QStringLiteral("H"), 1),
        keyed(QStringLiteral("Back"), QStringLiteral("[")),
        keyed(QStringLiteral("Forward"), QStringLiteral("]")),
        separator(),
        label(QStringLiteral("Recently Closed")),
        page(QStringLiteral("GitHub")),
        page(QStringLiteral("Hacker News")),
        page(QStringLiteral("Example Domain")),
        separator(),
        label(QStringLiteral("Recently Visited")),
        page(QStringLiteral("The Rust Book")),
        page(QStringLiteral("Qt Documentation")),
        separator(),
        keyed(QStringLiteral("Show Full History"), QStringLiteral("Y")),
    });
}

BrowserHistoryMenuSnapshot chromeChinese()
{
    return historyMenu(
        {
            keyed(QStringLiteral("主页"), QStringLiteral("H"), 1),
            page(QStringLiteral("返回")),
            page(QStringLiteral("前进")),
            separator(),
            label(QStringLiteral("最近关闭")),
            page(QStringLiteral("百度一下，你就知道")),
            page(QStringLiteral("知乎 - 有问题，就会有答案")),
            separator(),
            label(QStringLiteral("最近访问过的内容")),
            page(QStringLiteral("微博")),
            separator(),
            page(QStringLiteral("显示完整历史记录")),
        },
        QStringLiteral("历史记录"));
}

BrowserHistoryMenuSnapshot firefoxEnglish()
{
    return historyMenu({
        keyed(QStringLiteral("Back"), QStringLiteral("[")),
        keyed(QStringLiteral("Forward"), QStringLiteral("]")),
        keyed(QStringLiteral("Home"), QStringLiteral("H"), 1),
        keyed(QStringLiteral("Show All History"), QStringLiteral("H"), 1),
        keyed(QStringLiteral("Clear Recent History…"), QStringLiteral("\u0008"), 1),
        page(QStringLiteral("Restore Previous Session")),
        separator(),
        submenu(QStringLiteral("Recently Closed Tabs"),
                {page(QStringLiteral("MDN Web Docs")), page(QStringLiteral("Bugzilla")), separator(),
                 page(QStringLiteral("Reopen All Tabs"))}),
        submenu(QStringLiteral("Recently Closed Windows"), {page(QStringLiteral("Mozilla Support"))}),
        page(QStringLiteral("Synced Tabs")),
        separator(),
        page(QStringLiteral("Firefox Add-ons")),
        page(QStringLiteral("Planet Mozilla")),
    });
}

BrowserHistoryMenuSnapshot firefoxChinese()
{
    return historyMenu(
        {
            page(QStringLiteral("返回")),
            page(QStringLiteral("前进")),
            keyed(QStringLiteral("显示所有历史记录"), QStringLiteral("H"), 1),
            separator(),
            submenu(QStringLiteral("最近关闭的标签页"), {page(QStringLiteral("火狐社区")), page(QStringLiteral("新浪新闻"))}),
            submenu(QStringLiteral("最近关闭的窗口"), {page(QStringLiteral("网易"))}),
            page(QStringLiteral("来自其他设备的标签页")),
            separator(),
            page(QStringLiteral("豆瓣")),
        },
        QStringLiteral("历史"));
}

BrowserHistoryMenuSnapshot safariEnglish()
{
    return historyMenu({
        keyed(QStringLiteral("Show All History"), QStringLiteral("Y")),
        keyed(QStringLiteral("Back"), QStringLiteral("[")),
        keyed(QStringLiteral("Forward"), QStringLiteral("]")),
        keyed(QStringLiteral("Home"), QStringLiteral("H"), 1),
        separator(),
        keyed(QStringLiteral("Reopen Last Closed Tab"), QStringLiteral("T"), 1),
        submenu(QStringLiteral("Recently Closed"), {page(QStringLiteral("Apple Developer")), page(QStringLiteral("WebKit"))}),
        page(QStringLiteral("Loose Top-Level Page")),
        separator(),
        label(QStringLiteral("Recently visited pages are grouped by day")),
        submenu(QStringLiteral("Earlier Today"),
                {page(QStringLiteral("Swift Forums")), submenu(QStringLiteral("More"), {page(QStringLiteral("Too Deep"))})}),
        submenu(QStringLiteral("Monday, 3/9/2026"), {page(QStringLiteral("Apple Music"))}),
        submenu(QStringLiteral("Favourites"), {page(QStringLiteral("Not A Day"))}),
        separator(),
        page(QStringLiteral("Clear History")),
    });
}

BrowserHistoryMenuSnapshot safariChinese()
{
    return historyMenu(
        {
            keyed(QStringLiteral("显示所有历史记录"), QStringLiteral("Y")),
            page(QStringLiteral("返回")),
            page(QStringLiteral("前进")),
            separator(),
            submenu(QStringLiteral("最近关闭的窗口"), {page(QStringLiteral("淘宝网"))}),
            separator(),
            submenu(QStringLiteral("今天"), {page(QStringLiteral("哔哩哔哩"))}),
            submenu(QStringLiteral("3月8日 星期日"), {page(QStringLiteral("京东"))}),
            submenu(QStringLiteral("十二月"), {page(QStringLiteral("腾讯网"))}),
            separator(),
            page(QStringLiteral("清除历史记录")),
        },
        QStringLiteral("历史记录"));
}

BrowserHistoryMenuSnapshot genericEnglish()
{
    return historyMenu({
        keyed(QStringLiteral("Back"), QStringLiteral("[")),
        separator(),
        label(QStringLiteral("Recent Tabs")),
        page(QStringLiteral("Closed One")),
        separator(),
        label(QStringLiteral("Recent Visits")),
        page(QStringLiteral("Visited One")),
        page(QStringLiteral("Visited Two")),
        separator(),
        page(QStringLiteral("A Loose Page")),
    });
}

class RecordedMenuTest : public ::testing::TestWithParam<RecordedMenu> {};

TEST_P(RecordedMenuTest, GivesTheRecentlyClosedThenTheVisitedPages)
{
    const RecordedMenu& recorded = GetParam();
    QList<std::pair<Kind, QStringList>> expected;
    if (!recorded.recentlyClosed.isEmpty())
        expected << std::pair{Kind::recentlyClosed, recorded.recentlyClosed};
    if (!recorded.recentVisits.isEmpty())
        expected << std::pair{Kind::recentVisit, recorded.recentVisits};
    EXPECT_EQ(summary(BrowserRecentActivityExtractor::sections(recorded.menu(), recorded.family)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    BrowserRecentActivityExtractor, RecordedMenuTest,
    ::testing::Values(
        RecordedMenu{"ChromeEnglish", Family::chromium, chromeEnglish,
                     {QStringLiteral("GitHub"), QStringLiteral("Hacker News"), QStringLiteral("Example Domain")},
                     {QStringLiteral("The Rust Book"), QStringLiteral("Qt Documentation")}},
        RecordedMenu{"ChromeChinese", Family::chromium, chromeChinese,
                     {QStringLiteral("百度一下，你就知道"), QStringLiteral("知乎 - 有问题，就会有答案")},
                     {QStringLiteral("微博")}},
        // The closed tabs' submenus are containers; the loose top-level pages are the visits.
        RecordedMenu{"FirefoxEnglish", Family::firefox, firefoxEnglish,
                     {QStringLiteral("MDN Web Docs"), QStringLiteral("Bugzilla"), QStringLiteral("Reopen All Tabs"),
                      QStringLiteral("Mozilla Support")},
                     {QStringLiteral("Firefox Add-ons"), QStringLiteral("Planet Mozilla")}},
        RecordedMenu{"FirefoxChinese", Family::firefox, firefoxChinese,
                     {QStringLiteral("火狐社区"), QStringLiteral("新浪新闻"), QStringLiteral("网易")},
                     {QStringLiteral("豆瓣")}},
        // Visits come only from day submenus, one level deep; loose pages are ignored.
        RecordedMenu{"SafariEnglish", Family::safari, safariEnglish,
                     {QStringLiteral("Apple Developer"), QStringLiteral("WebKit")},
                     {QStringLiteral("Swift Forums"), QStringLiteral("Apple Music")}},
        RecordedMenu{"SafariChinese", Family::safari, safariChinese, {QStringLiteral("淘宝网")},
                     {QStringLiteral("哔哩哔哩"), QStringLiteral("京东"), QStringLiteral("腾讯网")}},
        // Another family reading a Chromium menu still finds the labelled runs.
        RecordedMenu{"ChromeEnglishReadAsGeneric", Family::generic, chromeEnglish,
                     {QStringLiteral("GitHub"), QStringLiteral("Hacker News"), QStringLiteral("Example Domain")},
                     {QStringLiteral("The Rust Book"), QStringLiteral("Qt Documentation")}},
        RecordedMenu{"GenericEnglish", Family::generic, genericEnglish, {QStringLiteral("Closed One")},
                     {QStringLiteral("Visited One"), QStringLiteral("Visited Two")}},
        // Labelled runs count for every family.
        RecordedMenu{"ChromeEnglishReadAsSafari", Family::safari, chromeEnglish,
                     {QStringLiteral("GitHub"), QStringLiteral("Hacker News"), QStringLiteral("Example Domain")},
                     {QStringLiteral("The Rust Book"), QStringLiteral("Qt Documentation")}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Entries ------------------------------------------------------------------------------------

TEST(BrowserRecentActivityExtractor, EntriesCarryTheirKindPathAndUntrimmedTitle)
{
    const auto snapshot = historyMenu({label(QStringLiteral("Recently Closed")), page(QStringLiteral("  Padded Title "))});
    const auto sections = BrowserRecentActivityExtractor::sections(snapshot, Family::chromium);
    ASSERT_EQ(sections.size(), 2);
    const WindowPreviewRecentActivityItem expectedClosed{QStringLiteral("browser:recentlyClosed:5.1"),
                                                         QStringLiteral("  Padded Title "), Kind::recentlyClosed,
                                                         {5, 1}, std::nullopt};
    EXPECT_EQ(sections[0], (WindowPreviewRecentActivitySection{Kind::recentlyClosed, {expectedClosed}}));
    // Without a visit label every top-level page is a visit, the labelled closed ones included.
    ASSERT_EQ(sections[1].items.size(), 1);
    EXPECT_EQ(sections[1].items[0].id, QStringLiteral("browser:recentVisit:5.1"));
    EXPECT_EQ(sections[1].items[0].kind, Kind::recentVisit);
}

TEST(BrowserRecentActivityExtractor, NestedPathsAreWrittenInDecimal)
{
    QList<Node> filler = pages(QStringLiteral("Filler"), 11);
    filler << submenu(QStringLiteral("Recently Closed Tabs"), pages(QStringLiteral("Page"), 12));
    const auto sections = BrowserRecentActivityExtractor::sections(historyMenu(filler), Family::firefox);
    ASSERT_FALSE(sections.isEmpty());
    ASSERT_EQ(sections[0].kind, Kind::recentlyClosed);
    EXPECT_EQ(sections[0].items.last().id, QStringLiteral("browser:recentlyClosed:5.11.11"));
    EXPECT_EQ(sections[0].items.last().menuPath, (QList<int>{5, 11, 11}));
}

TEST(BrowserRecentActivityExtractor, EmptyMenuGivesNoSections)
{
    for (Family family : {Family::chromium, Family::safari, Family::firefox, Family::generic})
        EXPECT_TRUE(BrowserRecentActivityExtractor::sections(historyMenu({}), family).isEmpty());
}

TEST(BrowserRecentActivityExtractor, SectionsHoldAtMostTwentyEntries)
{
    QList<Node> items{label(QStringLiteral("Recently Closed"))};
    items << pages(QStringLiteral("Closed"), 25);
    items << separator() << label(QStringLiteral("Recent Visits"));
    items << pages(QStringLiteral("Visited"), 21);
    const auto sections = BrowserRecentActivityExtractor::sections(historyMenu(items), Family::chromium);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].items.size(), 20);
    EXPECT_EQ(sections[0].items.first().title, QStringLiteral("Closed 0"));
    EXPECT_EQ(sections[0].items.last().title, QStringLiteral("Closed 19"));
    EXPECT_EQ(sections[1].items.size(), 20);
}

// ---- Which items are history entries ------------------------------------------------------------

struct LeafCase {
    const char* name;
    Node node;
    bool isEntry;
};

class HistoryLeafTest : public ::testing::TestWithParam<LeafCase> {};

// The item stands alone at the top level of a Chromium menu without labels, where every history
// leaf is a visit.
TEST_P(HistoryLeafTest, DecidesWhetherTheItemIsAnEntry)
{
    const auto sections = BrowserRecentActivityExtractor::sections(historyMenu({GetParam().node}), Family::chromium);
    EXPECT_EQ(!sections.isEmpty(), GetParam().isEntry);
}

Node disabledPage()
{
    Node n = page(QStringLiteral("A Page"));
    n.isEnabled = false;
    return n;
}

INSTANTIATE_TEST_SUITE_P(
    BrowserRecentActivityExtractor, HistoryLeafTest,
    ::testing::Values(
        LeafCase{"OrdinaryPage", page(QStringLiteral("Some Page Title")), true},
        LeafCase{"WithShortcut", keyed(QStringLiteral("Some Page Title"), QStringLiteral("k")), false},
        LeafCase{"Disabled", disabledPage(), false},
        LeafCase{"Separator", separator(), false},
        LeafCase{"BlankTitle", page(QStringLiteral("  \n\t ")), false},
        LeafCase{"CommandTitleAnyCaseAndSpacing", page(QStringLiteral("  Show ALL History \n")), false},
        LeafCase{"CommandTitleChinese", page(QStringLiteral("显示所有历史记录")), false},
        LeafCase{"CommandTitleTraditional", page(QStringLiteral("重新開啟上次關閉的標籤頁")), false},
        LeafCase{"CommandTitleWithAccentsFolded", page(QStringLiteral("Bäck")), false},
        LeafCase{"CommandIdentifier", withIdentifier(page(QStringLiteral("Wipe")), QStringLiteral("IDC_ClearHistory")), false},
        LeafCase{"CommandIdentifierReopen", withIdentifier(page(QStringLiteral("Page")), QStringLiteral("reopenWindow:")), false},
        LeafCase{"PersistentStateReopenIsAnEntry",
                 withIdentifier(page(QStringLiteral("Restored Article")), QStringLiteral("reopenTabFromPersistentState:")),
                 true},
        LeafCase{"PersistentStateWithCommandTitle",
                 withIdentifier(page(QStringLiteral("Back")), QStringLiteral("reopenTabFromPersistentState:")), false},
        LeafCase{"TitleLongerThanACommand", page(QStringLiteral("Back to School Sale")), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Grouping rules -----------------------------------------------------------------------------

TEST(BrowserRecentActivityExtractor, LabelledVisitsReplaceTheLooseTopLevelPages)
{
    const auto snapshot = historyMenu({
        page(QStringLiteral("Loose Page")),
        separator(),
        label(QStringLiteral(" RECENTLY CLOSED ")),
        page(QStringLiteral("Closed A")),
        page(QStringLiteral("Closed B")),
        page(QStringLiteral("Closed C")),
        separator(),
        label(QStringLiteral("Recently visited on this Mac")),
        page(QStringLiteral("Visited")),
    });
    EXPECT_EQ(summary(BrowserRecentActivityExtractor::sections(snapshot, Family::chromium)),
              (QList<std::pair<Kind, QStringList>>{
                  {Kind::recentlyClosed, {QStringLiteral("Closed A"), QStringLiteral("Closed B"), QStringLiteral("Closed C")}},
                  {Kind::recentVisit, {QStringLiteral("Visited")}}}));
}

TEST(BrowserRecentActivityExtractor, WithoutVisitLabelEveryTopLevelPageIsAVisitForChromiumAndFirefox)
{
    const auto snapshot = historyMenu({
        label(QStringLiteral("Recently Closed")),
        page(QStringLiteral("Closed A")),
        separator(),
        page(QStringLiteral("Loose")),
        submenu(QStringLiteral("Recently Closed Windows"), {page(QStringLiteral("Inside Closed Submenu"))}),
    });
    for (Family family : {Family::chromium, Family::firefox}) {
        EXPECT_EQ(summary(BrowserRecentActivityExtractor::sections(snapshot, family)),
                  (QList<std::pair<Kind, QStringList>>{
                      {Kind::recentlyClosed, {QStringLiteral("Closed A"), QStringLiteral("Inside Closed Submenu")}},
                      {Kind::recentVisit, {QStringLiteral("Closed A"), QStringLiteral("Loose")}}}))
            << rawValue(family).toStdString();
    }
    // The generic family takes visits only from a labelled run.
    EXPECT_EQ(summary(BrowserRecentActivityExtractor::sections(snapshot, Family::generic)),
              (QList<std::pair<Kind, QStringList>>{
                  {Kind::recentlyClosed, {QStringLiteral("Closed A"), QStringLiteral("Inside Closed Submenu")}}}));
}

TEST(BrowserRecentActivityExtractor, ClosedSubmenusOfTheFirstTwoLevelsGiveAllTheirLeaves)
{
    const auto snapshot = historyMenu({
        submenu(QStringLiteral("Recently Closed Tabs"),
                {page(QStringLiteral("Direct")),
                 submenu(QStringLiteral("Window 1"), {page(QStringLiteral("Nested")), keyed(QStringLiteral("Keyed"), QStringLiteral("k"))})}),
        submenu(QStringLiteral("Tools"),
                {submenu(QStringLiteral("Recently Closed Windows"), {page(QStringLiteral("Second Level"))}),
                 submenu(QStringLiteral("Deeper"),
                         {submenu(QStringLiteral("Recently Closed Tabs"), {page(QStringLiteral("Third Level"))})})}),
    });
    const auto sections = BrowserRecentActivityExtractor::sections(snapshot, Family::firefox);
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(titles(sections[0]), (QStringList{QStringLiteral("Direct"), QStringLiteral("Nested"),
                                                QStringLiteral("Second Level")}));
}

TEST(BrowserRecentActivityExtractor, ClosedSubmenuInsideClosedSubmenuGivesEachEntryOnce)
{
    const auto snapshot = historyMenu({
        label(QStringLiteral("Recently Closed")),
        page(QStringLiteral("Labelled")),
        submenu(QStringLiteral("Recently Closed Tabs"),
                {page(QStringLiteral("Outer")), submenu(QStringLiteral("Recently Closed Windows"), {page(QStringLiteral("Inner"))})}),
    });
    const auto sections = BrowserRecentActivityExtractor::sections(snapshot, Family::firefox);
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(titles(sections[0]),
              (QStringList{QStringLiteral("Labelled"), QStringLiteral("Outer"), QStringLiteral("Inner")}));
}

TEST(BrowserRecentActivityExtractor, IdentifierMarksAClosedSubmenuInAnyLanguage)
{
    auto closed = withIdentifier(submenu(QStringLiteral("Zuletzt geschlossen"), {page(QStringLiteral("Seite"))}),
                                 QStringLiteral("HistoryMenu.RecentlyClosedTabs"));
    const auto snapshot = historyMenu({closed, separator(), page(QStringLiteral("Lose Seite"))});
    EXPECT_EQ(summary(BrowserRecentActivityExtractor::sections(snapshot, Family::chromium)),
              (QList<std::pair<Kind, QStringList>>{{Kind::recentlyClosed, {QStringLiteral("Seite")}},
                                                   {Kind::recentVisit, {QStringLiteral("Lose Seite")}}}));
}

TEST(BrowserRecentActivityExtractor, LabelsAreFamilySpecific)
{
    // "Recent Tabs" labels closed tabs for Chromium only; Safari does not know it.
    const auto snapshot = historyMenu({label(QStringLiteral("Recent Tabs")), page(QStringLiteral("Tab"))});
    const auto chromium = BrowserRecentActivityExtractor::sections(snapshot, Family::chromium);
    ASSERT_FALSE(chromium.isEmpty());
    EXPECT_EQ(chromium[0].kind, Kind::recentlyClosed);
    EXPECT_TRUE(BrowserRecentActivityExtractor::sections(snapshot, Family::safari).isEmpty());
}

struct DayTitleCase {
    const char* name;
    QString title;
    bool isDay;
};

class SafariDayTitleTest : public ::testing::TestWithParam<DayTitleCase> {};

TEST_P(SafariDayTitleTest, SubmenuSuppliesVisitsOnlyWhenItReadsAsADay)
{
    const auto snapshot = historyMenu({submenu(GetParam().title, {page(QStringLiteral("Visited Page"))})});
    const auto sections = BrowserRecentActivityExtractor::sections(snapshot, Family::safari);
    EXPECT_EQ(!sections.isEmpty(), GetParam().isDay);
    if (!sections.isEmpty()) {
        EXPECT_EQ(sections[0].kind, Kind::recentVisit);
    }
}

INSTANTIATE_TEST_SUITE_P(BrowserRecentActivityExtractor, SafariDayTitleTest,
                         ::testing::Values(DayTitleCase{"Today", QStringLiteral(" TODAY "), true},
                                           DayTitleCase{"Yesterday", QStringLiteral("Yesterday"), true},
                                           DayTitleCase{"ChineseToday", QStringLiteral("今天"), true},
                                           DayTitleCase{"JapaneseYesterday", QStringLiteral("昨日"), true},
                                           DayTitleCase{"SlashDate", QStringLiteral("Sunday, 8/3/2026"), true},
                                           DayTitleCase{"HyphenDate", QStringLiteral("2026-03-08"), true},
                                           DayTitleCase{"ChineseMonth", QStringLiteral("3月8日"), true},
                                           DayTitleCase{"FullWidthDigits", QStringLiteral("３月８日"), true},
                                           DayTitleCase{"NoDigit", QStringLiteral("Older - Pages"), false},
                                           DayTitleCase{"DigitsWithoutMark", QStringLiteral("Top 10 Sites"), false},
                                           DayTitleCase{"PlainWord", QStringLiteral("Favourites"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserRecentActivityExtractor, SameMenuPathGivesOneEntry)
{
    auto snapshot = historyMenu({label(QStringLiteral("Recently Closed")), page(QStringLiteral("First")),
                                 page(QStringLiteral("Second"))});
    snapshot.root.children[2].path = snapshot.root.children[1].path;
    const auto sections = BrowserRecentActivityExtractor::sections(snapshot, Family::generic);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(titles(sections[0]), QStringList{QStringLiteral("First")});
}

RunningAppInfo application(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    RunningAppInfo app;
    app.pid = 700;
    app.name = QStringLiteral("Browser");
    app.bundleIdentifier = bundleIdentifier;
    app.bundleURL = bundleURL;
    app.id = makeAppID(bundleIdentifier, bundleURL, app.pid);
    return app;
}

// A bundle path no other test has given the process-wide cache.
QUrl freshBundle(std::optional<bool> isChromium)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/Applications/Test %1.app").arg(QUuid::createUuid().toString()));
    if (isChromium) {
        auto& cache = VerticalRunningAppPolicy::chromiumBrowserCache();
        const QString path = VerticalRunningAppPolicy::standardizedBundlePath(url);
        EXPECT_TRUE(cache.beginExamining(path));
        cache.finishExamining(path, *isChromium);
    }
    return url;
}

TEST(BrowserRecentActivityFamily, ResolvesFromCatalogueThenChromiumCache)
{
    struct Case {
        const char* name;
        std::optional<QString> bundleIdentifier;
        std::optional<bool> cachedChromium; // none: never examined
        std::optional<Family> expected;
    };
    const QList<Case> cases{
        {"Safari", QStringLiteral("com.apple.Safari"), std::nullopt, Family::safari},
        {"SafariCachedAsChromium", QStringLiteral("com.apple.Safari"), true, Family::safari},
        {"FirefoxAnyCase", QStringLiteral(" ORG.mozilla.Firefox "), false, Family::firefox},
        {"Chrome", QStringLiteral("com.google.Chrome"), std::nullopt, Family::chromium},
        {"Arc", QStringLiteral("company.thebrowser.Browser"), false, Family::chromium},
        {"UnknownChromium", QStringLiteral("org.example.chromiumfork"), true, Family::chromium},
        {"UnknownNotChromium", QStringLiteral("org.example.webkitthing"), false, std::nullopt},
        {"UnknownNeverExamined", QStringLiteral("org.example.unseen"), std::nullopt, std::nullopt},
        {"UnknownWithoutIdentifier", std::nullopt, true, Family::chromium},
        // The History mirror leaves the assistants out, Chromium-based or not.
        {"AssistantCachedAsChromium", QStringLiteral("com.anthropic.claudefordesktop"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        const RunningAppInfo app = application(c.bundleIdentifier, freshBundle(c.cachedChromium));
        EXPECT_EQ(resolveBrowserRecentActivityFamily(app), c.expected) << c.name;
    }
    EXPECT_EQ(resolveBrowserRecentActivityFamily(application(QStringLiteral("com.vivaldi.Vivaldi"), std::nullopt)),
              Family::chromium);
    EXPECT_EQ(resolveBrowserRecentActivityFamily(application(std::nullopt, std::nullopt)), std::nullopt);
}

} // namespace browser_recent_activity_tests
