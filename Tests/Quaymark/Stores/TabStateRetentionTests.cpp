#include "Stores/Browsers/Chromium/ChromeTabCachedStatePolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabIconRetentionPolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// A generic tab: id, index, address and icon as a short text (empty optional: none).
struct RetentionTab {
    const char* id;
    int index = 0;
    std::optional<QString> url;
    std::optional<QByteArray> icon;
    bool fallback = false;
};

GenericTabInfo retentionTab(const RetentionTab& row)
{
    GenericTabInfo tab;
    tab.id = QString::fromUtf8(row.id);
    tab.index = row.index;
    tab.url = row.url;
    tab.iconData = row.icon;
    tab.iconIsFallback = row.fallback;
    tab.title = QStringLiteral("Title ") + tab.id;
    tab.ownerPID = 845;
    tab.windowID = 7;
    tab.bundleIdentifier = QStringLiteral("com.apple.Safari");
    return tab;
}

GenericWindowTabsInfo retentionWindow(QList<RetentionTab> tabs, std::optional<RetentionTab> single = std::nullopt)
{
    GenericWindowTabsInfo window;
    window.id = 7;
    window.ownerPID = 845;
    for (const RetentionTab& tab : tabs)
        window.tabs.append(retentionTab(tab));
    if (single)
        window.singleTab = retentionTab(*single);
    return window;
}

const std::optional<QString> retentionNoURL;
const std::optional<QByteArray> retentionNoIcon;

std::optional<QString> retentionURL(const char* text) { return QString::fromUtf8(text); }
std::optional<QByteArray> retentionIcon(const char* text) { return QByteArray(text); }

} // namespace

TEST(GenericTabURLRetention, WithoutAPreviousRecordTheScanComesBackUnchanged)
{
    GenericWindowTabsInfo scanned = retentionWindow({{"a", 0, retentionNoURL}, {"b", 1, retentionURL("  https://b.example  ")}});
    scanned.isPrivate = true;
    EXPECT_EQ(GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, std::nullopt), scanned);
    EXPECT_EQ(GenericTabIconRetentionPolicy::retainingKnownIcons(scanned, std::nullopt), scanned);
}

TEST(GenericTabURLRetention, AddressesAreCarriedOverByIdOnly)
{
    struct Case {
        const char* name;
        std::optional<QString> scannedURL;
        QList<RetentionTab> previousTabs;
        std::optional<RetentionTab> previousSingle;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"a missing address takes the trimmed previous one", retentionNoURL, {{"a", 0, retentionURL(" \n https://a.example/x \t")}}, {},
         retentionURL("https://a.example/x")},
        {"an address of spaces counts as missing", retentionURL("   "), {{"a", 0, retentionURL("https://a.example")}}, {}, retentionURL("https://a.example")},
        {"a usable scanned address stays exactly as scanned", retentionURL("  https://new.example "), {{"a", 0, retentionURL("https://a.example")}}, {},
         retentionURL("  https://new.example ")},
        {"a previous address of white space gives nothing", retentionNoURL, {{"a", 0, retentionURL(" \n ")}}, {}, retentionNoURL},
        {"the single tab beats a list tab of the same id", retentionNoURL, {{"a", 0, retentionURL("https://list.example")}}, RetentionTab{"a", 0, retentionURL("https://single.example")},
         retentionURL("https://single.example")},
        {"a later list tab of the same id wins", retentionNoURL, {{"a", 0, retentionURL("https://first.example")}, {"a", 1, retentionURL("https://second.example")}}, {},
         retentionURL("https://second.example")},
        {"a new id gets nothing by position", retentionNoURL, {{"other", 0, retentionURL("https://same-index.example")}}, {}, retentionNoURL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericWindowTabsInfo scanned = retentionWindow({{"a", 0, c.scannedURL}});
        const GenericWindowTabsInfo result =
            GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, retentionWindow(c.previousTabs, c.previousSingle));
        ASSERT_EQ(result.tabs.size(), 1);
        EXPECT_EQ(result.tabs[0].url, c.expected);
        // Only the address may change.
        GenericTabInfo expected = scanned.tabs[0];
        expected.url = c.expected;
        EXPECT_EQ(result.tabs[0], expected);
    }
}

