#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

#include <QFile>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

QString mediaGolden(const char* name)
{
    QFile file(QStringLiteral(QUAYMARK_TEST_FIXTURES "/ChromeScripts/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// Answers every script with the next canned output (none: the run failed) and keeps the requests.
class CannedMediaRunner final : public ScriptRunner {
public:
    explicit CannedMediaRunner(QList<std::optional<QString>> answers) : m_answers(std::move(answers)) {}
    QCoro::Task<ScriptResult> run(ScriptRequest request) override
    {
        requests.append(request);
        const std::optional<QString> answer = m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
        if (!answer)
            co_return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1, QStringLiteral("failed")});
        co_return *answer + QLatin1Char('\n');
    }
    QList<ScriptRequest> requests;

private:
    QList<std::optional<QString>> m_answers;
};

std::shared_ptr<SimulatedDesktop> mediaDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/chrome-media.json"));
    EXPECT_TRUE(desktop.has_value()) << qPrintable(desktop.error().message());
    return desktop.value_or(nullptr);
}

// The desktop's script runner, shared without owning it (the desktop outlives the service).
std::shared_ptr<ScriptRunner> runnerOf(SimulatedDesktop& desktop)
{
    return std::shared_ptr<ScriptRunner>(&desktop.scriptRunner(), [](ScriptRunner*) {});
}

ChromeTabsService::MediaScriptTab mediaTab(const char* id, int index, const char* title, std::optional<ChromeTabPageMediaInfo> media)
{
    return {QString::fromLatin1(id), index, QString::fromUtf8(title), QStringLiteral("https://host.example.org/a"), std::move(media)};
}

ChromeTabPageMediaInfo pageMedia(const char* documentTitle, int playing = 0, bool recent = false)
{
    return {QString::fromUtf8(documentTitle), {}, {}, {}, playing, recent};
}

} // namespace

TEST(ChromeTabMediaScripts, MediaScriptsAreExact)
{
    EXPECT_EQ(ChromeTabsService::allTabsMediaScript(), mediaGolden("all-tabs-media.js"));
    EXPECT_EQ(ChromeTabsService::activeTabMediaScript(), mediaGolden("active-tab-media.js"));
}

TEST(ChromeTabMediaScripts, PlaybackScriptSplicesEveryValueThroughTheEncoder)
{
    struct Case {
        QList<std::pair<QString, QString>> targets;
        QString browserName;
        QString targetsText; // as it must appear in the script
        QString nameText;
    };
    const QList<Case> cases = {
        {{{"12", "34"}}, "Google Chrome", R"(["12", "34"])", R"("Google Chrome")"},
        {{{"1", "2"}, {"3", "4"}}, "Brave Browser", R"(["1", "2"], ["3", "4"])", R"("Brave Browser")"},
        {{{"1\"]); evil(); ([\"", "x\\y"}}, "Chrome\"); evil(); (\"", R"(["1\"]); evil(); ([\"", "x\\y"])",
         R"("Chrome\"); evil(); (\"")"},
        {{{"5\n6", "7\u2028"}}, "Line\nBreak", R"(["5\n6", "7\u2028"])", R"("Line\nBreak")"},
    };
    const QString golden = mediaGolden("playback-states.js");
    for (const Case& c : cases) {
        QString expected = golden;
        expected.replace(QStringLiteral("\"«browserName»\""), c.nameText).replace(QStringLiteral("«targets»"), c.targetsText);
        EXPECT_EQ(ChromeTabsService::mediaPlaybackStateScript(c.targets, c.browserName), expected) << qPrintable(c.browserName);
    }
}

