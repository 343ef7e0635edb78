#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

// Batches over several tabs of one Chrome window: their scripts, the order they act in, what they
// change in the simulated browser and the result per tab.

using namespace quaymark;

namespace {

ChromeTabInfo batchTab(const QString& windowID, const QString& tabID, int index, const QString& url = {})
{
    ChromeTabInfo tab;
    tab.id = windowID + QLatin1Char(':') + tabID;
    tab.chromeWindowID = windowID;
    tab.chromeTabID = tabID;
    tab.index = index;
    tab.url = url;
    return tab;
}

QSet<QString> idSet(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

class ChromeTabBatchActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        service = std::make_unique<ChromeTabsService>(
            std::shared_ptr<platform::ScriptRunner>(desktop, &desktop->scriptRunner()));
    }
    QStringList tabURLs(quint32 number) const
    {
        QStringList urls;
        for (const auto& tab : desktop->browserWindowFor(number)->tabs)
            urls.append(tab.url);
        return urls;
    }
    QString activeURL(quint32 number) const
    {
        const auto* window = desktop->browserWindowFor(number);
        return window->tabs.at(window->activeTabIndex - 1).url;
    }
    const QList<platform::ScriptRequest>& requests() const { return desktop->scriptRunner().requests(); }

    // Window "7" (201): 70 git.example.org/issues, 71 docs.example.org (active), 72 slow.example.org.
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<ChromeTabsService> service;
};

const QString issues = QStringLiteral("https://git.example.org/issues");
const QString docs = QStringLiteral("https://docs.example.org/");
const QString slow = QStringLiteral("https://slow.example.org/");

} // namespace

TEST(ChromeTabBatchScripts, ListLiteralsEscapeEachItemForTheirLanguage)
{
    struct Case {
        const char* name;
        QStringList items;
        QString appleScript;
        QString javaScript;
    };
    const QList<Case> cases{
        {"empty", {}, "{}", "[]"},
        {"plain", {"70", "71"}, R"({"70", "71"})", R"(["70", "71"])"},
        {"quoteAndBackslash", {R"(a"b\c)"}, R"({"a\"b\\c"})", R"(["a\"b\\c"])"},
        {"lineBreaks", {"x\ny\rz"}, R"({"x\ny\rz"})", R"(["x\ny\rz"])"},
        {"breakout", {R"("} & (do shell script "id") & {")"}, R"({"\"} & (do shell script \"id\") & {\""})",
         R"(["\"} & (do shell script \"id\") & {\""])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChromeTabsService::appleScriptList(c.items), c.appleScript);
        EXPECT_EQ(ChromeTabsService::javaScriptList(c.items), c.javaScript);
    }
}

