#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Stores/TabHistory/BrowserTabRecentKeys.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

const QString browser = QStringLiteral("com.example.browser");
constexpr qint32 browserPid = 300;
constexpr quint32 browserWindow = 30;
const QRectF windowBounds(100, 100, 800, 600);

QString tabKey(const QString& url, bool isPrivate = false)
{
    return *BrowserTabRecentStore::key(browser, url, isPrivate);
}

class RecentStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        auto state = trustedState();
        state.applications = {app(browserPid, browser, QStringLiteral("Browser"))};
        state.windows = {window(browserWindow, browserPid, QStringLiteral("Page"), windowBounds)};
        desktop = make(state);
        desktop->activate(browserPid);
        makeStore();
    }

    void makeStore()
    {
        store.reset();
        BrowserTabRecentStore::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.runtime = runtime.get();
        const platform::Platform platform = desktop->platform();
        deps.eventMonitor = platform.eventMonitor;
        deps.workspace = platform.workspace;
        deps.windowServer = platform.windowServer;
        deps.accessibility = platform.accessibility;
        deps.isOnOwnWindow = [this](QPointF) { return pointerOnOwnWindow; };
        store = std::make_unique<BrowserTabRecentStore>(std::move(deps));
        start = now();
    }
    // A new store with nothing saved, for the next case of a table.
    void restart()
    {
        store.reset();
        runtime->removeValue(BrowserTabRecentStore::runtimeKey);
        makeStore();
    }

    // Past the grace period, with the browser baselined by a report of `baseline`.
    void baselined(const QHash<QString, QString>& baseline = {{QStringLiteral("t0"), tabKey("https://start.example")}})
    {
        scheduler.advance(seconds(21));
        store->noteOpenTabs(baseline, now());
    }

    QDateTime now() const { return scheduler.clock().now(); }
    QDateTime at(double secondsAfterStart) const { return start.addMSecs(qint64(secondsAfterStart * 1000)); }
    void advanceTo(double secondsAfterStart) { scheduler.advance(Duration(start.msecsTo(at(secondsAfterStart)) - start.msecsTo(now()))); }

    void click(QPointF where, platform::GlobalEventType type = platform::GlobalEventType::LeftMouseDown)
    {
        desktop->eventMonitor().setPointerLocation(where);
        desktop->eventMonitor().send(platform::GlobalEvent{type});
    }
    QPointF inPage() const { return windowBounds.topLeft() + QPointF(400, 300); }

    QJsonObject savedObject() const
    {
        const auto bytes = runtime->data(BrowserTabRecentStore::runtimeKey);
        return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<BrowserTabRecentStore> store;
    QDateTime start;
    bool pointerOnOwnWindow = false;
};

struct KeyCase {
    std::optional<QString> bundle;
    std::optional<QString> url;
    bool isPrivate;
    std::optional<QString> expected;
};

