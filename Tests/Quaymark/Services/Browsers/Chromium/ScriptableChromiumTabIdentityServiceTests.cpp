#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

ScriptableChromiumTabIdentity identityScripted(const QString& id, const QString& title, const QString& url, int index = 1)
{
    return {id, index, title, url};
}

GenericTabInfo identitySeen(const QString& title, std::optional<QString> url, int index = 0, QRectF frame = QRectF(0, 30, 1200, 800))
{
    GenericTabInfo tab;
    tab.title = title;
    tab.url = std::move(url);
    tab.index = index;
    tab.windowFrame = frame;
    return tab;
}

ScriptableChromiumWindowIdentity identityWindow(const QString& id, QRectF bounds, QList<ScriptableChromiumTabIdentity> tabs)
{
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i].index = i + 1;
    return {id, 1, 1, QStringLiteral("normal"), bounds, std::move(tabs)};
}

} // namespace

TEST(ScriptableChromiumTabMatch, AddressesTitlesFragmentsAndErrorPages)
{
    struct Case {
        const char* name;
        ScriptableChromiumTabIdentity scripted;
        GenericTabInfo seen;
        bool matches;
    };
    const Case cases[] = {
        {"no address: equal titles", identityScripted("1", "Docs", "https://d/"), identitySeen("Docs", std::nullopt), true},
        {"empty address: equal titles", identityScripted("1", "Docs", "https://d/"), identitySeen("Docs", QString()), true},
        {"no address: other title", identityScripted("1", "Docs", "https://d/"), identitySeen("Mail", std::nullopt), false},
        {"no address: title with a memory tail is cleaned", identityScripted("1", "Docs", ""),
         identitySeen("Docs - Memory usage - 120 MB", std::nullopt), true},
        {"identical addresses, other titles", identityScripted("1", "Old", "https://d/p"), identitySeen("New", QString("https://d/p")), true},
        {"fragment only, same titles", identityScripted("1", "Page", "https://d/page.html#a"),
         identitySeen("Page", QString("https://d/page.html#b")), true},
        {"fragment only, other titles", identityScripted("1", "Page", "https://d/page.html#a"),
         identitySeen("Other", QString("https://d/page.html#b")), false},
        {"other pages, same titles", identityScripted("1", "Page", "https://d/one"), identitySeen("Page", QString("https://d/two")), false},
        {"error page: the page title then the error", identityScripted("1", "Docs", "https://d/"),
         identitySeen("Docs - This site can't be reached", QString("chrome-error://chromewebdata/")), true},
        {"error page in capitals, Edge", identityScripted("1", "Docs", "https://d/"),
         identitySeen("Docs - Hmm, can't reach", QString("EDGE-ERROR://x/")), true},
        {"error page: empty page title matches only an equal title", identityScripted("1", "", ""),
         identitySeen(" - offline", QString("chrome-error://chromewebdata/")), false},
        {"error page: empty titles", identityScripted("1", "", ""), identitySeen("", QString("chrome-error://chromewebdata/")), true},
        {"error page: another prefix", identityScripted("1", "Doc", "https://d/"),
         identitySeen("Docs - offline", QString("chrome-error://chromewebdata/")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptableChromiumTabIdentityService::matches(c.scripted, c.seen), c.matches) << c.name;
}

TEST(ScriptableChromiumTabMatch, StableIDByPositionThenAnywhereAndNeverAmbiguous)
{
    const QRectF frame(0, 30, 1200, 800);
    const QRectF elsewhere(300, 300, 800, 600);
    const QList<ScriptableChromiumWindowIdentity> twoWindows{
        identityWindow("1", frame, {identityScripted("11", "Mail", "https://m/"), identityScripted("12", "Docs", "https://d/")}),
        identityWindow("2", elsewhere, {identityScripted("21", "Docs", "https://d2/"), identityScripted("22", "Wiki", "")}),
    };
    const QList<ScriptableChromiumWindowIdentity> twins{
        identityWindow("1", frame, {identityScripted("11", "Mail", "https://m/")}),
        identityWindow("2", frame, {identityScripted("21", "Mail", "https://m/")}),
    };
    struct Case {
        const char* name;
        GenericTabInfo tab;
        QList<ScriptableChromiumWindowIdentity> windows;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"at its place in the window of its frame", identitySeen("Docs", QString("https://d/"), 1, QRectF(3, 27, 1197, 804)),
         twoWindows, QString("12")},
        {"moved within the window: found anywhere in it", identitySeen("Docs", QString("https://d/"), 0), twoWindows, QString("12")},
        {"no window has its frame: every window is searched", identitySeen("Docs", QString("https://d2/"), 5, QRectF(9, 9, 9, 9)),
         twoWindows, QString("21")},
        {"frame off by 5 points: every window, title only, ambiguous", identitySeen("Docs", std::nullopt, 7, QRectF(0, 35, 1200, 800)),
         twoWindows, std::nullopt},
        {"title only, only one in the framed window", identitySeen("Docs", std::nullopt, 0), twoWindows, QString("12")},
        {"two windows of one frame with the same tab", identitySeen("Mail", QString("https://m/"), 0), twins, std::nullopt},
        {"not there at all", identitySeen("Calendar", QString("https://c/"), 0), twoWindows, std::nullopt},
        {"empty snapshot", identitySeen("Docs", QString("https://d/"), 1), {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptableChromiumTabIdentityService::stableTabID(c.tab, c.windows), c.id) << c.name;
}

TEST(ScriptableChromiumSnapshot, EveryMemberIsRequiredAndTyped)
{
    const QString tab = R"({"tabID":"11","index":1,"title":"Mail","url":"https://m/"})";
    const QString bounds = R"({"x":0,"y":30,"width":1200,"height":800})";
    const auto windowWith = [&](const QString& replace, const QString& by) {
        QString w = QStringLiteral(R"([{"windowID":"1","index":1,"activeTabIndex":1,"mode":"normal","bounds":%1,"tabs":[%2]}])")
                        .arg(bounds, tab);
        return w.replace(replace, by);
    };
    const auto decoded = ScriptableChromiumTabIdentityService::decodeWindows(windowWith("", ""));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->at(0), identityWindow("1", QRectF(0, 30, 1200, 800), {identityScripted("11", "Mail", "https://m/")}));

    const std::pair<const char*, const char*> broken[] = {
        {R"("windowID":"1",)", ""},
        {R"("windowID":"1")", R"("windowID":1)"},
        {R"("mode":"normal",)", ""},
        {R"("activeTabIndex":1)", R"("activeTabIndex":"1")"},
        {R"(,"bounds":{"x":0,"y":30,"width":1200,"height":800})", ""},
        {R"("height":800)", R"("h":800)"},
        {R"(,"url":"https://m/")", ""},
        {R"("title":"Mail")", R"("title":null)"},
        {R"("index":1,"title")", R"("index":1.5,"title")"},
        {R"([{"tabID")", R"(["tab",{"tabID")"},
    };
    for (const auto& [from, to] : broken)
        EXPECT_FALSE(ScriptableChromiumTabIdentityService::decodeWindows(windowWith(from, to))) << from << " -> " << to;
    EXPECT_FALSE(ScriptableChromiumTabIdentityService::decodeWindows("{}"));
    EXPECT_EQ(ScriptableChromiumTabIdentityService::decodeWindows("[]\n"), QList<ScriptableChromiumWindowIdentity>{});
}

namespace {

// A Chromium browser with two windows: w1 a b, w2 c.
class ChromiumIdentityScripts : public ::testing::Test {
protected:
    static constexpr qint32 pid = 520;
    const QString bundle = QStringLiteral("com.brave.Browser");

    void SetUp() override
    {
        using namespace desktopbuilder;
        auto state = trustedState();
        auto browser = app(pid, bundle, "Brave");
        browser.browserKind = platform::SimulatedBrowserKind::Chromium;
        state.applications = {browser};
        desktop = make(state);
        desktop->setAutomationPermission(bundle, platform::PermissionStatus::Allowed);
        first = open({{"a", "Alpha", "https://a/"}, {"b", "Beta", "https://b/"}}, QRectF(0, 30, 800, 600));
        second = open({{"c", "Gamma", "https://c/"}}, QRectF(820, 30, 600, 600));
        service = std::make_unique<ScriptableChromiumTabIdentityService>(desktop->platform().scriptRunner);
    }
    quint32 open(QList<platform::SimulatedTab> tabs, const QRectF& bounds)
    {
        platform::SimulatedBrowserWindow w;
        w.tabs = std::move(tabs);
        return *desktop->openBrowserWindow(pid, w, bounds);
    }
    QStringList titles(quint32 number) const
    {
        QStringList result;
        for (const auto& t : desktop->browserWindowFor(number)->tabs)
            result << t.title;
        return result;
    }
    bool run(std::optional<platform::ScriptRequest> request) const
    {
        if (!request)
            return false;
        const auto output = service->runJavaScript(*request);
        return output && output->trimmed() == QLatin1String("1");
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<ScriptableChromiumTabIdentityService> service;
    quint32 first = 0;
    quint32 second = 0;
};

} // namespace

TEST_F(ChromiumIdentityScripts, SnapshotNamesEveryTabAndAnEmptyIdentifierRunsNothing)
{
    const auto windows = service->snapshot(bundle);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2);
    const auto stable = ScriptableChromiumTabIdentityService::stableTabID(
        identitySeen("Beta", QString("https://b/"), 1, desktop->window(first)->bounds), *windows);
    EXPECT_EQ(stable, QString("b"));
    for (const auto& request : desktop->scriptRunner().requests())
        EXPECT_LE(*request.timeout, seconds(3));

    const auto before = desktop->scriptRunner().requests().size();
    EXPECT_FALSE(service->snapshot(QString()));
    EXPECT_EQ(desktop->scriptRunner().requests().size(), before);

    desktop->quit(pid, true);
    EXPECT_EQ(service->snapshot(bundle), QList<ScriptableChromiumWindowIdentity>{});
}

TEST_F(ChromiumIdentityScripts, CloseAndDuplicateActOnExactlyOneTab)
{
    EXPECT_TRUE(run(service->duplicateRequest(bundle, "a")));
    EXPECT_EQ(titles(first), QStringList({"Alpha", "Beta", "Alpha"})) << "the copy opens last in the window";
    EXPECT_TRUE(run(service->closeRequest(bundle, "c")));
    const auto* left = desktop->browserWindowFor(second);
    EXPECT_TRUE(!left || left->tabs.isEmpty());
    EXPECT_FALSE(run(service->closeRequest(bundle, "c"))) << "gone";
    EXPECT_FALSE(run(service->closeRequest(bundle, "")));

    // An id with a quote reaches the browser escaped and is still compared exactly.
    desktop->addTab(first, {"q\"1", "Quoted", "https://q/"});
    EXPECT_FALSE(run(service->closeRequest(bundle, "q")));
    EXPECT_TRUE(run(service->closeRequest(bundle, "q\"1")));
    EXPECT_EQ(titles(first), QStringList({"Alpha", "Beta", "Alpha"}));

    const QString duplicate = ScriptableChromiumTabIdentityService::duplicateScript(bundle, "a\"b");
    EXPECT_TRUE(duplicate.contains("const stableTabID = \"a\\\"b\";\n"));
    EXPECT_TRUE(duplicate.contains("reports success falsely in Edge"));
    EXPECT_TRUE(ScriptableChromiumTabIdentityService::closeScript(bundle, "x").contains("Date.now() + 450"));
}
