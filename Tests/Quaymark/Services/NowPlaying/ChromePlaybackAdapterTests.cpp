#include "Services/NowPlaying/ChromePlaybackAdapter.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"

#include <gtest/gtest.h>

#include <mutex>

using namespace quaymark;
using ReadKind = ChromePlaybackReadResult::Kind;
using ScriptKind = ChromePlaybackScriptResult::Kind;

namespace chrome_playback_adapter_tests {

const ChromePlaybackCandidate tab{QStringLiteral("Google Chrome"), QStringLiteral("2"), QStringLiteral("22"), 3, 1};

struct ScriptResultCase {
    const char* name;
    platform::ScriptResult result;
    ChromePlaybackScriptResult expected;
};

TEST(ChromePlaybackScriptResult, MapsTheRunnersAnswer)
{
    using platform::ScriptError;
    using platform::ScriptErrorKind;
    const ScriptResultCase cases[] = {
        {"output trimmed", QStringLiteral("  [1]\n\n"), ChromePlaybackScriptResult::output(QStringLiteral("[1]"))},
        {"empty output", QString(), ChromePlaybackScriptResult::output(QString())},
        {"time-out", std::unexpected(ScriptError{ScriptErrorKind::TimedOut, -1, {}}), ChromePlaybackScriptResult::timedOut()},
        {"error status", std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1, "boom"}), ChromePlaybackScriptResult::failed()},
        {"no interpreter", std::unexpected(ScriptError{ScriptErrorKind::InterpreterMissing, -1, {}}), ChromePlaybackScriptResult::failed()},
        {"unsupported", std::unexpected(ScriptError{ScriptErrorKind::UnsupportedOperation, 1, {}}), ChromePlaybackScriptResult::failed()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChromePlaybackScriptReader::scriptResult(c.result), c.expected) << c.name;
}

struct ReadCase {
    const char* name;
    ChromePlaybackScriptResult result;
    ReadKind expected;
};