TEST(BrowserTabRecentKey, BuildsFromBundleMarkerAndAddress)
{
    const KeyCase cases[] = {
        {QStringLiteral("com.a"), QStringLiteral("https://x.example/"), false, QStringLiteral("com.a|https://x.example/")},
        {QStringLiteral("com.a"), QStringLiteral("https://x.example/"), true, QStringLiteral("com.a|private|https://x.example/")},
        {QString(), QStringLiteral("https://x.example/"), false, QStringLiteral("|https://x.example/")},
        {QStringLiteral("com.a"), QString(), false, std::nullopt},
        {QStringLiteral("com.a"), std::nullopt, false, std::nullopt},
        {std::nullopt, QStringLiteral("https://x.example/"), false, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(BrowserTabRecentStore::key(c.bundle, c.url, c.isPrivate), c.expected)
            << qPrintable(c.url.value_or(QStringLiteral("<none>")));
    }
    EXPECT_EQ(BrowserTabRecentStore::browserPart(QStringLiteral("com.a|private|u")), QStringLiteral("com.a"));
    EXPECT_EQ(BrowserTabRecentStore::browserPart(QStringLiteral("com.a")), QStringLiteral("com.a"));
}

TEST_F(RecentStoreTest, NothingIsMarkedDuringTheGracePeriodOrInABrowsersFirstReport)
{
    const QString a = tabKey("https://a.example");
    const QString b = tabKey("https://b.example");
    store->noteOpenTabs({{QStringLiteral("1"), a}}, now());
    advanceTo(10);
    store->noteOpenTabs({{QStringLiteral("1"), a}, {QStringLiteral("2"), b}}, now());
    EXPECT_FALSE(store->updatedAt(a));
    EXPECT_FALSE(store->updatedAt(b)); // opened within 20 s of the start

    // Another browser first reported at 30 s: its report only records it; its next new tab counts.
    const QString other = *BrowserTabRecentStore::key(QStringLiteral("com.other"), QStringLiteral("https://o.example"), false);
    const QString later = *BrowserTabRecentStore::key(QStringLiteral("com.other"), QStringLiteral("https://p.example"), false);
    advanceTo(30);
    store->noteOpenTabs({{QStringLiteral("1"), a}, {QStringLiteral("2"), b}, {QStringLiteral("o1"), other}}, now());
    EXPECT_FALSE(store->updatedAt(other));
    advanceTo(31);
    store->noteOpenTabs({{QStringLiteral("1"), a}, {QStringLiteral("2"), b}, {QStringLiteral("o1"), other},
                         {QStringLiteral("o2"), later}},
                        now());
    EXPECT_EQ(store->updatedAt(later), at(31));
}

TEST_F(RecentStoreTest, NavigationMarksTheNewAddressButADuplicateNewTabDoesNot)
{
    const QString a = tabKey("https://a.example");
    const QString b = tabKey("https://b.example");
    baselined({{QStringLiteral("1"), a}, {QStringLiteral("2"), b}});
    // Tab 1 navigates to the address tab 2 shows: marked although the key was open already.
    store->noteOpenTabs({{QStringLiteral("1"), b}, {QStringLiteral("2"), b}}, now());
    EXPECT_EQ(store->updatedAt(b), now());

    scheduler.advance(seconds(5));
    const QDateTime before = *store->updatedAt(b);
    // A new tab at an address another tab shows: not new to the report, not a navigation.
    store->noteOpenTabs({{QStringLiteral("1"), b}, {QStringLiteral("2"), b}, {QStringLiteral("3"), b}}, now());
    EXPECT_EQ(store->updatedAt(b), before);
}

// Tabs read through accessibility and known by their elements: a move or a close of another tab
// shifts places but navigates nothing, so nothing is marked; a tab that navigates still is.
TEST_F(RecentStoreTest, MovesAndClosesOfElementKnownTabsMarkNothing)
{
    const auto tab = [](int index, const char* element, const char* url) {
        GenericTabInfo info;
        info.id = GenericTabInfo::makeID(browserPid, browserWindow, index, QStringLiteral("same"));
        info.ownerPID = browserPid;
        info.windowID = browserWindow;
        info.index = index;
        info.title = QStringLiteral("same");
        info.url = QString::fromLatin1(url);
        info.bundleIdentifier = browser;
        info.element = QString::fromLatin1(element);
        return info;
    };
    const auto keys = [](QList<GenericTabInfo> tabs) {
        GenericWindowTabsInfo window;
        window.id = browserWindow;
        window.ownerPID = browserPid;
        window.tabs = std::move(tabs);
        return BrowserTabRecentKeys::byStableID({}, {{browserWindow, window}});
    };
    const auto report = [&](QList<GenericTabInfo> tabs) { store->noteOpenTabs(keys(std::move(tabs)), now()); };
    baselined(keys({tab(0, ":1.4/t/1", "https://a.example"), tab(1, ":1.4/t/2", "https://b.example"),
                    tab(2, ":1.4/t/3", "https://c.example")}));
    scheduler.advance(seconds(30));
    report({tab(0, ":1.4/t/3", "https://c.example"), tab(1, ":1.4/t/1", "https://a.example"),
            tab(2, ":1.4/t/2", "https://b.example")});
    scheduler.advance(seconds(30));
    report({tab(0, ":1.4/t/3", "https://c.example"), tab(1, ":1.4/t/2", "https://b.example")});
    for (const char* url : {"https://a.example", "https://b.example", "https://c.example"})
        EXPECT_EQ(store->updatedAt(tabKey(QString::fromLatin1(url))), std::nullopt) << url;

    report({tab(0, ":1.4/t/3", "https://c.example"), tab(1, ":1.4/t/2", "https://d.example")});
    EXPECT_EQ(store->updatedAt(tabKey("https://d.example")), now()) << "a navigation is still marked";
}

TEST_F(RecentStoreTest, AnAddressBackWithinTenMinutesIsNotNew)
{
    struct Case {
        double awaySeconds;
        bool marked;
    };
    for (const Case c : {Case{300, false}, Case{599, false}, Case{600, true}, Case{900, true}}) {
        restart();
        const QString a = tabKey("https://a.example");
        const QString keep = tabKey("https://keep.example");
        baselined({{QStringLiteral("k"), keep}, {QStringLiteral("1"), a}});
        store->noteOpenTabs({{QStringLiteral("k"), keep}}, now());
        scheduler.advance(seconds(c.awaySeconds));
        store->noteOpenTabs({{QStringLiteral("k"), keep}, {QStringLiteral("9"), a}}, now());
        EXPECT_EQ(store->updatedAt(a).has_value(), c.marked) << c.awaySeconds;
    }
}

// Focus scenarios: when the tab gains focus, a click in its page, and when (if) it loses focus.
struct DwellCase {
    const char* name;
    std::optional<double> clickAt; // seconds after focus
    std::optional<double> blurAt;
    double observeAt;
    std::optional<double> creditedAt;
};

TEST_F(RecentStoreTest, AFocusedTabIsCreditedAfterFiveSecondsWithAClickInItsPage)
{
    const DwellCase cases[] = {
        {"blurred after 3 s", 1, 3, 10, std::nullopt},
        {"click after 1 s", 1, std::nullopt, 6, 5},
        {"click after 10 s", 10, std::nullopt, 12, 10},
        {"no click", std::nullopt, std::nullopt, 20, std::nullopt},
    };
    for (const DwellCase& c : cases) {
        restart();
        baselined();
        const QString a = tabKey("https://a.example");
        const QString other = tabKey("https://other.example");
        const QDateTime focus = now();
        store->noteFocusedTabs({a}, focus);
        struct Step {
            double at;
            bool isClick;
        };
        QList<Step> steps;
        if (c.clickAt)
            steps.append({*c.clickAt, true});
        if (c.blurAt)
            steps.append({*c.blurAt, false});
        std::sort(steps.begin(), steps.end(), [](const Step& l, const Step& r) { return l.at < r.at; });
        for (const Step& step : steps) {
            scheduler.advance(Duration(focus.msecsTo(focus.addMSecs(qint64(step.at * 1000))) - focus.msecsTo(now())));
            if (step.isClick)
                click(inPage());
            else
                store->noteFocusedTabs({other}, now());
        }
        scheduler.advance(Duration(qint64(c.observeAt * 1000) - focus.msecsTo(now())));
        const std::optional<QDateTime> expected =
            c.creditedAt ? std::optional(focus.addMSecs(qint64(*c.creditedAt * 1000))) : std::nullopt;
        EXPECT_EQ(store->updatedAt(a), expected) << c.name;
    }
}

TEST_F(RecentStoreTest, OnlyClicksInTheFrontWindowsPageCount)
{
    struct Case {
        const char* name;
        QPointF where;
        bool onOwnWindow;
        bool credited;
    };
    const Case cases[] = {
        {"in the page", windowBounds.topLeft() + QPointF(200, 200), false, true},
        {"in the tab strip", windowBounds.topLeft() + QPointF(200, 60), false, false},
        {"just at the toolbar's edge", windowBounds.topLeft() + QPointF(200, 90), false, false},
        {"outside the window", QPointF(1200, 800), false, false},
        {"on the program's panel", windowBounds.topLeft() + QPointF(200, 200), true, false},
    };
    for (const Case& c : cases) {
        restart();
        baselined();
        const QString a = tabKey("https://a.example");
        store->noteFocusedTabs({a}, now());
        scheduler.advance(seconds(6));
        pointerOnOwnWindow = c.onOwnWindow;
        click(c.where);
        EXPECT_EQ(store->updatedAt(a).has_value(), c.credited) << c.name;
    }
}

TEST_F(RecentStoreTest, ScrollsCountAtMostEveryHalfSecondClicksAlways)
{
    // A counted scroll at 10 s credits A; B gains focus at 10.1 s; the next event decides whether
    // B has an interaction at or after its focus start when its five seconds are up.
    struct Case {
        platform::GlobalEventType type;
        double at;
        bool bCredited;
    };
    const Case cases[] = {
        {platform::GlobalEventType::ScrollWheel, 10.3, false},
        {platform::GlobalEventType::LeftMouseDown, 10.3, true},
        {platform::GlobalEventType::ScrollWheel, 10.6, true},
    };
    for (const Case& c : cases) {
        restart();
        const QString a = tabKey("https://a.example");
        const QString b = tabKey("https://b.example");
        store->noteFocusedTabs({a}, now());
        advanceTo(10);
        click(inPage(), platform::GlobalEventType::ScrollWheel);
        EXPECT_EQ(store->updatedAt(a), at(10));
        advanceTo(10.1);
        store->noteFocusedTabs({b}, now());
        advanceTo(c.at);
        click(inPage(), c.type);
        advanceTo(16);
        EXPECT_EQ(store->updatedAt(b).has_value(), c.bCredited) << c.at;
    }
}

TEST_F(RecentStoreTest, ReloadKeysMarkTheFrontBrowsersFocusedTabs)
{
    using namespace platform::ModifierFlag;
    struct Case {
        const char* name;
        quint16 keyCode;
        quint64 flags;
        bool isRepeat;
        bool marks;
    };
    const Case cases[] = {
        {"Command-R", 15, Command, false, true},
        {"Shift-Command-R", 15, Shift | Command, false, true},
        {"F5", 96, 0, false, true},
        {"Option-Command-R", 15, Option | Command, false, false},
        {"Control-Command-R", 15, Control | Command, false, false},
        {"Command-F5", 96, Command, false, false},
        {"plain R", 15, 0, false, false},
        {"a held Command-R", 15, Command, true, false},
    };
    for (const Case& c : cases) {
        restart();
        ASSERT_TRUE(store->hasReloadKeyMonitor());
        const QString a = tabKey("https://a.example");
        store->noteFocusedTabs({a}, now());
        scheduler.advance(seconds(1));
        platform::GlobalEvent key{platform::GlobalEventType::KeyDown, c.keyCode, c.flags};
        key.isRepeat = c.isRepeat;
        desktop->eventMonitor().send(key);
        EXPECT_EQ(store->updatedAt(a).has_value(), c.marks) << c.name;
    }
}

TEST_F(RecentStoreTest, TheReloadKeyMonitorWaitsForAccessibilityTrust)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    makeStore();
    EXPECT_FALSE(store->hasReloadKeyMonitor());
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    store->noteFocusedTabs({}, now());
    EXPECT_FALSE(store->hasReloadKeyMonitor()); // only a report with focused tabs tries again
    store->noteFocusedTabs({tabKey("https://a.example")}, now());
    EXPECT_TRUE(store->hasReloadKeyMonitor());
}

