#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

const QString browserX = QStringLiteral("com.example.x");
const QString browserY = QStringLiteral("com.example.y");

using OpenTab = BrowserClosedTabStore::OpenTab;

OpenTab tab(const QString& url, const QString& bundle = browserX, std::optional<QByteArray> icon = std::nullopt)
{
    return OpenTab{bundle, url, QStringLiteral("Title of ") + url, std::move(icon)};
}

QList<OpenTab> tabs(const QStringList& urls, const QString& bundle = browserX)
{
    QList<OpenTab> list;
    for (const QString& url : urls)
        list.append(tab(url, bundle));
    return list;
}

QStringList urlsOf(const QList<BrowserClosedTabStore::Entry>& entries)
{
    QStringList urls;
    for (const auto& entry : entries)
        urls.append(entry.url);
    return urls;
}

class ClosedTabStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        auto state = trustedState();
        state.applications = {app(300, browserX, QStringLiteral("Browser X"))};
        desktop = make(state);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString& bundle) { opened.append({url, bundle}); });
        BrowserTabRecentStore::Dependencies recentDeps;
        recentDeps.scheduler = &scheduler;
        recent = std::make_unique<BrowserTabRecentStore>(std::move(recentDeps));
        makeStore();
    }

    void makeStore()
    {
        store.reset();
        BrowserClosedTabStore::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.runtime = runtime.get();
        deps.workspace = desktop->platform().workspace;
        deps.recentStore = recent.get();
        deps.storeFavicons = [this](QList<BrowserClosedTabStore::FaviconCapture> list) { captures.append(list); };
        store = std::make_unique<BrowserClosedTabStore>(std::move(deps));
    }

    // A new store with nothing saved, for the next case of a table.
    void restart()
    {
        store.reset();
        runtime->removeValue(BrowserClosedTabStore::runtimeKey);
        makeStore();
    }

    // Two complete inventories of browser X.
    void observe(const QStringList& before, const QStringList& after)
    {
        store->noteOpenTabs(tabs(before), {browserX}, now());
        scheduler.advance(seconds(1));
        store->noteOpenTabs(tabs(after), {browserX}, now());
    }

    QDateTime now() const { return scheduler.clock().now(); }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<BrowserTabRecentStore> recent;
    std::unique_ptr<BrowserClosedTabStore> store;
    QList<BrowserClosedTabStore::FaviconCapture> captures;
    QList<std::pair<QUrl, QString>> opened;
};

struct InferenceCase {
    const char* name;
    QStringList before;
    QStringList after;
    QStringList closed;
};

TEST_F(ClosedTabStoreTest, ClosuresAreTheUnmatchedTabsUpToTheDropInCount)
{
    const InferenceCase cases[] = {
        {"one closed", {"a", "b"}, {"a"}, {"b"}},
        {"navigated, not closed", {"a", "b"}, {"a", "c"}, {}},
        {"first unmatched only", {"a", "b", "c"}, {"a", "d"}, {"b"}},
        {"one of two equal", {"a", "a"}, {"a"}, {"a"}},
        {"two equal closed", {"a", "a", "b"}, {"b"}, {"a", "a"}},
        {"browser gone", {"a", "b"}, {}, {"a", "b"}},
        {"more open", {"a"}, {"a", "b"}, {}},
        // "": a tab whose address the read did not find.
        {"read once without its address", {"a", "b"}, {"a", ""}, {}},
        {"closed without a known address", {"a", ""}, {"a"}, {}},
        {"one closed beside one without", {"a", "b", ""}, {"a"}, {"b"}},
    };
    for (const InferenceCase& c : cases) {
        restart();
        observe(c.before, c.after);
        const QStringList recorded = urlsOf(store->entries());
        EXPECT_EQ(recorded, c.closed) << c.name;
        for (qsizetype i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(store->entries()[i].bundleIdentifier, browserX);
            EXPECT_EQ(store->entries()[i].closedAt, now()) << c.name;
            EXPECT_EQ(store->entries()[i].title, QStringLiteral("Title of ") + recorded[i]);
        }
    }
}

