#include "Processes/OsascriptScriptRunner.hpp"

#include "Support/FakeScriptInterpreter.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;
using namespace std::chrono_literals;

namespace {

ScriptResult runScript(const OsascriptScriptRunner& runner, const QString& source,
                       ScriptLanguage language = ScriptLanguage::JavaScript, std::optional<Duration> timeout = seconds(10))
{
    ScriptRequest request;
    request.language = language;
    request.source = source;
    request.timeout = timeout;
    return QCoro::waitFor(const_cast<OsascriptScriptRunner&>(runner).run(std::move(request)));
}

QStringList nulSeparated(const QString& text)
{
    QStringList parts = text.split(QChar(u'\0'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

class OsascriptScriptRunnerTest : public ::testing::Test {
protected:
    test::FakeScriptInterpreter interpreter;
    OsascriptScriptRunner runner{interpreter.path()};
};

} // namespace

TEST_F(OsascriptScriptRunnerTest, ScriptTravelsWholeAsOneArgumentAfterTheLanguage)
{
    const QString hostile = QStringLiteral("args \"quoted\" 'single' \\ back\nnext line $(rm -rf /) `x` ; | &");
    struct Case {
        ScriptLanguage language;
        QStringList expected;
    };
    const Case cases[] = {
        {ScriptLanguage::JavaScript, {"-l", "JavaScript", "-e", hostile}},
        {ScriptLanguage::AppleScript, {"-e", hostile}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OsascriptScriptRunner::arguments(c.language, hostile), c.expected);
        const ScriptResult result = runScript(runner, hostile, c.language);
        ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
        EXPECT_EQ(nulSeparated(*result), c.expected);
    }
}

TEST_F(OsascriptScriptRunnerTest, TheScriptsOwnArgumentsFollowADoubleDash)
{
    ScriptRequest request;
    request.source = QStringLiteral("args");
    // The stand-in acts on its last argument: "args..." prints them all.
    request.arguments = {QStringLiteral("-e"), QStringLiteral("My \"Files\""), QStringLiteral("args -21")};
    const ScriptResult result = QCoro::waitFor(runner.run(std::move(request)));
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(nulSeparated(*result), (QStringList{"-e", "args", "--", "-e", "My \"Files\"", "args -21"}));
}

TEST_F(OsascriptScriptRunnerTest, OutputArrivesWholeAndEmptyOutputIsNotAFailure)
{
    const ScriptResult big = runScript(runner, QStringLiteral("big"));
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->size(), 200000); // far more than a pipe holds
    EXPECT_EQ(big->count(QLatin1Char('x')), 200000);

    const ScriptResult empty = runScript(runner, QStringLiteral("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    const ScriptResult echoed = runScript(runner, QStringLiteral("ünïcode ✓"));
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(*echoed, QStringLiteral("ünïcode ✓\n"));
}

TEST_F(OsascriptScriptRunnerTest, FailuresCarryTheStatusAndTheDecodedErrorText)
{
    struct Case {
        const char* script;
        int status;
        bool hasText;
    };
    for (const Case& c : {Case{"fail", 1, true}, Case{"badutf8", 2, false}}) {
        const ScriptResult result = runScript(runner, QString::fromLatin1(c.script));
        ASSERT_FALSE(result.has_value()) << c.script;
        EXPECT_EQ(result.error().kind, ScriptErrorKind::ExitStatus) << c.script;
        EXPECT_EQ(result.error().status, c.status) << c.script;
        EXPECT_EQ(result.error().message.startsWith(QLatin1String("execution error")), c.hasText) << c.script;
        if (!c.hasText) {
            EXPECT_TRUE(result.error().message.isEmpty());
        }
    }
}

TEST_F(OsascriptScriptRunnerTest, AHangingChildIsKilledAtItsTimeOutAndTheNextCallRuns)
{
    QElapsedTimer timer;
    timer.start();
    // The child ignores SIGTERM: only the kill after the grace ends it.
    const ScriptResult hung = runScript(runner, QStringLiteral("hang"), ScriptLanguage::JavaScript, Duration(300));
    const qint64 elapsed = timer.elapsed();
    ASSERT_FALSE(hung.has_value());
    EXPECT_EQ(hung.error().kind, ScriptErrorKind::TimedOut);
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 5000);

    const ScriptResult next = runScript(runner, QStringLiteral("still here"));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, QStringLiteral("still here\n"));
}

TEST(OsascriptScriptRunner, AMissingInterpreterIsSaidSo)
{
    const OsascriptScriptRunner missing(QStringLiteral("/nonexistent/osascript"));
    const ScriptResult result = runScript(missing, QStringLiteral("anything"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ScriptErrorKind::InterpreterMissing);
}