TEST_F(RecentStoreTest, AudibleChangesAndReopensAreMarked)
{
    const QString x = tabKey("https://x.example");
    store->noteAudibleTabs({x}, at(0));
    EXPECT_EQ(store->updatedAt(x), at(0)); // the first report marks what plays
    store->noteAudibleTabs({x}, at(1));
    EXPECT_EQ(store->updatedAt(x), at(0));
    store->noteAudibleTabs({}, at(2));
    EXPECT_EQ(store->updatedAt(x), at(2)); // it stopped

    store->noteReopened(browser, QString(), at(3));
    EXPECT_FALSE(store->updatedAt(browser + QStringLiteral("|")));
    store->noteReopened(browser, QStringLiteral("https://r.example"), at(4));
    EXPECT_EQ(store->updatedAt(tabKey("https://r.example")), at(4));
}

TEST_F(RecentStoreTest, SavesTwoSecondsAfterTheLastChangeHashedAndWithoutPrivateTabs)
{
    const QString open = tabKey("https://secret.example/?token=abc");
    const QString hidden = tabKey("https://private.example", true);
    store->markUpdated({open, hidden}, now());
    scheduler.advance(seconds(1.5));
    store->markUpdated({open}, now());
    scheduler.advance(seconds(1.9));
    store->waitForSaves();
    EXPECT_FALSE(runtime->data(BrowserTabRecentStore::runtimeKey).has_value());
    scheduler.advance(seconds(0.1));
    store->waitForSaves();

    const QByteArray raw = *runtime->data(BrowserTabRecentStore::runtimeKey);
    EXPECT_FALSE(raw.contains("secret.example"));
    EXPECT_FALSE(raw.contains("private"));
    const QJsonObject saved = savedObject();
    EXPECT_EQ(saved.keys(), QStringList{BrowserTabRecentStore::hashed(open)});
    EXPECT_TRUE(store->updatedAt(hidden).has_value()); // in memory still

    // A new store reads the saved times back by key.
    const QDateTime marked = *store->updatedAt(open);
    makeStore();
    EXPECT_EQ(store->updatedAt(open), marked);
    EXPECT_FALSE(store->updatedAt(hidden));
}