// A read between that found no address for a tab: the reference keeps the one it knew for the tab
// at that place under that title, unless the read gives that address to another tab.
TEST_F(ClosedTabStoreTest, AReadThatLostATabsAddressForAMomentKeepsTheKnownOneForItsClose)
{
    const auto named = [](const char* url, const char* title) {
        return OpenTab{browserX, QString::fromLatin1(url), QString::fromLatin1(title), {}};
    };
    const struct {
        const char* name;
        QList<OpenTab> between;
        QList<OpenTab> after;
        QStringList closed;
    } cases[] = {
        {"alike titles, the middle one closed", {named("a", "Same"), named("", "Same"), named("c", "Same")},
         {named("a", "Same"), named("c", "Same")}, {"b"}},
        {"another title at that place", {named("a", "Same"), named("", "Other"), named("c", "Same")},
         {named("a", "Same"), named("c", "Same")}, {}},
        {"the address now another tab's", {named("a", "Same"), named("", "Same"), named("b", "Same")},
         {named("a", "Same"), named("b", "Same")}, {}},
        {"a tab more in the read", {named("a", "Same"), named("", "Same"), named("c", "Same"), named("d", "Same")},
         {named("a", "Same"), named("c", "Same")}, {"d"}},
    };
    for (const auto& c : cases) {
        restart();
        store->noteOpenTabs({named("a", "Same"), named("b", "Same"), named("c", "Same")}, {browserX}, now());
        store->noteOpenTabs(c.between, {browserX}, now());
        EXPECT_TRUE(store->entries().isEmpty()) << c.name << ": a read of as many tabs closed none";
        store->noteOpenTabs(c.after, {browserX}, now());
        EXPECT_EQ(urlsOf(store->entries()), c.closed) << c.name;
    }
}

// A tab one of the two reads found no address for is the same tab as one of its title the other
// read holds unmatched: it is neither closed nor takes the place of the tab that closed.
TEST_F(ClosedTabStoreTest, ATabOneReadFoundNoAddressForIsMatchedByItsTitle)
{
    const auto named = [](const char* url, const char* title) {
        return OpenTab{browserX, QString::fromLatin1(url), QString::fromLatin1(title), {}};
    };
    const struct {
        const char* name;
        QList<OpenTab> before;
        QList<OpenTab> after;
        QStringList closed;
    } cases[] = {
        {"background addresses found after the close of an alike tab",
         {named("h", "Same"), named("", "Log"), named("", "Tides"), named("again", "Same"), named("third", "Same")},
         {named("h", "Same"), named("l", "Log"), named("t", "Tides"), named("third", "Same")}, {"again"}},
        {"an open tab's address lost by the read after",
         {named("a", "A"), named("b", "B"), named("c", "C")}, {named("", "A"), named("c", "C")}, {"b"}},
        {"a tab without an address and of no title still read may be the one closed",
         {named("a", "A"), named("", "Gone"), named("c", "C")}, {named("a", "A"), named("d", "D")}, {}},
        {"no title to match: the first unmatched",
         {named("a", "A"), named("", "Gone"), named("c", "C"), named("e", "E")}, {named("a", "A"), named("d", "D")}, {"c"}},
    };
    for (const auto& c : cases) {
        restart();
        store->noteOpenTabs(c.before, {browserX}, now());
        store->noteOpenTabs(c.after, {browserX}, now());
        EXPECT_EQ(urlsOf(store->entries()), c.closed) << c.name;
    }
}