TEST(ChromePlaybackReadResult, MapsOutputsToOutcomes)
{
    const auto out = [](const char* text) { return ChromePlaybackScriptResult::output(QString::fromUtf8(text)); };
    const ReadCase cases[] = {
        {"null", out("null"), ReadKind::noMedia},
        {"empty", out(""), ReadKind::noMedia},
        {"disabled in quotes", out("\"javascript-disabled\""), ReadKind::javaScriptDisabled},
        {"bare word", out("javascript-disabled"), ReadKind::noMedia},
        {"other string", out("\"hello\""), ReadKind::noMedia},
        {"array", out("[]"), ReadKind::noMedia},
        {"missing title", out(R"({"subtitle":"","url":"https://a.example/","duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"title not text", out(R"({"title":5,"subtitle":"","url":"https://a.example/","duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"duration missing", out(R"({"title":"t","subtitle":"","url":"https://a.example/","elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"playing not bool", out(R"({"title":"t","subtitle":"","url":"https://a.example/","duration":0,"elapsed":0,"isPlaying":1})"), ReadKind::noMedia},
        {"artwork a number", out(R"({"title":"t","subtitle":"","url":"https://a.example/","artworkURL":3,"duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"url not a url", out(R"({"title":"t","subtitle":"","url":"http://exa mple.com/%zz","duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"url empty", out(R"({"title":"t","subtitle":"","url":"","duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::noMedia},
        {"complete", out(R"({"title":"t","subtitle":"","url":"https://a.example/","duration":0,"elapsed":0,"isPlaying":true})"), ReadKind::source},
        {"timed out", ChromePlaybackScriptResult::timedOut(), ReadKind::timedOut},
        {"failed", ChromePlaybackScriptResult::failed(), ReadKind::failed},
    };
    for (const auto& c : cases) {
        const auto result = ChromePlaybackScriptReader::readResult(c.result, tab);
        EXPECT_EQ(result.kind, c.expected) << c.name;
        EXPECT_EQ(result.source.has_value(), c.expected == ReadKind::source) << c.name;
    }
}

TEST(ChromePlaybackReadResult, SourceTakesTheCandidateAndTheCleanedPayload)
{
    const auto result = ChromePlaybackScriptReader::readResult(
        ChromePlaybackScriptResult::output(QStringLiteral(
            R"({"title":"  Song \"One\" - YouTube ","subtitle":"Artist · Album","url":"https://www.youtube.com/watch?v=abc",)"
            R"("artworkURL":"https://i.example/a.jpg","duration":215.5,"elapsed":12.25,"isPlaying":false})")),
        tab);
    ASSERT_EQ(result.kind, ReadKind::source);
    ChromePlaybackSource expected;
    expected.browserName = tab.browserName;
    expected.windowID = tab.windowID;
    expected.tabID = tab.tabID;
    expected.tabIndex = tab.tabIndex;
    expected.title = QStringLiteral("Song \"One\"");
    expected.subtitle = QStringLiteral("Artist · Album");
    expected.url = QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    expected.artworkURL = QUrl(QStringLiteral("https://i.example/a.jpg"));
    expected.duration = 215.5;
    expected.elapsed = 12.25;
    expected.isPlaying = false;
    EXPECT_EQ(result.source, expected);
}

TEST(ChromePlaybackReadResult, ArtworkThatIsMissingNullOrUnparseableLeavesNone)
{
    for (const char* artwork : {"", R"("artworkURL":null,)", R"("artworkURL":"http://exa mple/%zz",)", R"("artworkURL":"",)"}) {
        const auto result = ChromePlaybackScriptReader::readResult(
            ChromePlaybackScriptResult::output(QStringLiteral(R"({"title":"t","subtitle":"s","url":"https://a.example/",%1)"
                                                              R"("duration":1,"elapsed":0,"isPlaying":true})")
                                                   .arg(QString::fromUtf8(artwork))),
            tab);
        ASSERT_EQ(result.kind, ReadKind::source) << artwork;
        EXPECT_FALSE(result.source->artworkURL.has_value()) << artwork;
    }
}

TEST(ChromePlaybackCandidates, DecodesOnlyArraysOfCompleteCandidates)
{
    const QString name = QStringLiteral("Microsoft Edge");
    const auto out = [](const char* text) { return ChromePlaybackScriptResult::output(QString::fromUtf8(text)); };
    const auto listed = ChromePlaybackScriptReader::candidates(
        out(R"([{"windowID":"1","tabID":"11","tabIndex":2,"priority":0},{"windowID":"4","tabID":"9","tabIndex":1,"priority":2}])"), name);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (QList<ChromePlaybackCandidate>{{name, "1", "11", 2, 0}, {name, "4", "9", 1, 2}}));
    EXPECT_EQ(ChromePlaybackScriptReader::candidates(out("[]"), name), QList<ChromePlaybackCandidate>{});

    const struct {
        const char* name;
        ChromePlaybackScriptResult result;
    } refused[] = {
        {"object", out(R"({"windowID":"1","tabID":"11","tabIndex":2,"priority":0})")},
        {"null", out("null")},
        {"empty", out("")},
        {"missing priority", out(R"([{"windowID":"1","tabID":"11","tabIndex":2}])")},
        {"numeric window id", out(R"([{"windowID":1,"tabID":"11","tabIndex":2,"priority":0}])")},
        {"fractional index", out(R"([{"windowID":"1","tabID":"11","tabIndex":2.5,"priority":0}])")},
        {"element not an object", out(R"([1])")},
        {"timed out", ChromePlaybackScriptResult::timedOut()},
        {"failed", ChromePlaybackScriptResult::failed()},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ChromePlaybackScriptReader::candidates(c.result, name).has_value()) << c.name;
}

TEST(ChromePlaybackCleanTitle, RemovesOneVideoSiteEnding)
{
    const std::pair<QString, QString> cases[] = {
        {"  Song - YouTube  ", "Song"},
        {"Song \u2014 YouTube", "Song"},
        {"Song | YouTube", "Song"},
        {"Song - YouTube - YouTube", "Song - YouTube"},
        {"Song  - YouTube", "Song"},
        {"Song -YouTube", "Song -YouTube"},
        {"YouTube", "YouTube"},
        {" - YouTube", "- YouTube"}, // trimmed first, so no ending is left to match
        {"\nPlain title\t", "Plain title"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(ChromePlaybackScriptReader::cleanTitle(title), expected) << qPrintable(title);
}

// A script runner that answers from a table by operation and records what it was asked.
class TableScriptRunner final : public platform::ScriptRunner {
public:
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        const std::lock_guard guard(lock);
        requests.append(request);
        co_return answers.value(request.operation, std::unexpected(platform::ScriptError{}));
    }
    std::mutex lock;
    QHash<QString, platform::ScriptResult> answers;
    QList<platform::ScriptRequest> requests;
};

TEST(ChromePlaybackAdapter, RunsBothScriptsThroughThePlatformRunner)
{
    auto runner = std::make_shared<TableScriptRunner>();
    runner->answers.insert(platform::ScriptOperation::chromiumPlaybackCandidates,
                           QStringLiteral(R"([{"windowID":"2","tabID":"22","tabIndex":3,"priority":1}])"
                                          "\n"));
    runner->answers.insert(platform::ScriptOperation::chromiumPlaybackTab,
                           std::unexpected(platform::ScriptError{platform::ScriptErrorKind::TimedOut, -1, {}}));
    const auto adapter = ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(runner));

    const auto listed = adapter.candidates(QStringLiteral("Google Chrome"), Duration(2000));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first(), tab);
    // A hung tab read comes back as a time-out.
    EXPECT_EQ(adapter.read(tab, Duration(1500)).kind, ReadKind::timedOut);

    ASSERT_EQ(runner->requests.size(), 2);
    const auto& listing = runner->requests[0];
    EXPECT_EQ(listing.targetBundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(listing.language, platform::ScriptLanguage::JavaScript);
    EXPECT_EQ(listing.timeout, Duration(2000));
    EXPECT_EQ(listing.parameters.value("browserName").toString(), tab.browserName);
    const auto& reading = runner->requests[1];
    EXPECT_EQ(reading.timeout, Duration(1500));
    EXPECT_EQ(reading.parameters.value("windowID").toString(), tab.windowID);
    EXPECT_EQ(reading.parameters.value("tabID").toString(), tab.tabID);
    EXPECT_EQ(reading.parameters.value("tabIndex").toInt(), tab.tabIndex);

    // Without a runner every run fails.
    const auto none = ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(nullptr));
    EXPECT_FALSE(none.candidates(tab.browserName, Duration(2000)).has_value());
    EXPECT_EQ(none.read(tab, Duration(2000)).kind, ReadKind::failed);
}

} // namespace chrome_playback_adapter_tests