TEST_F(RecentStoreTest, SavingKeepsTheThousandNewestOfTheLastSevenDays)
{
    const QDateTime base = now();
    for (int i = 0; i < 1200; ++i)
        store->markUpdated({tabKey(QStringLiteral("https://site%1.example").arg(i))}, base.addSecs(-3600 - i));
    const QString old = tabKey("https://old.example");
    store->markUpdated({old}, base.addDays(-8));
    scheduler.advance(seconds(2));
    store->waitForSaves();

    EXPECT_EQ(savedObject().size(), 1000);
    EXPECT_FALSE(store->updatedAt(old));
    EXPECT_TRUE(store->updatedAt(tabKey("https://site999.example")));
    EXPECT_FALSE(store->updatedAt(tabKey("https://site1000.example"))); // pruned in memory too
    EXPECT_FALSE(savedObject().contains(BrowserTabRecentStore::hashed(tabKey("https://site1000.example"))));
}

TEST_F(RecentStoreTest, AStoredValueThatDoesNotDecodeStartsEmpty)
{
    const QString a = tabKey("https://a.example");
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[1, 2]"),
                                  QByteArray("{\"" + BrowserTabRecentStore::hashed(a).toLatin1() + "\": \"soon\"}")}) {
        runtime->setData(bad, BrowserTabRecentStore::runtimeKey);
        makeStore();
        EXPECT_FALSE(store->updatedAt(a)) << bad.constData();
        EXPECT_EQ(runtime->data(BrowserTabRecentStore::runtimeKey), bad); // stays until the next save
    }
}

TEST_F(RecentStoreTest, FlushWritesAPendingSaveAtOnce)
{
    const QString a = tabKey("https://a.example");
    store->markUpdated({a}, now());
    ASSERT_TRUE(store->hasPendingSave());
    store->flush();
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_TRUE(savedObject().contains(BrowserTabRecentStore::hashed(a)));
}

TEST_F(RecentStoreTest, TheFrontWindowIsTheFirstOrdinaryWindowOfTheProcess)
{
    const auto front = BrowserTabRecentStore::frontmostWindow(desktop->windowServer(), browserPid);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->id, browserWindow);
    EXPECT_EQ(front->bounds, windowBounds);
    EXPECT_FALSE(BrowserTabRecentStore::frontmostWindow(desktop->windowServer(), 999));
}

} // namespace
