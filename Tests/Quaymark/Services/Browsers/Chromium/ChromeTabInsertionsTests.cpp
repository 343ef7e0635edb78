#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

#include <QFile>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

QString insertionGolden(const char* name)
{
    QFile file(QStringLiteral(QUAYMARK_TEST_FIXTURES "/ChromeScripts/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

class CannedInsertionRunner final : public ScriptRunner {
public:
    explicit CannedInsertionRunner(QStringList answers) : m_answers(std::move(answers)) {}
    QCoro::Task<ScriptResult> run(ScriptRequest request) override
    {
        requests.append(request);
        co_return (m_answers.isEmpty() ? QString() : m_answers.takeFirst()) + QLatin1Char('\n');
    }
    QList<ScriptRequest> requests;

private:
    QStringList m_answers;
};

std::shared_ptr<SimulatedDesktop> insertionDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/chrome-media.json"));
    EXPECT_TRUE(desktop.has_value()) << qPrintable(desktop.error().message());
    return desktop.value_or(nullptr);
}

std::shared_ptr<ScriptRunner> insertionRunnerOf(SimulatedDesktop& desktop)
{
    return std::shared_ptr<ScriptRunner>(&desktop.scriptRunner(), [](ScriptRunner*) {});
}

ChromeTabInfo insertionTab(const QString& windowID, const QString& tabID, int index, const QString& url = {})
{
    ChromeTabInfo tab;
    tab.id = windowID + QLatin1Char(':') + tabID;
    tab.chromeWindowID = windowID;
    tab.chromeTabID = tabID;
    tab.index = index;
    tab.url = url;
    return tab;
}

QStringList insertionTabIDs(const SimulatedDesktop& desktop, quint32 windowNumber)
{
    QStringList ids;
    for (const auto& tab : desktop.browserWindowFor(windowNumber)->tabs)
        ids << tab.id;
    return ids;
}

} // namespace

TEST(ChromeTabInsertionResult, ReadsThreePiecesWithANumericPosition)
{
    struct Case {
        const char* answer;
        std::optional<ChromeTabInsertionResult> expected;
    };
    const QList<Case> cases = {
        {"12|34|5", ChromeTabInsertionResult{"12", "34", 5}},
        {"12|34|5\n", ChromeTabInsertionResult{"12", "34", 5}},
        {"  12|34|-2 ", ChromeTabInsertionResult{"12", "34", -2}},
        {"12|34", std::nullopt},
        {"12|34|5|6", std::nullopt},
        {"12|34|", std::nullopt},
        {"12|34|x", std::nullopt},
        {"12|34|99999999999999999999", std::nullopt},
        {"|34|5", std::nullopt}, // an empty id names no window
        {"", std::nullopt},
        {"0", std::nullopt},
        {"window-not-found", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromeTabsService::parseInsertionResult(QString::fromUtf8(c.answer)), c.expected) << c.answer;
}

TEST(ChromeTabInsertionScripts, AreExactWithHostileValuesEncoded)
{
    struct Case {
        QString windowID;
        QString tabID;
        QString url;
        QString jsWindow, jsURL;         // the JavaScript literals
        QString asTab, asURL;            // the AppleScript literals
    };
    const QList<Case> cases = {
        {"12", "34", "https://a.example/", R"("12")", R"("https://a.example/")", R"("34")", R"("https://a.example/")"},
        {"7", "1\"2", "https://a.example/?q=\"x\"\\y", R"("7")", R"("https://a.example/?q=\"x\"\\y")", R"("1\"2")",
         R"("https://a.example/?q=\"x\"\\y")"},
        // Line breaks stay inside the literal as escapes in both languages.
        {"-3", "5\n6", "https://a.example/\r\nend", R"("-3")", R"("https://a.example/\r\nend")", R"("5\n6")",
         R"("https://a.example/\r\nend")"},
        // No address opens the new-tab page.
        {"9", "10", "", R"("9")", R"("chrome://newtab/")", R"("10")", R"("chrome://newtab/")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabID.toStdString());
        const ChromeTabInfo tab = insertionTab(c.windowID, c.tabID, 4, c.url);
        QString append = insertionGolden("append-tab-body.js");
        append.replace(QStringLiteral("\"«windowID»\""), c.jsWindow).replace(QStringLiteral("\"«url»\""), c.jsURL);
        EXPECT_EQ(ChromeTabsService::appendTabBody(c.windowID, tab.url.isEmpty() ? ChromeTabsService::newTabAddress : tab.url), append);

        QString incognito = insertionGolden("open-in-incognito-body.js");
        incognito.replace(QStringLiteral("\"«url»\""), c.jsURL);
        EXPECT_EQ(ChromeTabsService::openInIncognitoBody(tab), incognito);

        const QString number = QString::number(c.windowID.toLongLong());
        QString after = insertionGolden("new-tab-after.applescript");
        after.replace(QStringLiteral("«windowNumber»"), number)
            .replace(QStringLiteral("\"«tabID»\""), c.asTab)
            .replace(QStringLiteral("«tabIndex»"), QStringLiteral("4"));
        EXPECT_EQ(ChromeTabsService::newTabAfterScript(tab), std::optional<QString>(after));

        QString duplicate = insertionGolden("duplicate.applescript");
        duplicate.replace(QStringLiteral("«windowNumber»"), number)
            .replace(QStringLiteral("\"«tabID»\""), c.asTab)
            .replace(QStringLiteral("\"«url»\""), c.asURL);
        EXPECT_EQ(ChromeTabsService::duplicateScript(tab), std::optional<QString>(duplicate));
    }
}

TEST(ChromeTabInsertionScripts, InvalidTargetsRunNoScript)
{
    auto runner = std::make_shared<CannedInsertionRunner>(QStringList{});
    const ChromeTabsService service(runner);
    for (const char* windowID : {"", "abc", "1.5", "12a", "99999999999999999999"}) {
        ChromeWindowTabsInfo window;
        window.chromeWindowID = QString::fromLatin1(windowID);
        EXPECT_EQ(service.newTab(window), std::nullopt) << windowID;
        EXPECT_EQ(service.newTabAfter(insertionTab(window.chromeWindowID, "1", 1)), std::nullopt) << windowID;
        EXPECT_EQ(service.duplicate(insertionTab(window.chromeWindowID, "1", 1)), std::nullopt) << windowID;
    }
    EXPECT_EQ(service.newTabAfter(insertionTab("7", "1", 0)), std::nullopt);
    EXPECT_EQ(service.duplicate(insertionTab("7", "1", 0)), std::nullopt);
    EXPECT_EQ(service.duplicate(insertionTab("7", "", 2)), std::nullopt);
    EXPECT_TRUE(runner->requests.isEmpty());
}

TEST(ChromeTabInsertionScripts, AWindowTheAppleScriptCannotFindIsRetriedAtTheEndOfTheWindow)
{
    auto runner = std::make_shared<CannedInsertionRunner>(
        QStringList{"window-not-found", "7|99|4", "window-not-found\n", "7|100|5", "window-not-found", ""});
    const ChromeTabsService service(runner);
    EXPECT_EQ(service.newTabAfter(insertionTab("7", "70", 1)), (ChromeTabInsertionResult{"7", "99", 4}));
    EXPECT_EQ(service.duplicate(insertionTab("7", "70", 1, "https://a.example/")), (ChromeTabInsertionResult{"7", "100", 5}));
    EXPECT_EQ(service.duplicate(insertionTab("7", "70", 1)), std::nullopt);
    ASSERT_EQ(runner->requests.size(), 6);
    EXPECT_EQ(runner->requests[1].operation, ScriptOperation::chromiumAppendTab);
    EXPECT_EQ(runner->requests[1].source, ChromeTabsService::jxaActionScript(ChromeTabsService::appendTabBody("7", "chrome://newtab/")));
    EXPECT_EQ(runner->requests[3].source, ChromeTabsService::jxaActionScript(ChromeTabsService::appendTabBody("7", "https://a.example/")));
    // Every call has a bounded time-out.
    for (const ScriptRequest& request : runner->requests)
        EXPECT_EQ(request.timeout, std::optional<Duration>(ChromeTabsService::defaultScriptTimeout));
}

TEST(ChromeTabInsertions, NewTabsLandAtTheEndOrRightAfterTheirTab)
{
    auto desktop = insertionDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService service(insertionRunnerOf(*desktop));
    // Window 7 (number 201) is the back window.
    ChromeWindowTabsInfo window;
    window.chromeWindowID = QStringLiteral("7");
    const auto appended = service.newTab(window);
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->chromeWindowID, QStringLiteral("7"));
    EXPECT_EQ(appended->index, 4);
    EXPECT_EQ(insertionTabIDs(*desktop, 201).last(), appended->chromeTabID);
    EXPECT_EQ(desktop->browserWindowFor(201)->tabs.last().url, QStringLiteral("chrome://newtab/"));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 4);
    EXPECT_EQ(desktop->windowsOf(500).first()->number, 201u); // brought to the front

    // Tab 72 now sits at 3 although the caller remembers it at 1: the new tab follows it.
    const auto after = service.newTabAfter(insertionTab("7", "72", 1));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->index, 4);
    EXPECT_EQ(insertionTabIDs(*desktop, 201).at(3), after->chromeTabID);
    EXPECT_EQ(insertionTabIDs(*desktop, 201).at(2), QStringLiteral("72"));

    // A tab that is gone: after its cached position, clamped to the last tab.
    const int count = int(insertionTabIDs(*desktop, 201).size());
    const auto gone = service.newTabAfter(insertionTab("7", "999", 40));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->index, count + 1);
    EXPECT_EQ(insertionTabIDs(*desktop, 201).last(), gone->chromeTabID);

    // A window that does not exist anywhere gives nothing, after the one retry.
    const qsizetype before = desktop->scriptRunner().requests().size();
    EXPECT_EQ(service.newTabAfter(insertionTab("77", "1", 1)), std::nullopt);
    EXPECT_EQ(desktop->scriptRunner().requests().size(), before + 2);
}

TEST(ChromeTabInsertions, DuplicatesOpenNextToTheirTabAndNeverForAGoneTab)
{
    auto desktop = insertionDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService service(insertionRunnerOf(*desktop));
    const auto copy = service.duplicate(insertionTab("8", "80", 1, "https://clips.example.org/1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->index, 2);
    EXPECT_EQ(insertionTabIDs(*desktop, 202).at(1), copy->chromeTabID);
    EXPECT_EQ(desktop->browserWindowFor(202)->tabs.at(1).url, QStringLiteral("https://clips.example.org/1"));

    const auto blank = service.duplicate(insertionTab("8", "81", 3));
    ASSERT_TRUE(blank);
    EXPECT_EQ(desktop->browserWindowFor(202)->tabs.at(blank->index - 1).url, QStringLiteral("chrome://newtab/"));

    const QStringList beforeGone = insertionTabIDs(*desktop, 202);
    EXPECT_EQ(service.duplicate(insertionTab("8", "999", 1)), std::nullopt);
    EXPECT_EQ(insertionTabIDs(*desktop, 202), beforeGone);
}

TEST(ChromeTabInsertions, IncognitoTabsGoToTheFirstIncognitoWindowOrANewOne)
{
    auto desktop = insertionDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService service(insertionRunnerOf(*desktop));
    const auto incognitoWindows = [&] {
        QList<const SimulatedBrowserWindow*> found;
        for (const auto& w : desktop->runningApplication(500)->browserWindows)
            if (w.mode == QLatin1String("incognito"))
                found.append(&w);
        return found;
    };
    ASSERT_TRUE(incognitoWindows().isEmpty());
    EXPECT_TRUE(service.openInIncognito(insertionTab("7", "70", 1, "https://radio.example.org/")));
    ASSERT_EQ(incognitoWindows().size(), 1);
    EXPECT_EQ(incognitoWindows().first()->tabs.first().url, QStringLiteral("https://radio.example.org/"));

    EXPECT_TRUE(service.openInIncognito(insertionTab("7", "71", 2)));
    ASSERT_EQ(incognitoWindows().size(), 1);
    const auto* window = incognitoWindows().first();
    ASSERT_EQ(window->tabs.size(), 2);
    EXPECT_EQ(window->tabs.last().url, QStringLiteral("chrome://newtab/"));
    EXPECT_EQ(window->activeTabIndex, 2);
    EXPECT_EQ(service.frontWindowID(), std::optional<QString>(window->id));

    desktop->quit(500, true);
    EXPECT_FALSE(service.openInIncognito(insertionTab("7", "70", 1)));
    ChromeWindowTabsInfo gone;
    gone.chromeWindowID = QStringLiteral("7");
    EXPECT_EQ(service.newTab(gone), std::nullopt);
    EXPECT_EQ(service.frontWindowID(), std::nullopt);
}