TEST(ChromeTabBatchScripts, TheBatchesCarryTheirListsInProcessingOrder)
{
    const QList<ChromeTabInfo> tabs{batchTab("7", "72", 3, R"(https://a.example/?q="x")"), batchTab("7", "70", 1)};
    const QString duplicate = ChromeTabsService::batchDuplicateScript(tabs, -7);
    const QStringList lines = duplicate.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 59);
    EXPECT_EQ(lines[0], QStringLiteral(R"(tell application id "com.google.Chrome")"));
    EXPECT_EQ(lines[3], QStringLiteral("        set targetWindow to first window whose id is -7"));
    EXPECT_EQ(lines[7], QStringLiteral(R"(    set targetTabIDs to {"72", "70"})"));
    EXPECT_EQ(lines[8], QStringLiteral(R"(    set targetURLs to {"https://a.example/?q=\"x\"", "chrome://newtab/"})"));
    EXPECT_EQ(lines[9], QStringLiteral("    set targetIndexes to {3, 1}"));
    EXPECT_EQ(lines[20], QStringLiteral("        set newTab to make new tab at after tab targetTabIndex of targetWindow with properties {URL:targetURL}"));
    EXPECT_EQ(lines[38], QStringLiteral("        if fallbackIndex > 0 and fallbackIndex \u2264 tabCount then"));
    EXPECT_EQ(lines[58], QStringLiteral("end joinedText"));

    const QString frameHead = ChromeTabsService::jxaActionScript(QString()).section(QLatin1Char('\n'), 0, 8);
    struct Case {
        BrowserTabBatchAction action;
        QStringList operation;
        QStringList afterLoop;
    };
    const QList<Case> cases{
        {BrowserTabBatchAction::duplicate,
         {"        targetWindow.tabs.push(chrome.Tab({url: targetURLs[itemIndex]}));",
          "          lastNewTabIndex = targetWindow.tabs.length;"},
         {"    if (lastNewTabIndex > 0) {", "      targetWindow.activeTabIndex = lastNewTabIndex;", "      targetWindow.index = 1;",
          "      chrome.activate();", "    }"}},
        {BrowserTabBatchAction::reload, {"        chrome.reload(targetWindow.tabs[targetTabIndex - 1]);"}, {""}},
        {BrowserTabBatchAction::close, {"        chrome.close(targetWindow.tabs[targetTabIndex - 1]);"}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(toRaw(c.action)));
        QStringList body{
            R"(    if (!chrome.running()) return "";)",
            R"(    const targetWindow = findWindow("7\"");)",
            R"(    if (!targetWindow) return "";)",
            R"(    const targetTabIDs = ["72", "70"];)",
            R"(    const targetURLs = ["https://a.example/?q=\"x\"", "chrome://newtab/"];)",
            "    const succeededTabIDs = [];",
            "    let lastNewTabIndex = 0;",
            "    targetTabIDs.forEach((targetTabID, itemIndex) => {",
            "      const targetTabIndex = tabIndexForID(targetWindow, targetTabID);",
            "      if (targetTabIndex === 0) return;",
            "      try {",
        };
        body << c.operation << "        succeededTabIDs.push(targetTabID);" << "      } catch (error) {}" << "    });" << c.afterLoop
             << R"(    return succeededTabIDs.join("|");)";
        EXPECT_EQ(ChromeTabsService::jxaBatchScript(c.action, tabs, QStringLiteral("7\"")),
                  ChromeTabsService::jxaActionScript(body.join(QLatin1Char('\n'))));
        EXPECT_TRUE(ChromeTabsService::jxaBatchScript(c.action, tabs, "7").startsWith(frameHead));
    }
}

TEST_F(ChromeTabBatchActions, RequestsThatCannotBeCarriedOutFailWithoutAScript)
{
    EXPECT_EQ(service->performBatch(BrowserTabBatchAction::close, {}), ChromeTabBatchResult{});
    const QList<std::pair<const char*, QList<ChromeTabInfo>>> refused{
        {"twoWindows", {batchTab("7", "70", 1), batchTab("8", "80", 1)}},
        {"windowIDNotAnInteger", {batchTab("7x", "70", 1), batchTab("7x", "71", 2)}},
    };
    for (const auto& [name, tabs] : refused)
        for (const auto action : {BrowserTabBatchAction::duplicate, BrowserTabBatchAction::reload, BrowserTabBatchAction::close}) {
            QSet<QString> all;
            for (const ChromeTabInfo& tab : tabs)
                all.insert(tab.id);
            EXPECT_EQ(service->performBatch(action, tabs), (ChromeTabBatchResult{{}, all})) << name;
        }
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(tabURLs(201), QStringList({issues, docs, slow}));
}

TEST_F(ChromeTabBatchActions, ClosingRunsFromTheRightAndReportsEveryTabClosed)
{
    const ChromeTabBatchResult result
        = service->performBatch(BrowserTabBatchAction::close, {batchTab("7", "70", 1), batchTab("7", "72", 3)});
    EXPECT_EQ(result.succeededTabIDs, idSet({"7:70", "7:72"}));
    EXPECT_TRUE(result.failedTabIDs.isEmpty());
    EXPECT_EQ(tabURLs(201), QStringList({docs}));
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests()[0].parameters.value("tabIDs").toStringList(), QStringList({"72", "70"}));
    EXPECT_EQ(requests()[0].language, platform::ScriptLanguage::JavaScript);
    EXPECT_EQ(requests()[0].timeout, std::optional<Duration>(ChromeTabsService::batchTimeout(2)));
}

TEST_F(ChromeTabBatchActions, ReloadingSkipsATabClosedMeanwhileAndReportsItFailed)
{
    ASSERT_TRUE(desktop->closeTab(500, QStringLiteral("71")));
    const ChromeTabBatchResult result = service->performBatch(
        BrowserTabBatchAction::reload, {batchTab("7", "72", 3), batchTab("7", "70", 1), batchTab("7", "71", 2)});
    EXPECT_EQ(result.succeededTabIDs, idSet({"7:70", "7:72"}));
    EXPECT_EQ(result.failedTabIDs, idSet({"7:71"}));
    for (const auto& tab : desktop->browserWindowFor(201)->tabs)
        EXPECT_TRUE(tab.isLoading) << qPrintable(tab.id);
    EXPECT_EQ(requests().constLast().parameters.value("tabIDs").toStringList(), QStringList({"70", "71", "72"}));
}

