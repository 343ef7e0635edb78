#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

std::shared_ptr<SimulatedDesktop> scriptDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
    if (!desktop)
        quaymark::test_checks::endCase(desktop.error().message().toStdString());
    return *desktop;
}

ScriptRequest chromeRequest(const QString& operation, QVariantMap parameters = {})
{
    ScriptRequest request;
    request.targetBundleIdentifier = QStringLiteral("com.google.Chrome");
    request.language = ScriptLanguage::JavaScript;
    request.source = QStringLiteral("const chrome = Application(\"Google Chrome\");");
    request.operation = operation;
    request.parameters = std::move(parameters);
    return request;
}

ScriptResult run(SimulatedDesktop& desktop, ScriptRequest request)
{
    return QCoro::waitFor(desktop.scriptRunner().run(std::move(request)));
}

QJsonArray windowsOf(SimulatedDesktop& desktop)
{
    const auto result = run(desktop, chromeRequest(ScriptOperation::chromiumWindowsAndTabs));
    EXPECT_TRUE(result.has_value());
    EXPECT_TRUE(result.value_or(QString()).endsWith(QLatin1Char('\n')));
    return QJsonDocument::fromJson(result.value_or(QString()).toUtf8()).array();
}

} // namespace

TEST(SimulatedScriptRunner, ListsChromiumWindowsFrontToBackWithTheirTabs)
{
    auto desktop = scriptDesktop();
    const QJsonArray windows = windowsOf(*desktop);
    ASSERT_EQ(windows.size(), 2);

    const QJsonObject first = windows[0].toObject();
    EXPECT_EQ(first[QStringLiteral("chromeWindowID")].toString(), QStringLiteral("7"));
    EXPECT_EQ(first[QStringLiteral("index")].toInt(), 1);
    EXPECT_EQ(first[QStringLiteral("activeTabIndex")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("activeTitle")].toString(), QStringLiteral("Docs"));
    EXPECT_EQ(first[QStringLiteral("mode")].toString(), QStringLiteral("normal"));
    EXPECT_EQ(first[QStringLiteral("bounds")].toObject(),
              QJsonObject({{"x", 40}, {"y", 40}, {"width", 1200}, {"height", 800}}));
    const QJsonArray tabs = first[QStringLiteral("tabs")].toArray();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[2].toObject(), QJsonObject({{"chromeTabID", "72"}, {"index", 3}, {"title", "Loading page"},
                                               {"url", "https://slow.example.org/"}, {"loading", true}}));
    EXPECT_EQ(windows[1].toObject()[QStringLiteral("mode")].toString(), QStringLiteral("incognito"));

    // Raising the second window changes the order the browser reports.
    desktop->raiseWindow(202);
    EXPECT_EQ(windowsOf(*desktop)[0].toObject()[QStringLiteral("chromeWindowID")].toString(), QStringLiteral("8"));

    // Titles arrive clipped to 300 code units; addresses whole.
    const QString longTitle(500, QLatin1Char('t'));
    const QString longUrl = QStringLiteral("https://example.org/") + QString(400, QLatin1Char('p'));
    ASSERT_TRUE(desktop->updateTab(500, QStringLiteral("80"), longTitle, longUrl));
    const QJsonObject privateWindow = windowsOf(*desktop)[0].toObject();
    EXPECT_EQ(privateWindow[QStringLiteral("activeTitle")].toString().size(), 300);
    EXPECT_EQ(privateWindow[QStringLiteral("tabs")].toArray()[0].toObject()[QStringLiteral("url")].toString(), longUrl);
}

TEST(SimulatedScriptRunner, AnswersAsTheBrowserWouldWhenItIsNotRunning)
{
    auto desktop = scriptDesktop();
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumWindowCount)).value(), QStringLiteral("2\n"));
    ASSERT_TRUE(desktop->quit(500, true));
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumWindowsAndTabs)).value(), QStringLiteral("[]\n"));
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumWindowCount)).value(), QStringLiteral("-1\n"));
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateTab,
                                          {{"chromeWindowID", "7"}, {"chromeTabID", "70"}})).value(), QStringLiteral("\n"));
}