TEST(GenericTabURLRetention, AnAddressAnotherTabNowReadsIsNotKept)
{
    // "a" was given the page of the tab then in front; "b", now in front, reads it as its own.
    const GenericWindowTabsInfo previous = retentionWindow({{"a", 0, retentionURL("https://b.example/")}, {"c", 1, retentionURL("https://c.example/")}});
    const GenericWindowTabsInfo scanned =
        retentionWindow({{"a", 0, retentionNoURL}, {"c", 1, retentionNoURL}, {"b", 2, retentionURL(" https://b.example/ ")}});
    const GenericWindowTabsInfo result = GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, previous);
    ASSERT_EQ(result.tabs.size(), 3);
    EXPECT_EQ(result.tabs[0].url, retentionNoURL);
    EXPECT_EQ(result.tabs[1].url, retentionURL("https://c.example/"));
    EXPECT_EQ(result.tabs[2].url, retentionURL(" https://b.example/ "));
}

TEST(GenericTabURLRetention, TheSingleTabAndTheWindowFieldsFollowTheScan)
{
    GenericWindowTabsInfo scanned = retentionWindow({}, RetentionTab{"s", 0, retentionNoURL});
    scanned.isPrivate = true;
    scanned.ownerPID = 900;
    GenericWindowTabsInfo previous = retentionWindow({{"s", 0, retentionURL("https://s.example")}});
    previous.id = 99; // the caller pairs the records; the result keeps the scanned window's fields
    previous.ownerPID = 1;
    const GenericWindowTabsInfo result = GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, previous);
    EXPECT_EQ(result.id, 7u);
    EXPECT_EQ(result.ownerPID, 900);
    EXPECT_TRUE(result.isPrivate);
    EXPECT_TRUE(result.tabs.isEmpty());
    ASSERT_TRUE(result.singleTab);
    EXPECT_EQ(result.singleTab->url, retentionURL("https://s.example"));
}