TEST_F(ClosedTabStoreTest, TheFirstInventoryAndANewBrowserAreBaselines)
{
    store->noteOpenTabs(tabs({"a", "b"}), {browserX}, now());
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_FALSE(store->hasPendingSave());

    QList<OpenTab> withY = tabs({"a", "b"}) + tabs({"y1", "y2"}, browserY);
    store->noteOpenTabs(withY, {browserX, browserY}, now());
    store->noteOpenTabs(tabs({"a", "b"}) + tabs({"y1"}, browserY), {browserX, browserY}, now());
    EXPECT_EQ(urlsOf(store->entries()), QStringList{"y2"});
}

TEST_F(ClosedTabStoreTest, OnlyInventoriesReadInFullAreCompared)
{
    // A partial read (a missed window, a failed read) neither records its missing tabs nor
    // replaces the inventory the next complete read is compared with.
    store->noteOpenTabs(tabs({"a", "b", "c"}), {browserX}, now());
    store->noteOpenTabs(tabs({"a"}), {}, now());
    store->noteOpenTabs({}, {}, now());
    EXPECT_TRUE(store->entries().isEmpty());
    store->noteOpenTabs(tabs({"a", "b", "c"}), {browserX}, now());
    EXPECT_TRUE(store->entries().isEmpty());

    store->noteOpenTabs(tabs({"a"}), {browserY}, now()); // complete for another browser only
    EXPECT_TRUE(store->entries().isEmpty());
    store->noteOpenTabs(tabs({"a", "c"}), {browserX}, now());
    EXPECT_EQ(urlsOf(store->entries()), QStringList{"b"});
}

// Entries are kept per browser: a close of an address replaces that browser's older entry of it
// and leaves another browser's entry of the same address.
TEST_F(ClosedTabStoreTest, ANewClosureOfAnAddressReplacesOnlyItsOwnBrowsersEntry)
{
    const auto listed = [&] {
        QStringList shown;
        for (const BrowserClosedTabStore::Entry& entry : store->entries())
            shown << entry.url + QLatin1Char('@') + entry.bundleIdentifier;
        return shown;
    };
    store->noteOpenTabs(tabs({"a", "b"}) + tabs({"a"}, browserY), {browserX, browserY}, now());
    store->noteOpenTabs(tabs({"b"}) + tabs({"a"}, browserY), {browserX, browserY}, now());
    store->noteOpenTabs(tabs({}) + tabs({"a"}, browserY), {browserX, browserY}, now());
    ASSERT_EQ(listed(), (QStringList{"b@" + browserX, "a@" + browserX}));
    store->noteOpenTabs({}, {browserX, browserY}, now());
    EXPECT_EQ(listed(), (QStringList{"a@" + browserY, "b@" + browserX, "a@" + browserX}));
    store->noteOpenTabs(tabs({"a"}), {browserX, browserY}, now());
    store->noteOpenTabs({}, {browserX, browserY}, now());
    EXPECT_EQ(listed(), (QStringList{"a@" + browserX, "a@" + browserY, "b@" + browserX}));
}

TEST_F(ClosedTabStoreTest, TheListKeepsTheNewestTwoHundred)
{
    QStringList open;
    for (int i = 0; i < BrowserClosedTabStore::capacity + 1; ++i)
        open.append(QStringLiteral("https://site%1.example").arg(i));
    store->noteOpenTabs(tabs(open), {browserX}, now());
    for (int i = 0; i <= BrowserClosedTabStore::capacity; ++i) {
        open.removeFirst();
        store->noteOpenTabs(tabs(open), {browserX}, now());
    }
    ASSERT_EQ(store->entries().size(), BrowserClosedTabStore::capacity);
    EXPECT_EQ(store->entries().first().url, QStringLiteral("https://site200.example"));
    EXPECT_EQ(store->entries().last().url, QStringLiteral("https://site1.example"));
}