TEST(ChromeTabMediaScripts, ParsesPlaybackStatesMemberByMember)
{
    struct Case {
        const char* output;
        QHash<QString, ChromeTabsService::MediaPlaybackState> expected;
    };
    using State = ChromeTabsService::MediaPlaybackState;
    const QList<Case> cases = {
        {R"({"1:2":{"isPlaying":true,"elapsed":12.5,"duration":300}})", {{"1:2", State{true, 12.5, 300}}}},
        // Times that are not numbers read as unknown.
        {R"({"1:2":{"isPlaying":false,"elapsed":"x"}})", {{"1:2", State{false, -1, -1}}}},
        // A page that answered null, a member that is not an object and one without a Boolean
        // state are left out; the others stay.
        {R"({"1:2":null,"1:3":5,"1:4":{"isPlaying":"yes"},"1:5":{"elapsed":1},"1:6":{"isPlaying":true,"elapsed":-1,"duration":-1}})",
         {{"1:6", State{true, -1, -1}}}},
        {"[]", {}},
        {"", {}},
        {"not json", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromeTabsService::parsePlaybackStates(QString::fromUtf8(c.output)), c.expected) << c.output;
}

TEST(ChromeTabMediaInfo, ListsFrontWindowsFirstAndOnlyTabsWhosePageSaysSomething)
{
    const QList<ChromeTabsService::MediaScriptWindow> windows = {
        {"9", 2, 1, {}, {mediaTab("90", 1, "Back window", pageMedia("Back window"))}},
        {"5", 1, 2,
         {},
         {mediaTab("50", 1, "Silent page", pageMedia("")),     // says nothing
          mediaTab("51", 2, "", pageMedia("", 1)),             // playing, untitled: shown by host
          mediaTab("52", 3, "Blocked", std::nullopt),          // the page script could not run
          mediaTab("53", 4, "Recent", pageMedia("", 0, true))}},
        {"6", 2, 1, {}, {mediaTab("60", 1, "Same index keeps its order", pageMedia("x"))}},
    };
    const QList<ChromeTabMediaInfo> result = ChromeTabsService::tabMediaInfo(windows);
    QStringList ids;
    for (const auto& info : result)
        ids << info.tab.id;
    EXPECT_EQ(ids, (QStringList{"5:51", "5:53", "9:90", "6:60"}));
    ASSERT_EQ(result.size(), 4);
    const ChromeTabInfo& playing = result[0].tab;
    EXPECT_EQ(playing.chromeWindowID, QStringLiteral("5"));
    EXPECT_EQ(playing.chromeTabID, QStringLiteral("51"));
    EXPECT_EQ(playing.index, 2);
    EXPECT_TRUE(playing.isActive);
    EXPECT_FALSE(playing.isIncognito);
    EXPECT_EQ(playing.title, QStringLiteral("host.example.org"));
    EXPECT_EQ(result[0].media.playingCount, 1);
    EXPECT_FALSE(result[1].tab.isActive);
}

TEST(ChromeTabMediaInfo, OnePageWithAnEmptyAnswerDoesNotHideTheOthers)
{
    const QString output = QStringLiteral(
        R"([{"chromeWindowID":"1","index":1,"activeTabIndex":1,"activeTitle":"A","bounds":{},"tabs":[)"
        R"({"chromeTabID":"10","index":1,"title":"A","url":"https://a.example/","media":{}},)"
        R"({"chromeTabID":"11","index":2,"title":"B","url":"https://b.example/","media":{"documentTitle":"B","playingCount":"1"}},)"
        R"({"chromeTabID":"12","index":3,"title":"C","url":"https://c.example/","media":null},)"
        R"({"chromeTabID":"13","index":4,"title":"D","url":"https://d.example/"},)"
        R"({"chromeTabID":"14","index":5,"title":"E","url":"https://e.example/","media":)"
        R"({"documentTitle":"E","mediaTitle":"Song","mediaArtist":"Band","mediaAlbum":"LP","playingCount":2,"hasRecentMedia":true}}]}])");
    const auto windows = ChromeTabsService::decodeMediaScriptWindows(output);
    ASSERT_TRUE(windows.has_value());
    const auto result = ChromeTabsService::tabMediaInfo(*windows);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].tab.id, QStringLiteral("1:14"));
    EXPECT_EQ(result[0].media, (ChromeTabPageMediaInfo{"E", "Song", "Band", "LP", 2, true}));
}