TEST_F(ChromeTabBatchActions, DuplicatesOpenBesideTheirSourcesAndTheLowerOnesCopyEndsActive)
{
    ASSERT_TRUE(desktop->raiseWindow(202));
    const ChromeTabBatchResult result = service->performBatch(
        BrowserTabBatchAction::duplicate, {batchTab("7", "70", 1, issues), batchTab("7", "72", 3, slow)});
    EXPECT_EQ(result.succeededTabIDs, idSet({"7:70", "7:72"}));
    EXPECT_TRUE(result.failedTabIDs.isEmpty());
    EXPECT_EQ(tabURLs(201), QStringList({issues, issues, docs, slow, slow}));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 2) << "the copy of the first tab, made last";
    EXPECT_EQ(desktop->state().windows.first().number, 201u);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests()[0].language, platform::ScriptLanguage::AppleScript);
    EXPECT_EQ(requests()[0].source, ChromeTabsService::batchDuplicateScript(
                                        {batchTab("7", "72", 3, slow), batchTab("7", "70", 1, issues)}, 7));
}

TEST_F(ChromeTabBatchActions, AWindowTheAppleScriptCannotFindFallsBackToTheJXABatch)
{
    QStringList scripts;
    service->batchScriptRunner = [&](const QString& script) -> std::optional<QString> {
        scripts.append(script);
        return scripts.size() == 1 ? QStringLiteral("window-not-found\n") : QStringLiteral("72|99|\n");
    };
    const QList<ChromeTabInfo> tabs{batchTab("7", "70", 1), batchTab("7", "72", 3)};
    const ChromeTabBatchResult result = service->performBatch(BrowserTabBatchAction::duplicate, tabs);
    ASSERT_EQ(scripts.size(), 2);
    const QList<ChromeTabInfo> ordered{tabs[1], tabs[0]};
    EXPECT_EQ(scripts[0], ChromeTabsService::batchDuplicateScript(ordered, 7));
    EXPECT_EQ(scripts[1], ChromeTabsService::jxaBatchScript(BrowserTabBatchAction::duplicate, ordered, "7"));
    EXPECT_EQ(result.succeededTabIDs, idSet({"7:72"})) << "an id that was not asked for is ignored";
    EXPECT_EQ(result.failedTabIDs, idSet({"7:70"}));
    EXPECT_TRUE(requests().isEmpty());

    // The JXA batch against the browser puts its copies at the end of the window.
    service->batchScriptRunner = nullptr;
    desktop->scriptRunner().registerOperation(platform::ScriptOperation::chromiumBatchDuplicate,
                                              [](platform::SimulatedDesktop&, const platform::ScriptRequest&) {
                                                  return platform::ScriptResult(QStringLiteral("window-not-found\n"));
                                              });
    const ChromeTabBatchResult fallback
        = service->performBatch(BrowserTabBatchAction::duplicate, {batchTab("7", "70", 1, issues)});
    EXPECT_EQ(fallback.succeededTabIDs, idSet({"7:70"}));
    EXPECT_EQ(tabURLs(201), QStringList({issues, docs, slow, issues}));
    EXPECT_EQ(activeURL(201), issues);
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 4);
}

TEST_F(ChromeTabBatchActions, NoAnswerFailsEveryTabAndBatchesGetTimeByTheirSize)
{
    ASSERT_TRUE(desktop->quit(500, true));
    const QList<ChromeTabInfo> tabs{batchTab("7", "70", 1), batchTab("7", "71", 2)};
    EXPECT_EQ(service->performBatch(BrowserTabBatchAction::close, tabs), (ChromeTabBatchResult{{}, idSet({"7:70", "7:71"})}));
    service->batchScriptRunner = [](const QString&) { return std::optional<QString>(); };
    EXPECT_EQ(service->performBatch(BrowserTabBatchAction::reload, tabs), (ChromeTabBatchResult{{}, idSet({"7:70", "7:71"})}));

    EXPECT_EQ(ChromeTabsService::batchTimeout(0), ChromeTabsService::defaultScriptTimeout);
    EXPECT_EQ(ChromeTabsService::batchTimeout(3), ChromeTabsService::defaultScriptTimeout + seconds(3));
    EXPECT_EQ(ChromeTabsService::batchTimeout(100000), ChromeTabsService::maximumBatchTimeout);
}