TEST_F(ClosedTabStoreTest, SavesTwoSecondsLaterAndReadsTheSameListBack)
{
    observe({"https://a.example/", "https://b.example/?q=1"}, {"https://a.example/"});
    ASSERT_EQ(store->entries().size(), 1);
    const QDateTime noticed = now();
    scheduler.advance(seconds(1.9));
    store->waitForSaves();
    EXPECT_FALSE(runtime->data(BrowserClosedTabStore::runtimeKey));
    scheduler.advance(seconds(0.1));
    store->waitForSaves();

    const QJsonArray saved = QJsonDocument::fromJson(*runtime->data(BrowserClosedTabStore::runtimeKey)).array();
    ASSERT_EQ(saved.size(), 1);
    const QJsonObject entry = saved.first().toObject();
    EXPECT_EQ(entry.keys(), (QStringList{"bundleIdentifier", "closedAt", "title", "url"}));
    EXPECT_DOUBLE_EQ(entry.value("closedAt").toDouble(), double(noticed.toSecsSinceEpoch()) - 978307200.0);

    const auto entries = store->entries();
    makeStore();
    EXPECT_EQ(store->entries(), entries);
}

TEST_F(ClosedTabStoreTest, AStoredListIsReadAllOrNothing)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype entries;
    };
    const Case cases[] = {
        {"complete, any order, extra member",
         R"([{"closedAt": 1.5, "title": "T", "extra": 1, "bundleIdentifier": "b", "url": "u"}])", 1},
        {"one element without a title",
         R"([{"url": "u", "title": "T", "bundleIdentifier": "b", "closedAt": 1},
             {"url": "v", "bundleIdentifier": "b", "closedAt": 1}])", 0},
        {"a date as text", R"([{"url": "u", "title": "T", "bundleIdentifier": "b", "closedAt": "now"}])", 0},
        {"not JSON", "[{", 0},
        {"an object", R"({"url": "u"})", 0},
    };
    for (const Case& c : cases) {
        runtime->setData(c.bytes, BrowserClosedTabStore::runtimeKey);
        makeStore();
        EXPECT_EQ(store->entries().size(), c.entries) << c.name;
    }
    const auto decoded = BrowserClosedTabStore::decode(cases[0].bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first().closedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
}

TEST_F(ClosedTabStoreTest, FaviconsOfClosedTabsGoToThePreviewCacheWhenTheyCanBeKeyed)
{
    const QByteArray icon("PNG");
    store->noteOpenTabs({tab("https://A.example/p#x", browserX, icon), tab("https://b.example/", QStringLiteral("  "), icon),
                         tab("https://c.example/", browserX)},
                        {browserX, QStringLiteral("  ")}, now());
    store->noteOpenTabs({}, {browserX, QStringLiteral("  ")}, now());
    EXPECT_EQ(store->entries().size(), 3); // recorded whether or not the icon could be kept
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0].key, *BrowserTabFaviconKey::make(browserX, QStringLiteral("https://A.example/p#x"), false));
    EXPECT_EQ(captures[0].data, icon);
    EXPECT_EQ(captures[0].source, BrowserTabFaviconSource::browserDatabase);
    EXPECT_EQ(captures[0].title, QStringLiteral("Title of https://A.example/p#x"));
}