TEST(ChromeTabMediaInfo, AnAnswerThatIsNotAListOfWindowRecordsDecodesAsNothing)
{
    for (const char* output : {"", "{}", "null", "[1]", R"([{"index":1,"activeTabIndex":1,"activeTitle":"","tabs":[]}])",
                               R"([{"chromeWindowID":"1","index":1,"activeTabIndex":1,"activeTitle":"","tabs":[{"index":1}]}])"})
        EXPECT_FALSE(ChromeTabsService::decodeMediaScriptWindows(QString::fromUtf8(output)).has_value()) << output;
    const auto empty = ChromeTabsService::decodeMediaScriptWindows(QStringLiteral("[]"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(ChromeTabMediaProbes, ReadTheSimulatedBrowsersPagesWithTheirTimeOuts)
{
    auto desktop = mediaDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService service(runnerOf(*desktop));

    QStringList all;
    for (const auto& info : service.tabMediaSnapshots())
        all << info.tab.id;
    // Window 8 is in front; its untitled tab without media says nothing; the sleeping page's empty
    // answer and the blocked page leave only themselves out.
    EXPECT_EQ(all, (QStringList{"8:80", "8:82", "7:70"}));

    const auto active = service.activeTabMediaSnapshots();
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].tab.id, QStringLiteral("8:82"));
    EXPECT_EQ(active[0].media, (ChromeTabPageMediaInfo{"Not loaded yet", {}, {}, {}, 0, false}));
    EXPECT_EQ(active[1].tab.id, QStringLiteral("7:70"));
    EXPECT_EQ(active[1].media, (ChromeTabPageMediaInfo{"Radio", "Morning Show", "Host", "Live", 1, true}));

    const auto& requests = desktop->scriptRunner().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].timeout, std::optional<Duration>(seconds(3)));
    EXPECT_EQ(requests[1].timeout, std::optional<Duration>(seconds(1.5)));
    EXPECT_EQ(requests[0].source, ChromeTabsService::allTabsMediaScript());
}

TEST(ChromeTabMediaProbes, PlaybackStatesOfNamedTabsLeaveGoneAndSilentPagesOut)
{
    auto desktop = mediaDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService service(runnerOf(*desktop));
    using State = ChromeTabsService::MediaPlaybackState;
    const auto states = service.mediaPlaybackStates(
        {{"7", "70"}, {"7", "71"}, {"7", "72"}, {"7", "99"}, {"42", "70"}, {"8", "80"}, {"8", "81"}, {"8", "82"}},
        QStringLiteral("Google Chrome"));
    const QHash<QString, State> expected = {
        {"7:70", State{true, 12.5, 0}},
        {"8:80", State{false, 3, 60}}, // muted
        {"8:81", State{false, -1, -1}}, // no media element
        {"8:82", State{false, 0, 0}},   // nothing loaded
    };
    EXPECT_EQ(states, expected);
    ASSERT_EQ(desktop->scriptRunner().requests().size(), 1);
    EXPECT_EQ(desktop->scriptRunner().requests()[0].timeout, std::optional<Duration>(seconds(1.5)));
    EXPECT_EQ(desktop->scriptRunner().requests()[0].targetBundleIdentifier, QStringLiteral("com.google.Chrome"));
}

TEST(ChromeTabMediaProbes, EverythingIsEmptyWithoutTargetsABrowserOrAnAnswer)
{
    auto desktop = mediaDesktop();
    ASSERT_TRUE(desktop);
    const ChromeTabsService simulated(runnerOf(*desktop));
    EXPECT_TRUE(simulated.mediaPlaybackStates({}, QStringLiteral("Google Chrome")).isEmpty());
    EXPECT_TRUE(desktop->scriptRunner().requests().isEmpty());
    // Edge is installed but not running.
    EXPECT_TRUE(simulated.mediaPlaybackStates({{"1", "2"}}, QStringLiteral("Microsoft Edge")).isEmpty());

    auto failing = std::make_shared<CannedMediaRunner>(QList<std::optional<QString>>{std::nullopt, std::nullopt, std::nullopt});
    const ChromeTabsService service(failing);
    EXPECT_TRUE(service.tabMediaSnapshots().isEmpty());
    EXPECT_TRUE(service.activeTabMediaSnapshots().isEmpty());
    EXPECT_TRUE(service.mediaPlaybackStates({{"1", "2"}}, QStringLiteral("Google Chrome")).isEmpty());
    EXPECT_EQ(failing->requests.size(), 3);
}