TEST(GenericTabIconRetention, IconsAreKeptFromTheMatchingPreviousTab)
{
    struct Case {
        const char* name;
        RetentionTab scanned;
        QList<RetentionTab> previousTabs;
        std::optional<RetentionTab> previousSingle;
        std::optional<QByteArray> expectedIcon;
        bool expectedFallback;
    };
    const QList<Case> cases{
        {"a real icon stays even when the previous one differs", {"a", 0, retentionURL("https://a.example"), retentionIcon("new")},
         {{"a", 0, retentionURL("https://a.example"), retentionIcon("old")}}, {}, retentionIcon("new"), false},
        {"same id, same address after trimming: previous icon and flag", {"a", 0, retentionURL("https://a.example")},
         {{"a", 0, retentionURL("  https://a.example\n"), retentionIcon("old"), true}}, {}, retentionIcon("old"), true},
        {"same id, another address: nothing", {"a", 0, retentionURL("https://b.example")}, {{"a", 0, retentionURL("https://a.example"), retentionIcon("old")}}, {},
         retentionNoIcon, false},
        {"same id, previous without an address: nothing", {"a", 0, retentionURL("https://a.example")}, {{"a", 0, retentionNoURL, retentionIcon("old")}}, {}, retentionNoIcon,
         false},
        {"same id, scanned without an address: previous icon", {"a", 0, retentionNoURL}, {{"a", 0, retentionURL("https://a.example"), retentionIcon("old")}}, {},
         retentionIcon("old"), false},
        {"no id match, no address: the tab at the same index", {"new", 2, retentionNoURL},
         {{"x", 1, retentionURL("https://x.example"), retentionIcon("one")}, {"y", 2, retentionURL("https://y.example"), retentionIcon("two")}}, {}, retentionIcon("two"), false},
        {"no id match, an address matching nothing: nothing even at the same index", {"new", 2, retentionURL("https://z.example")},
         {{"y", 2, retentionURL("https://y.example"), retentionIcon("two")}}, {}, retentionNoIcon, false},
        {"no id match, same address: that tab's icon", {"new", 5, retentionURL("https://y.example")}, {{"y", 2, retentionURL("https://y.example"), retentionIcon("two")}},
         {}, retentionIcon("two"), false},
        {"two previous tabs of one address: the first one (list before single tab)", {"new", 5, retentionURL("https://y.example")},
         {{"y1", 0, retentionURL("https://y.example"), retentionIcon("list")}}, RetentionTab{"y2", 1, retentionURL("https://y.example"), retentionIcon("single")}, retentionIcon("list"),
         false},
        {"addresses differ in the host's case: no match", {"new", 5, retentionURL("https://Y.example")}, {{"y", 5, retentionURL("https://y.example"), retentionIcon("two")}},
         {}, retentionNoIcon, false},
        {"a fallback icon gives way to the previous real icon", {"a", 0, retentionURL("https://a.example"), retentionIcon("app"), true},
         {{"a", 0, retentionURL("https://a.example"), retentionIcon("page")}}, {}, retentionIcon("page"), false},
        {"a fallback icon is replaced by the previous fallback", {"a", 0, retentionURL("https://a.example"), retentionIcon("app-new"), true},
         {{"a", 0, retentionURL("https://a.example"), retentionIcon("app-old"), true}}, {}, retentionIcon("app-old"), true},
        {"a counterpart without an icon leaves the scanned fallback", {"a", 0, retentionURL("https://a.example"), retentionIcon("app"), true},
         {{"a", 0, retentionURL("https://a.example")}}, {}, retentionIcon("app"), true},
        {"the first of two previous tabs with one id is used", {"a", 0, retentionNoURL},
         {{"a", 0, retentionNoURL, retentionIcon("first")}, {"a", 1, retentionNoURL, retentionIcon("second")}}, {}, retentionIcon("first"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GenericWindowTabsInfo result =
            GenericTabIconRetentionPolicy::retainingKnownIcons(retentionWindow({c.scanned}), retentionWindow(c.previousTabs, c.previousSingle));
        ASSERT_EQ(result.tabs.size(), 1);
        EXPECT_EQ(result.tabs[0].iconData, c.expectedIcon);
        EXPECT_EQ(result.tabs[0].iconIsFallback, c.expectedFallback);
        EXPECT_EQ(result.tabs[0].url, c.scanned.url) << "the icon rule never changes an address";
    }
}

TEST(GenericTabIconRetention, TheSingleTabIsMatchedAndProcessedToo)
{
    const GenericWindowTabsInfo previous = retentionWindow({}, RetentionTab{"s", 0, retentionURL("https://s.example"), retentionIcon("page")});
    const GenericWindowTabsInfo result =
        GenericTabIconRetentionPolicy::retainingKnownIcons(retentionWindow({}, RetentionTab{"s", 0, retentionURL("https://s.example")}), previous);
    ASSERT_TRUE(result.singleTab);
    EXPECT_EQ(result.singleTab->iconData, retentionIcon("page"));
}

TEST(GenericTabIconRetention, AnAddressKeptByTheFirstRuleTakesPartInTheIconMatch)
{
    // A loading tab lost its address and got a new id; its previous self sits at its index with another id.
    const GenericWindowTabsInfo previous = retentionWindow({{"a", 0, retentionURL("https://a.example"), retentionIcon("page-a")}});
    // Same id: the address comes back, and with it the icon.
    GenericWindowTabsInfo step = GenericTabURLRetentionPolicy::retainingKnownURLs(retentionWindow({{"a", 0, retentionNoURL}}), previous);
    step = GenericTabIconRetentionPolicy::retainingKnownIcons(step, previous);
    EXPECT_EQ(step.tabs[0].url, retentionURL("https://a.example"));
    EXPECT_EQ(step.tabs[0].iconData, retentionIcon("page-a"));

    // Carried forward over scans that keep lacking both: the retained values become the next "previous".
    GenericWindowTabsInfo next = GenericTabURLRetentionPolicy::retainingKnownURLs(retentionWindow({{"a", 0, retentionNoURL}}), step);
    next = GenericTabIconRetentionPolicy::retainingKnownIcons(next, step);
    EXPECT_EQ(next, step);
}

namespace {

ChromeTabInfo cachedChromeTab(const char* id, const char* address, std::optional<QByteArray> favicon = std::nullopt,
                              std::optional<ChromeTabAudioState> audio = std::nullopt)
{
    ChromeTabInfo tab;
    tab.id = QString::fromUtf8(id);
    tab.chromeWindowID = QStringLiteral("1");
    tab.chromeTabID = tab.id;
    tab.url = QString::fromUtf8(address);
    tab.title = QStringLiteral("Title ") + tab.id;
    tab.faviconData = std::move(favicon);
    tab.audioState = audio;
    return tab;
}

ChromeWindowTabsInfo cachedChromeWindow(QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo window;
    window.id = QStringLiteral("1");
    window.chromeWindowID = QStringLiteral("1");
    window.tabs = std::move(tabs);
    return window;
}

} // namespace

TEST(ChromeTabCachedState, FaviconsComeFromTheExistingTabByIdThenByExactURL)
{
    struct Case {
        const char* name;
        ChromeTabInfo scanned;
        QList<ChromeTabInfo> existing;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases{
        {"its own favicon stays", cachedChromeTab("10", "https://a.example", retentionIcon("own")), {cachedChromeTab("10", "https://a.example", retentionIcon("old"))},
         retentionIcon("own")},
        {"same id", cachedChromeTab("10", "https://new.example"), {cachedChromeTab("10", "https://a.example", retentionIcon("by-id"))}, retentionIcon("by-id")},
        {"id beats url", cachedChromeTab("10", "https://a.example"),
         {cachedChromeTab("11", "https://a.example", retentionIcon("by-url")), cachedChromeTab("10", "https://b.example", retentionIcon("by-id"))}, retentionIcon("by-id")},
        {"same exact url", cachedChromeTab("12", "https://a.example"), {cachedChromeTab("10", "https://a.example", retentionIcon("by-url"))},
         retentionIcon("by-url")},
        {"url compared exactly", cachedChromeTab("12", "https://a.example/"), {cachedChromeTab("10", "https://a.example", retentionIcon("by-url"))},
         retentionNoIcon},
        {"a later existing tab of one url wins", cachedChromeTab("12", "https://a.example"),
         {cachedChromeTab("10", "https://a.example", retentionIcon("first")), cachedChromeTab("11", "https://a.example", retentionIcon("second"))},
         retentionIcon("second")},
        {"existing tabs without favicons give nothing", cachedChromeTab("10", "https://a.example"), {cachedChromeTab("10", "https://a.example")},
         retentionNoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChromeTabInfo> result =
            ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState({c.scanned}, cachedChromeWindow(c.existing), {});
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].faviconData, c.expected);
        ChromeTabInfo expected = c.scanned;
        expected.faviconData = c.expected;
        EXPECT_EQ(result[0], expected) << "every other field is the scanned one";
    }
}

TEST(ChromeTabCachedState, TheAudioMapAloneDecidesTheAudioState)
{
    const QList<ChromeTabInfo> scanned{cachedChromeTab("10", "https://a.example", {}, ChromeTabAudioState::audible),
                                       cachedChromeTab("11", "https://b.example"), cachedChromeTab("12", "https://c.example")};
    const QHash<QString, ChromeTabAudioState> audio{{QStringLiteral("11"), ChromeTabAudioState::audible}};
    for (const bool withExisting : {false, true}) {
        SCOPED_TRACE(withExisting ? "with an existing window" : "without one");
        const std::optional<ChromeWindowTabsInfo> existing =
            withExisting ? std::optional(cachedChromeWindow({cachedChromeTab("12", "https://c.example", retentionIcon("kept"))})) : std::nullopt;
        const QList<ChromeTabInfo> result = ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState(scanned, existing, audio);
        ASSERT_EQ(result.size(), 3);
        EXPECT_EQ(result[0].audioState, std::nullopt) << "the scan's own audible state does not count";
        EXPECT_EQ(result[1].audioState, ChromeTabAudioState::audible);
        EXPECT_EQ(result[2].audioState, std::nullopt);
        EXPECT_EQ(result[2].faviconData, withExisting ? retentionIcon("kept") : retentionNoIcon);
        QStringList ids;
        for (const ChromeTabInfo& tab : result)
            ids << tab.id;
        EXPECT_EQ(ids, (QStringList{"10", "11", "12"}));
    }
}

TEST(ChromeTabCachedState, AnEmptyScanGivesAnEmptyList)
{
    EXPECT_TRUE(ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState(
                    {}, cachedChromeWindow({cachedChromeTab("10", "https://a.example", retentionIcon("x"))}), {{QStringLiteral("10"), ChromeTabAudioState::audible}})
                    .isEmpty());
}