TEST(SimulatedScriptRunner, ActivatesATabByIdentityOrByItsAddress)
{
    auto desktop = scriptDesktop();
    desktop->activate(401);
    desktop->setWindowMinimized(201, true);

    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateTab,
                                          {{"chromeWindowID", "7"}, {"chromeTabID", "72"}})).value(), QStringLiteral("1\n"));
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 3);
    EXPECT_EQ(desktop->frontmostPid(), 500);
    EXPECT_TRUE(desktop->window(201)->isMinimized); // selecting a tab leaves a minimised window so

    // A stale tab id falls back to the first tab whose address matches, letter case and default port aside.
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateTab,
                                          {{"chromeWindowID", "7"}, {"chromeTabID", "999"},
                                           {"fallbackURL", "HTTPS://Private.Example.org:443"}})).value(), QStringLiteral("1\n"));
    EXPECT_EQ(desktop->state().windows.first().number, 202u);
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateTab,
                                          {{"chromeWindowID", "7"}, {"chromeTabID", "999"}})).value(), QStringLiteral("0\n"));
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateWindow, {{"chromeWindowID", "7"}})).value(), QStringLiteral("1\n"));
    EXPECT_EQ(desktop->state().windows.first().number, 201u);
    EXPECT_FALSE(desktop->window(201)->isMinimized);
    EXPECT_EQ(run(*desktop, chromeRequest(ScriptOperation::chromiumActivateWindow, {{"chromeWindowID", "x"}})).value(), QStringLiteral("0\n"));
}

TEST(SimulatedScriptRunner, FailsLikeTheInterpreterForMissingTargetsAndPermissions)
{
    auto desktop = scriptDesktop();
    auto unknown = chromeRequest(ScriptOperation::chromiumWindowCount);
    unknown.targetBundleIdentifier = QStringLiteral("com.example.Nowhere");
    const auto notFound = run(*desktop, unknown);
    ASSERT_FALSE(notFound.has_value());
    EXPECT_EQ(notFound.error().kind, ScriptErrorKind::ExitStatus);
    EXPECT_TRUE(notFound.error().message.contains(QStringLiteral("(-2700)")));

    desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), PermissionStatus::Denied);
    const auto denied = run(*desktop, chromeRequest(ScriptOperation::chromiumWindowsAndTabs));
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().message, QStringLiteral("execution error: Not authorized to send Apple events to Google Chrome. (-1743)"));

    // Not yet asked: the system asks and the simulated user agrees.
    desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), PermissionStatus::NotDetermined);
    EXPECT_TRUE(run(*desktop, chromeRequest(ScriptOperation::chromiumWindowCount)).has_value());
    EXPECT_EQ(desktop->state().permissions.automation.value(QStringLiteral("com.google.Chrome")), PermissionStatus::Allowed);

    const auto unsupported = run(*desktop, chromeRequest(QStringLiteral("chromium.paintItBlack")));
    ASSERT_FALSE(unsupported.has_value());
    EXPECT_EQ(unsupported.error().kind, ScriptErrorKind::UnsupportedOperation);
    EXPECT_EQ(desktop->scriptRunner().requests().size(), 4);
}