TEST_F(ClosedTabStoreTest, ReopenRemovesItsBrowsersEntryTellsTheRecentStoreAndOpensWithTheBrowser)
{
    struct Case {
        const char* name;
        QString bundle;
        QString url;
        std::optional<QString> openedWith; // none: nothing opens
    };
    const Case cases[] = {
        {"installed browser", browserX, QStringLiteral("https://a.example/"), browserX},
        {"browser not installed", QStringLiteral("com.example.gone"), QStringLiteral("https://a.example/"), QString()},
        {"not an address", browserX, QStringLiteral("http://exa mple.com/%zz"), std::nullopt},
    };
    for (const Case& c : cases) {
        restart();
        opened.clear();
        const QString otherURL = QStringLiteral("https://keep.example/");
        store->noteOpenTabs(tabs({c.url, otherURL}, c.bundle) + tabs({c.url}, browserY), {c.bundle, browserY}, now());
        store->noteOpenTabs({}, {c.bundle, browserY}, now());
        ASSERT_EQ(store->entries().size(), 3) << c.name;

        scheduler.advance(seconds(1));
        const auto entry = std::find_if(store->entries().cbegin(), store->entries().cend(), [&](const auto& e) {
            return e.url == c.url && e.bundleIdentifier == c.bundle;
        });
        ASSERT_NE(entry, store->entries().cend());
        store->reopen(BrowserClosedTabStore::Entry(*entry));
        // Its browser's entry of that address only; the other browser's stays.
        QStringList left;
        for (const BrowserClosedTabStore::Entry& e : store->entries())
            left << e.url + QLatin1Char('@') + e.bundleIdentifier;
        left.sort();
        QStringList kept{otherURL + QLatin1Char('@') + c.bundle, c.url + QLatin1Char('@') + browserY};
        kept.sort();
        EXPECT_EQ(left, kept) << c.name;
        EXPECT_TRUE(store->hasPendingSave());
        EXPECT_EQ(recent->updatedAt(*BrowserTabRecentStore::key(c.bundle, c.url, false)), now()) << c.name;
        if (c.openedWith) {
            ASSERT_EQ(opened.size(), 1) << c.name;
            EXPECT_EQ(opened[0].first, QUrl(c.url));
            EXPECT_EQ(opened[0].second, *c.openedWith) << c.name;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.name;
        }
    }
}

TEST_F(ClosedTabStoreTest, AReopenedTabShowsItsOldTitleWhileItsPageLoads)
{
    store->noteOpenTabs({OpenTab{browserX, QStringLiteral("https://www.Example.com/news/"), QStringLiteral("Daily News"), {}},
                         OpenTab{browserX, QStringLiteral("https://untitled.example/"), QString(), {}}},
                        {browserX}, now());
    store->noteOpenTabs({}, {browserX}, now());
    ASSERT_EQ(store->entries().size(), 2);
    const auto entries = store->entries();
    for (const auto& entry : entries)
        store->reopen(entry);

    struct Case {
        QString title;
        std::optional<QString> url;
        QString shown;
    };
    const Case cases[] = {
        {"", QStringLiteral("http://example.com/news"), "Daily News"},
        {"example.com/news", QStringLiteral("https://EXAMPLE.com/news//"), "Daily News"},
        {"https://www.example.com/ne", QStringLiteral("https://www.example.com/news/"), "Daily News"},
        {"Loading…", QStringLiteral("https://www.example.com/news/"), "Loading…"},
        {"", std::nullopt, ""},
        {"", QStringLiteral("https://other.example/"), ""},
        {"", QStringLiteral("https://untitled.example/"), ""}, // reopened without a title
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->displayTitle(c.title, c.url), c.shown) << qPrintable(c.title);

    scheduler.advance(seconds(59.9));
    EXPECT_EQ(store->displayTitle(QString(), QStringLiteral("example.com/news")), QStringLiteral("Daily News"));
    scheduler.advance(seconds(0.1));
    EXPECT_EQ(store->displayTitle(QString(), QStringLiteral("example.com/news")), QString());
}

TEST(BrowserClosedTabComparable, IgnoresCaseSchemeWwwAndTrailingSlashesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  HTTPS://www.Example.com/a/// ", "example.com/a"},
        {"http://example.com", "example.com"},
        {"https://http://x", "x"},
        {"www.example.com/?q=A#F", "example.com/?q=a#f"},
        {"https://example.com:8080/", "example.com:8080"},
        {"ftp://www.example.com/", "ftp://www.example.com"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(BrowserClosedTabStore::comparable(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST_F(ClosedTabStoreTest, FlushWritesAPendingSaveAtOnce)
{
    observe({"a", "b"}, {"a"});
    ASSERT_TRUE(store->hasPendingSave());
    store->flush();
    EXPECT_EQ(BrowserClosedTabStore::decode(*runtime->data(BrowserClosedTabStore::runtimeKey)), store->entries());
}

} // namespace
