#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Processes/OsascriptScriptRunner.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"
#include "Support/FakeScriptInterpreter.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quaymark;
using namespace std::chrono_literals;

namespace chrome_tabs_inventory_tests {

// Answers every request with one canned result and keeps the requests.
class CannedScriptRunner final : public platform::ScriptRunner {
public:
    explicit CannedScriptRunner(platform::ScriptResult answer) : answer(std::move(answer)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        requests.append(request);
        platform::ScriptResult copy = answer; // returning the member itself would move it away
        co_return copy;
    }
    platform::ScriptResult answer;
    QList<platform::ScriptRequest> requests;
};

QJsonObject tab(const QString& id, int index, const QString& title, const QString& url, std::optional<bool> loading = {})
{
    QJsonObject object{{"chromeTabID", id}, {"index", index}, {"title", title}, {"url", url}};
    if (loading)
        object.insert("loading", *loading);
    return object;
}

QJsonObject window(const QString& id, int index, int active, const QString& activeTitle, const QRectF& frame,
                   const QJsonArray& tabs, std::optional<QString> mode = QStringLiteral("normal"))
{
    QJsonObject object{{"chromeWindowID", id},
                       {"index", index},
                       {"activeTabIndex", active},
                       {"activeTitle", activeTitle},
                       {"bounds", QJsonObject{{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}}},
                       {"tabs", tabs}};
    if (mode)
        object.insert("mode", *mode);
    return object;
}

QString printed(const QJsonArray& windows)
{
    return QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

WindowInfo systemWindow(quint32 id, const QRectF& frame, const QString& title)
{
    return WindowInfo{id, 512, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), title, frame};
}

struct Service {
    explicit Service(platform::ScriptResult answer) : runner(std::make_shared<CannedScriptRunner>(std::move(answer))) {}
    std::shared_ptr<CannedScriptRunner> runner;
    ChromeTabsService service{runner};
};

TEST(ChromeTabsInventory, ScriptsAreTheExactTexts)
{
    const QString snapshot = QStringLiteral(
        "const chrome = Application(\"Google Chrome\");\n"
        "if (!chrome.running()) {\n"
        "  JSON.stringify([]);\n"
        "} else {\n"
        "  const clip = value => {\n"
        "    const text = value == null ? \"\" : String(value);\n"
        "    return text.length > 300 ? text.slice(0, 300) : text;\n"
        "  };\n"
        "  const text = value => value == null ? \"\" : String(value);\n"
        "\n"
        "  JSON.stringify(chrome.windows().map(window => {\n"
        "    const tabs = window.tabs;\n"
        "    const tabIDs = tabs.id();\n"
        "    const tabTitles = tabs.title();\n"
        "    const tabURLs = tabs.url();\n"
        "    const tabLoading = tabs.loading();\n"
        "    return {\n"
        "      chromeWindowID: String(window.id()),\n"
        "      index: Number(window.index()),\n"
        "      activeTabIndex: Number(window.activeTabIndex()),\n"
        "      activeTitle: clip(window.activeTab().title()),\n"
        "      mode: text(window.mode()),\n"
        "      bounds: window.bounds(),\n"
        "      tabs: tabIDs.map((tabID, index) => ({\n"
        "        chromeTabID: String(tabID),\n"
        "        index: index + 1,\n"
        "        title: clip(tabTitles[index]),\n"
        "        url: text(tabURLs[index]),\n"
        "        loading: Boolean(tabLoading[index])\n"
        "      }))\n"
        "    };\n"
        "  }));\n"
        "}");
    EXPECT_EQ(ChromeTabsService::snapshotScript(), snapshot);
    EXPECT_EQ(ChromeTabsService::windowCountScript(),
              QStringLiteral("const chrome = Application(\"Google Chrome\");\n"
                             "chrome.running() ? String(chrome.windows().length) : \"-1\";"));

    // Each read sends its script as JavaScript to Chrome, under its own limit.
    Service s(QStringLiteral("[]\n"));
    (void)s.service.snapshotWithLoading({systemWindow(1, {}, {})}, {}, false);
    (void)s.service.allTabsSnapshot();
    s.runner->answer = QStringLiteral("2\n");
    (void)s.service.windowCount();
    ASSERT_EQ(s.runner->requests.size(), 3);
    const std::tuple<QString, QString, Duration> expected[] = {
        {snapshot, platform::ScriptOperation::chromiumWindowsAndTabs, 6s},
        {snapshot, platform::ScriptOperation::chromiumWindowsAndTabs, 2s},
        {ChromeTabsService::windowCountScript(), platform::ScriptOperation::chromiumWindowCount, 1s},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& request = s.runner->requests[i];
        EXPECT_EQ(request.language, platform::ScriptLanguage::JavaScript);
        EXPECT_EQ(request.targetBundleIdentifier, QStringLiteral("com.google.Chrome"));
        EXPECT_EQ(request.source, std::get<0>(expected[i]));
        EXPECT_EQ(request.operation, std::get<1>(expected[i]));
        EXPECT_EQ(request.timeout, std::optional<Duration>(std::get<2>(expected[i])));
    }
}

TEST(ChromeTabsInventory, StatusTellsHowFarTheReadGot)
{
    const QRectF frame(0, 0, 800, 600);
    const QJsonArray noBounds = [&] {
        QJsonObject w = window("1", 1, 1, "A", frame, QJsonArray{tab("11", 1, "A", "https://a.example/")});
        w.remove("bounds");
        return QJsonArray{w};
    }();
    struct Case {
        const char* name;
        platform::ScriptResult answer;
        QList<WindowInfo> windows;
        ChromeTabsSnapshotStatus status;
        std::optional<QSet<QString>> live;
        int requests;
    };
    const Case cases[] = {
        {"no windows: no script", QStringLiteral("[]\n"), {}, ChromeTabsSnapshotStatus::noWindows, std::nullopt, 0},
        {"browser not running", QStringLiteral("[]\n"), {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::success,
         QSet<QString>(), 1},
        {"script error", std::unexpected(platform::ScriptError{platform::ScriptErrorKind::ExitStatus, 1, "denied"}),
         {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::scriptFailed, std::nullopt, 1},
        {"time-out", std::unexpected(platform::ScriptError{platform::ScriptErrorKind::TimedOut, -1, {}}),
         {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::scriptFailed, std::nullopt, 1},
        {"not JSON", QStringLiteral("execution error\n"), {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::decodeFailed,
         std::nullopt, 1},
        {"a window without bounds", printed(noBounds), {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::decodeFailed,
         std::nullopt, 1},
        {"an object instead of a list", QStringLiteral("{}\n"), {systemWindow(1, frame, "A")},
         ChromeTabsSnapshotStatus::decodeFailed, std::nullopt, 1},
        {"a text where an index belongs",
         printed(QJsonArray{window("1", 1, 1, "A", frame, QJsonArray{QJsonObject{{"chromeTabID", "11"}, {"index", "1"}, {"title", "A"}, {"url", ""}}})}),
         {systemWindow(1, frame, "A")}, ChromeTabsSnapshotStatus::decodeFailed, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        Service s(c.answer);
        const ChromeTabsSnapshot snapshot = s.service.snapshotWithLoading(c.windows, {}, false);
        EXPECT_EQ(snapshot.status, c.status) << c.name;
        EXPECT_EQ(snapshot.liveChromeWindowIDs, c.live) << c.name;
        EXPECT_TRUE(snapshot.tabsByWindowID.isEmpty()) << c.name;
        EXPECT_EQ(snapshot.scriptWindowCount + snapshot.scriptTabCount + snapshot.matchedWindowCount + snapshot.matchedTabCount, 0)
            << c.name;
        EXPECT_EQ(s.runner->requests.size(), c.requests) << c.name;
        EXPECT_TRUE(s.service.allTabsSnapshot().isEmpty()) << c.name;
    }
    EXPECT_EQ(toRaw(ChromeTabsSnapshotStatus::decodeFailed), QStringLiteral("decode_failed"));
}

TEST(ChromeTabsInventory, DecodesAndPairsALargeAnswer)
{
    // Three browser windows of 150 tabs with long addresses (the answer is far above 64 KiB), a
    // second window reporting the first one's id, and a window no window-server window fits.
    const QRectF left(0, 25, 1200, 800);
    const QRectF right(1300, 25, 1200, 800);
    const QRectF elsewhere(5000, 25, 400, 300);
    const auto manyTabs = [](const QString& prefix, int count, int loadingEvery) {
        QJsonArray tabs;
        for (int i = 1; i <= count; ++i) {
            const QString url = QStringLiteral("https://%1.example.com/path/%2?q=%3").arg(prefix).arg(i).arg(QString(300, QLatin1Char('z')));
            tabs.append(tab(QStringLiteral("%1%2").arg(prefix.size()).arg(i), i, QStringLiteral("%1 %2").arg(prefix).arg(i), url,
                            i % loadingEvery == 0 ? std::optional<bool>(true) : std::nullopt));
        }
        return tabs;
    };
    const QJsonArray windows{
        window("7", 2, 2, "docs 2", left, manyTabs("docs", 150, 50), std::nullopt),    // no mode: normal
        window("9", 1, 1, "mail 1", right, manyTabs("mail", 150, 75), QStringLiteral("incognito")),
        window("7", 3, 1, "dup 1", elsewhere, manyTabs("dup", 3, 1)),                   // the id again: ignored
        window("12", 4, 1, "alone 1", QRectF(9000, 0, 10, 10), manyTabs("alone", 2, 1)), // pairs with nothing
    };
    const QString answer = printed(windows);
    ASSERT_GT(answer.toUtf8().size(), 64 * 1024);

    Service s(answer);
    const QList<WindowInfo> system = {
        systemWindow(301, right, QStringLiteral("mail 1")),
        systemWindow(300, left, QStringLiteral("docs 2 - Google Chrome")),
        systemWindow(302, elsewhere, QString()), // would fit the duplicate: not paired
    };
    const ChromeTabsSnapshot snapshot = s.service.snapshotWithLoading(system, {}, false);

    ASSERT_EQ(snapshot.status, ChromeTabsSnapshotStatus::success);
    EXPECT_EQ(snapshot.scriptWindowCount, 4);
    EXPECT_EQ(snapshot.scriptTabCount, 305);
    EXPECT_EQ(snapshot.matchedWindowCount, 2);
    EXPECT_EQ(snapshot.matchedTabCount, 300);
    EXPECT_EQ(snapshot.liveChromeWindowIDs, (QSet<QString>{"7", "9", "12"}));
    EXPECT_EQ(QSet<quint32>(snapshot.tabsByWindowID.keyBegin(), snapshot.tabsByWindowID.keyEnd()), (QSet<quint32>{300, 301}));
    // Loading: 3 of docs, 2 of mail, both of the unpaired window, none of the ignored duplicate.
    EXPECT_EQ(snapshot.loadingTabIDs.size(), 7);
    EXPECT_TRUE(snapshot.loadingTabIDs.contains(QStringLiteral("7:450")));
    EXPECT_TRUE(snapshot.loadingTabIDs.contains(QStringLiteral("12:51")));
    EXPECT_FALSE(snapshot.loadingTabIDs.contains(QStringLiteral("7:31")));

    const ChromeWindowTabsInfo docs = snapshot.tabsByWindowID.value(300);
    EXPECT_EQ(docs.id, QStringLiteral("7"));
    EXPECT_EQ(docs.chromeWindowID, QStringLiteral("7"));
    EXPECT_EQ(docs.systemWindowID, 300u);
    EXPECT_EQ(docs.activeTabIndex, 2);
    ASSERT_EQ(docs.tabs.size(), 150);
    const ChromeTabInfo second = docs.tabs[1];
    EXPECT_EQ(second.id, QStringLiteral("7:42"));
    EXPECT_EQ(second.chromeTabID, QStringLiteral("42"));
    EXPECT_EQ(second.index, 2);
    EXPECT_EQ(second.title, QStringLiteral("docs 2"));
    EXPECT_TRUE(second.url.endsWith(QString(300, QLatin1Char('z'))));
    EXPECT_FALSE(second.isIncognito);
    EXPECT_EQ(second.faviconData, std::nullopt);
    EXPECT_EQ(second.audioState, std::nullopt);
    EXPECT_EQ(std::count_if(docs.tabs.begin(), docs.tabs.end(), [](const ChromeTabInfo& t) { return t.isActive; }), 1);
    EXPECT_TRUE(second.isActive);

    const ChromeWindowTabsInfo mail = snapshot.tabsByWindowID.value(301);
    EXPECT_TRUE(std::all_of(mail.tabs.begin(), mail.tabs.end(), [](const ChromeTabInfo& t) { return t.isIncognito; }));

    // The caller's remembered pairing is used: here it sends window 302 to the unpaired browser window.
    const ChromeTabsSnapshot remembered =
        s.service.snapshotWithLoading({systemWindow(302, elsewhere, QString())}, {{302, QStringLiteral("12")}}, false);
    ASSERT_EQ(remembered.tabsByWindowID.size(), 1);
    EXPECT_EQ(remembered.tabsByWindowID.value(302).chromeWindowID, QStringLiteral("12"));
}

TEST(ChromeTabsInventory, TabListFollowsTheBrowsersWindowOrder)
{
    const QRectF f(0, 0, 10, 10);
    const QJsonArray windows{
        window("2", 2, 1, "b", f, QJsonArray{tab("21", 1, "b1", "https://b.example/1"), tab("22", 2, "b2", "https://b.example/2")}),
        window("1", 1, 1, "a", f, QJsonArray{tab("11", 1, "a1", "https://a.example/1")}, QStringLiteral("incognito")),
        window("3", 2, 1, "c", f, QJsonArray{tab("31", 1, "c1", "https://c.example/1")}),
    };
    Service s(printed(windows));
    QStringList ids;
    for (const ChromeTabInfo& t : s.service.allTabsSnapshot())
        ids << t.id;
    EXPECT_EQ(ids, (QStringList{"1:11", "2:21", "2:22", "3:31"})); // equal indexes keep the script's order
    EXPECT_TRUE(s.service.allTabsSnapshot().front().isIncognito);
}

TEST(ChromeTabsInventory, DisplayTitleFallsBackToHostThenAddress)
{
    const QString longTitle(500, QLatin1Char('t'));
    const std::tuple<QString, QString, QString> cases[] = {
        {QStringLiteral("  Inbox  "), QStringLiteral("https://mail.example.com/"), QStringLiteral("Inbox")},
        {QString::fromUtf16(u"\u200B \u2060"), QStringLiteral("https://mail.example.com/x"), QStringLiteral("mail.example.com")},
        {QString(), QStringLiteral(" about:blank "), QStringLiteral("about:blank")},
        {QString(), QString(), QStringLiteral("Untitled Tab")},
        {longTitle, QString(), longTitle}, // clipping is the script's job
    };
    for (const auto& [title, url, expected] : cases)
        EXPECT_EQ(ChromeTabsService::displayTitle(title, url), expected) << title.toStdString() << " " << url.toStdString();
}

TEST(ChromeTabsInventory, WindowCountReadsOnlyAPlainCount)
{
    const std::pair<platform::ScriptResult, std::optional<int>> cases[] = {
        {QStringLiteral("0\n"), 0},
        {QStringLiteral(" 3 \n"), 3},
        {QStringLiteral("+4\n"), 4},
        {QStringLiteral("-1\n"), std::nullopt},
        {QStringLiteral("\n"), std::nullopt},
        {QStringLiteral("3 windows\n"), std::nullopt},
        {QStringLiteral("0x10\n"), std::nullopt},
        {QStringLiteral("99999999999\n"), std::nullopt},
        {std::unexpected(platform::ScriptError{}), std::nullopt},
    };
    for (const auto& [answer, expected] : cases) {
        Service s(answer);
        EXPECT_EQ(s.service.windowCount(), expected) << answer.value_or(QStringLiteral("<failure>")).toStdString();
    }
}

TEST(ChromeTabsInventory, FaviconsAreReadOnlyWhenAsked)
{
    QTemporaryDir home;
    const QString profile = QDir(home.path()).filePath(QStringLiteral("google-chrome/Default"));
    ASSERT_TRUE(QDir().mkpath(profile));
    {
        auto writer = ChromeFaviconDatabaseWriter::create(QDir(profile).filePath(QStringLiteral("Favicons")));
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE(writer->addMapping(QStringLiteral("https://a.example/1"), 1));
        ASSERT_TRUE(writer->addBitmap(1, 16, 0, QByteArray("PNG-a")));
    }
    const QRectF f(0, 0, 10, 10);
    Service s(printed(QJsonArray{window("1", 1, 1, "a1", f,
                                        QJsonArray{tab("11", 1, "a1", "https://a.example/1"), tab("12", 2, "a2", "https://a.example/2")})}));
    s.service.faviconReader = ChromeFaviconReader(ChromeFaviconReader::browserDataFolders(home.path()));
    const QList<WindowInfo> system{systemWindow(5, f, QStringLiteral("a1"))};

    const auto tabs = s.service.snapshotWithLoading(system, {}, true).tabsByWindowID.value(5).tabs;
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].faviconData, std::optional<QByteArray>("PNG-a"));
    EXPECT_EQ(tabs[1].faviconData, std::nullopt);
    const auto without = s.service.snapshotWithLoading(system, {}, false).tabsByWindowID.value(5).tabs;
    ASSERT_EQ(without.size(), 2);
    EXPECT_EQ(without[0].faviconData, std::nullopt);
}

TEST(ChromeTabsInventory, FailedScriptsAreLoggedWithoutAddressesAndTimeOutsQuietly)
{
    quaymark::testing::LogSince log;
    test::FakeScriptInterpreter interpreter;
    const ChromeTabsService service(std::make_shared<platform::OsascriptScriptRunner>(interpreter.path()));

    EXPECT_EQ(service.runOsascript(platform::ScriptLanguage::JavaScript, QStringLiteral("fail"), QStringLiteral("test")), std::nullopt);
    EXPECT_EQ(service.runOsascript(platform::ScriptLanguage::JavaScript, QStringLiteral("hang"), QStringLiteral("test"), {},
                                   Duration(200)),
              std::nullopt);
    EXPECT_EQ(service.runOsascript(platform::ScriptLanguage::JavaScript, QStringLiteral("fine"), QStringLiteral("test")),
              std::optional<QString>(QStringLiteral("fine")));

    QStringList failures;
    for (const QString& line : log.snapshot().persistentEntries) {
        if (line.contains(QLatin1String("Chrome osascript failed")))
            failures << line;
    }
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString(); // the time-out logs nothing
    EXPECT_TRUE(failures[0].contains(QLatin1String("Chrome osascript failed status=1 error=execution error:")));
    EXPECT_TRUE(failures[0].contains(QLatin1String("(-2700)")));
    EXPECT_FALSE(failures[0].contains(QLatin1String("secret.example.com")));
    EXPECT_FALSE(failures[0].contains(QLatin1String("abc123")));
}

TEST(ChromeTabsInventory, TheSimulatedBrowserAnswersAsTheScriptPrints)
{
    auto desktop = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(desktop.has_value());
    const ChromeTabsService service((*desktop)->platform().scriptRunner);
    const auto answer = service.runOsascript(platform::ScriptLanguage::JavaScript, ChromeTabsService::snapshotScript(),
                                             platform::ScriptOperation::chromiumWindowsAndTabs);
    ASSERT_TRUE(answer.has_value());
    // JSON.stringify keeps the keys in the order the script writes them.
    EXPECT_TRUE(answer->startsWith(QStringLiteral("[{\"chromeWindowID\":\"1\",\"index\":1,\"activeTabIndex\":")));
    static const QRegularExpression order(QStringLiteral(
        R"("activeTitle":"[^"]*","mode":"normal","bounds":\{"x":-?[0-9.]+,"y":-?[0-9.]+,"width":[0-9.]+,"height":[0-9.]+\},)"
        R"("tabs":\[\{"chromeTabID":"[0-9]+","index":1,"title":"[^"]*","url":"[^"]*","loading":(true|false)\})"));
    EXPECT_TRUE(order.match(*answer).hasMatch()) << answer->left(400).toStdString();
    EXPECT_TRUE(answer->contains(QLatin1String("\"loading\":false}")));

    QList<WindowInfo> windows;
    for (const auto* w : (*desktop)->windowsOf(512))
        windows << WindowInfo{w->number, 512, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), w->title, w->bounds};
    const ChromeTabsSnapshot snapshot = service.snapshotWithLoading(windows, {}, false);
    ASSERT_EQ(snapshot.status, ChromeTabsSnapshotStatus::success);
    EXPECT_EQ(snapshot.matchedWindowCount, snapshot.scriptWindowCount);
    EXPECT_EQ(snapshot.matchedTabCount, snapshot.scriptTabCount);
    EXPECT_GE(snapshot.scriptWindowCount, 3);
}

} // namespace chrome_tabs_inventory_tests