TEST(SimulatedScriptRunner, AnApplicationThatDoesNotAnswerRunsIntoTheTimeOut)
{
    auto desktop = scriptDesktop();
    desktop->scriptRunner().setUnresponsive(QStringLiteral("com.google.Chrome"), true);
    auto request = chromeRequest(ScriptOperation::chromiumWindowCount);
    request.timeout = std::chrono::milliseconds(40);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto result = run(*desktop, request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ScriptErrorKind::TimedOut);
    EXPECT_GE(elapsed.elapsed(), 35);

    // Later operations of other issues plug in by name.
    desktop->scriptRunner().setUnresponsive(QStringLiteral("com.google.Chrome"), false);
    desktop->scriptRunner().registerOperation(QStringLiteral("test.echo"), [](SimulatedDesktop&, const ScriptRequest& r) -> ScriptResult {
        return r.parameters.value(QStringLiteral("text")).toString() + QLatin1Char('\n');
    });
    EXPECT_EQ(run(*desktop, chromeRequest(QStringLiteral("test.echo"), {{"text", "hello"}})).value(), QStringLiteral("hello\n"));
}

TEST(SimulatedScriptRunner, AReadOnlyAnswerIsGivenAgainUntilTheDesktopChanges)
{
    auto desktop = scriptDesktop();
    const auto read = [&] { return run(*desktop, chromeRequest(ScriptOperation::chromiumWindowsAndTabs)).value_or(QString()); };
    const QString first = read();
    EXPECT_EQ(read(), first);
    EXPECT_EQ(desktop->scriptRunner().repeatedAnswers(), 1);

    // Each kind of change is seen by the next read.
    struct Change {
        const char* name;
        std::function<bool()> apply;
        QString expected;
    };
    const std::vector<Change> changes{
        {"retitled tab", [&] { return desktop->updateTab(500, QStringLiteral("72"), QStringLiteral("Renamed"), QStringLiteral("https://slow.example.org/")); },
         QStringLiteral("Renamed")},
        {"closed tab", [&] { return desktop->closeTab(500, QStringLiteral("72")); }, QString()},
        {"window to front", [&] { return desktop->raiseWindow(202); }, QString()},
    };
    QString before = read();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int repeated = desktop->scriptRunner().repeatedAnswers();
        ASSERT_TRUE(change.apply());
        const QString after = read();
        EXPECT_NE(after, before);
        if (!change.expected.isEmpty()) {
            EXPECT_TRUE(after.contains(change.expected));
        }
        EXPECT_EQ(desktop->scriptRunner().repeatedAnswers(), repeated);
        before = after;
    }
    // Another request of the same operation is answered on its own.
    const auto other = run(*desktop, chromeRequest(ScriptOperation::chromiumWindowsAndTabs, {{"extra", "1"}}));
    EXPECT_EQ(other.value_or(QString()), before);
    EXPECT_EQ(read(), before);
}

TEST(SimulatedScriptRunner, TheAnswerGenerationOfAReadStaysUntilItsAnswerMayChange)
{
    auto desktop = scriptDesktop();
    SimulatedScriptRunner& runner = desktop->scriptRunner();
    EXPECT_FALSE(runner.answerGeneration(ScriptOperation::chromiumActivateTab).has_value()) << "an action has none";
    const auto generation = [&] { return runner.answerGeneration(ScriptOperation::chromiumWindowsAndTabs); };
    ASSERT_TRUE(generation().has_value());
    (void)windowsOf(*desktop);
    const std::optional<quint64> settled = generation();
    (void)windowsOf(*desktop);
    EXPECT_EQ(generation(), settled) << "a read changes nothing";

    // Each change of what the answer is made of moves it, and the answer then differs or fails.
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"retitled tab", [&] { desktop->updateTab(500, QStringLiteral("72"), QStringLiteral("Renamed"), QStringLiteral("https://slow.example.org/")); }},
        {"window to front", [&] { desktop->raiseWindow(202); }},
        {"browser stops answering", [&] { runner.setUnresponsive(QStringLiteral("com.google.Chrome"), true); }},
        {"browser answers again", [&] { runner.setUnresponsive(QStringLiteral("com.google.Chrome"), false); }},
        {"a failing step", [&] { runner.setFailingStep(ScriptOperation::chromiumWindowsAndTabs, QStringLiteral("tabs")); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::optional<quint64> before = generation();
        change.apply();
        EXPECT_NE(generation(), before);
    }
}
