#include "Processes/MissingInterpreterScriptRunner.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

struct Case {
    const char* name;
    QString bundle;
    ScriptLanguage language;
    QString operation;
    std::optional<Duration> timeout;
};

// Reads and changes of every kind the program sends: each ends at once with InterpreterMissing
// and the same words, and the answer's generation never moves, so a reader that keeps answers by
// it asks once.
TEST(MissingInterpreterScriptRunner, AnswersEveryRequestThatNoInterpreterRuns)
{
    const QList<Case> cases{
        {"chrome tabs", QStringLiteral("com.google.Chrome"), ScriptLanguage::JavaScript, ScriptOperation::chromiumWindowsAndTabs, seconds(10)},
        {"chrome playback", QStringLiteral("com.google.Chrome"), ScriptLanguage::JavaScript, ScriptOperation::chromiumPlaybackCandidates, std::nullopt},
        {"dia tabs", QStringLiteral("company.thebrowser.dia"), ScriptLanguage::AppleScript, ScriptOperation::diaWindowsAndTabs, seconds(2)},
        {"safari addresses", QStringLiteral("com.apple.Safari"), ScriptLanguage::AppleScript, ScriptOperation::safariTabURLs, seconds(10)},
        {"dark mode", QStringLiteral("com.apple.systemevents"), ScriptLanguage::AppleScript, ScriptOperation::systemEventsSetDarkMode, seconds(5)},
        {"output muted", QString(), ScriptLanguage::AppleScript, ScriptOperation::volumeOutputMuted, seconds(5)},
        {"no operation", QString(), ScriptLanguage::AppleScript, QString(), std::nullopt},
    };
    MissingInterpreterScriptRunner runner;
    const std::optional<quint64> generation = runner.answerGeneration(ScriptOperation::chromiumWindowsAndTabs);
    ASSERT_TRUE(generation.has_value());
    quint64 asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRequest request;
        request.targetBundleIdentifier = c.bundle;
        request.language = c.language;
        request.operation = c.operation;
        request.source = QStringLiteral("tell application id \"%1\" to get name").arg(c.bundle);
        request.timeout = c.timeout;
        const ScriptResult result = QCoro::waitFor(runner.run(std::move(request)));
        ASSERT_FALSE(result.has_value()) << result->toStdString();
        EXPECT_EQ(result.error().kind, ScriptErrorKind::InterpreterMissing);
        EXPECT_EQ(result.error().message, MissingInterpreterScriptRunner::message);
        EXPECT_EQ(runner.requestCount(), ++asked);
        EXPECT_EQ(runner.answerGeneration(c.operation), generation);
    }
}

} // namespace
