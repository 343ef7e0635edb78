#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/NowPlaying/ChromePlaybackWiring.hpp"
#include "Services/NowPlaying/ChromePlaybackScripts.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QRegularExpression>

// The browser media scan as the program builds it, on the demo desktop: the simulated Chrome and
// Edge answer the listing and the tab reads from their tabs' media.

using namespace quaymark;

namespace chrome_playback_startup_tests {

const QString chromeName = QStringLiteral("Google Chrome");
const QString edgeName = QStringLiteral("Microsoft Edge");
const QString chromeBundle = QStringLiteral("com.google.Chrome");
const QString edgeBundle = QStringLiteral("com.microsoft.edgemac");

class ChromePlaybackStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        monitor.emplace(ChromePlaybackWiring::makeMonitor(platform, scheduler.clock()));
        chromePid = desktop->installedApplication(chromeBundle)->info.pid;
        edgePid = desktop->installedApplication(edgeBundle)->info.pid;
    }

    ChromePlaybackSnapshot scan(const QStringList& names) const
    {
        return offMainThread([this, names] { return monitor->snapshot(names); });
    }

    // Adds a tab to the browser's first window (background, last) and returns its id.
    QString addMediaTab(const QString& bundle, const QString& title, const QString& url, std::optional<platform::SimulatedTabMedia> media)
    {
        const auto* app = desktop->installedApplication(bundle);
        platform::SimulatedTab tab;
        tab.title = title;
        tab.url = url;
        tab.media = std::move(media);
        const quint32 window = app->browserWindows.first().window;
        EXPECT_TRUE(desktop->addTab(window, tab));
        return desktop->browserWindowFor(window)->tabs.last().id;
    }

    std::optional<ChromePlaybackMonitor> monitor;
    qint32 chromePid = 0;
    qint32 edgePid = 0;
};

TEST_F(ChromePlaybackStartup, FindsThePlayingTabOnceItIsInFrontAndNeverReadsPrivateWindows)
{
    // The demo's music plays in a background tab whose page does not look like a media site.
    auto snapshot = scan({chromeName, edgeName});
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_TRUE(snapshot.sources.isEmpty());

    QSet<QString> readWindows;
    for (const auto& request : desktop->scriptRunner().requests())
        if (request.operation == platform::ScriptOperation::chromiumPlaybackTab)
            readWindows.insert(request.parameters.value("browserName").toString() + QLatin1Char(':')
                               + request.parameters.value("windowID").toString());
    EXPECT_EQ(readWindows, (QSet<QString>{"Google Chrome:1", "Google Chrome:2", "Google Chrome:4", "Microsoft Edge:1",
                                          "Microsoft Edge:2", "Microsoft Edge:3"}))
        << "the active tab of every window but the private ones";

    ASSERT_TRUE(desktop->selectTab(chromePid, QStringLiteral("22")));
    snapshot = scan({chromeName, edgeName});
    EXPECT_TRUE(snapshot.isComplete);
    ASSERT_EQ(snapshot.sources.size(), 1);
    const ChromePlaybackSource& source = snapshot.sources.first();
    EXPECT_EQ(source.id(), QStringLiteral("chrome-tab:2:22"));
    EXPECT_EQ(source.title, QStringLiteral("Lo-fi beats to code to"));
    EXPECT_EQ(source.subtitle, QStringLiteral("Night Owl Radio"));
    EXPECT_EQ(source.url, QUrl(QStringLiteral("https://video.example.com/watch?v=lofi24")));
    EXPECT_TRUE(source.isPlaying);
    EXPECT_EQ(source.elapsed, 754);
    EXPECT_EQ(source.duration, 3600);
    EXPECT_EQ(source.tabIndex, 2);
}

TEST_F(ChromePlaybackStartup, ListsMediaLookingBackgroundTabsOfEveryAllowedBrowser)
{
    platform::SimulatedTabMedia song{QStringLiteral("Harbour Lights"), QStringLiteral("The Quays"), QStringLiteral("Tides"), true, false, true, 30, 200};
    const QString songTab = addMediaTab(edgeBundle, QStringLiteral("Harbour Lights - YouTube Music"),
                                        QStringLiteral("https://music.youtube.com/watch?v=hl"), song);
    platform::SimulatedTabMedia muted = song;
    muted.isMuted = true;
    addMediaTab(chromeBundle, QStringLiteral("Muted preview - YouTube"), QStringLiteral("https://www.youtube.com/watch?v=pv"), muted);

    const auto snapshot = scan({chromeName, edgeName});
    EXPECT_TRUE(snapshot.isComplete);
    ASSERT_EQ(snapshot.sources.size(), 1) << "the muted preview is no player";
    const ChromePlaybackSource& source = snapshot.sources.first();
    EXPECT_EQ(source.id(), QStringLiteral("browser-tab:microsoft-edge:1:") + songTab);
    EXPECT_EQ(source.title, QStringLiteral("Harbour Lights - YouTube Music")) << "the video site's pages use the page title";
    EXPECT_EQ(source.subtitle, QStringLiteral("The Quays \u00B7 Tides"));
    EXPECT_FALSE(source.artworkURL.has_value());
}

struct TabReadCase {
    const char* name;
    std::optional<platform::SimulatedTabMedia> media;
    bool allowsJavaScript;
    ChromePlaybackReadResult::Kind expected;
    bool isPlaying;
};

class ChromePlaybackTabReads : public ChromePlaybackStartup, public ::testing::WithParamInterface<TabReadCase> {};

TEST_P(ChromePlaybackTabReads, TheSimulatedPageAnswersAsTheScriptJudgesIt)
{
    const TabReadCase& c = GetParam();
    const QString tabID = addMediaTab(chromeBundle, QStringLiteral("Radio"), QStringLiteral("https://radio.example/live.mp3?x=1"), c.media);
    desktop->setAllowsJavaScriptFromAppleEvents(chromePid, c.allowsJavaScript);
    const auto adapter = ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(platform.scriptRunner));
    const auto listed = offMainThread([&] { return adapter.candidates(chromeName, Duration(2000)); });
    ASSERT_TRUE(listed);
    const auto found = std::find_if(listed->cbegin(), listed->cend(), [&](const ChromePlaybackCandidate& x) { return x.tabID == tabID; });
    ASSERT_NE(found, listed->cend()) << "an address ending in .mp3 and a query looks like media";
    EXPECT_EQ(found->priority, 1);

    // The tab moved to the front of its window: still found by id.
    ASSERT_TRUE(desktop->moveTab(chromePid, tabID, desktop->installedApplication(chromeBundle)->browserWindows.first().window, 0));
    const auto result = offMainThread([&] { return adapter.read(*found, Duration(2000)); });
    EXPECT_EQ(result.kind, c.expected);
    if (result.source) {
        EXPECT_EQ(result.source->isPlaying, c.isPlaying);
    }
}

using platform::SimulatedTabMedia;
using Kind = ChromePlaybackReadResult::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, ChromePlaybackTabReads,
    ::testing::Values(TabReadCase{"playing", SimulatedTabMedia{"Live", "", "", true, false, true, 5, 0}, true, Kind::source, true},
                      TabReadCase{"paused with metadata", SimulatedTabMedia{"Live", "", "", false, false, true, 5, 60}, true, Kind::source, false},
                      TabReadCase{"muted", SimulatedTabMedia{"Live", "", "", true, true, true, 5, 60}, true, Kind::noMedia, false},
                      TabReadCase{"unloaded but meant to play, with metadata", SimulatedTabMedia{"Live", "", "", true, false, false, 0, 0}, true,
                                  Kind::source, false},
                      TabReadCase{"unloaded without metadata", SimulatedTabMedia{"", "", "", true, false, false, 0, 0}, true, Kind::noMedia, false},
                      TabReadCase{"no media", std::nullopt, true, Kind::noMedia, false},
                      TabReadCase{"javascript refused", SimulatedTabMedia{"Live", "", "", true, false, true, 5, 0}, false,
                                  Kind::javaScriptDisabled, false}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]")), QString());
        return name.toStdString();
    });

TEST_F(ChromePlaybackStartup, ATabOfAPrivateWindowIsNeverReadEvenWhenNamed)
{
    // Edge's window "4" is private; its playlist tab plays.
    ASSERT_TRUE(desktop->setTabMedia(edgePid, QStringLiteral("404"),
                                     platform::SimulatedTabMedia{"Party mix", "DJ", "", true, false, true, 5, 100}));
    const auto adapter = ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(platform.scriptRunner));
    EXPECT_EQ(offMainThread([&] { return adapter.read({edgeName, "4", "404", 4, 1}, Duration(2000)); }).kind, Kind::noMedia);
    EXPECT_TRUE(ChromePlaybackScripts::tabReading({edgeName, "4", "404", 4, 1}).contains(QStringLiteral("if (mode === \"incognito\") return null;")));
}

TEST_F(ChromePlaybackStartup, ABrowserThatIsNotRunningListsNothingAndReadsNoMedia)
{
    const auto adapter = ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(platform.scriptRunner));
    const auto listed = offMainThread([&] { return adapter.candidates(QStringLiteral("Brave Browser"), Duration(2000)); });
    // Brave is not installed on the demo desktop: the interpreter fails to find it.
    EXPECT_FALSE(listed.has_value());
    ASSERT_TRUE(desktop->quit(edgePid, true));
    scheduler.advance(std::chrono::seconds(5));
    const auto edge = offMainThread([&] { return adapter.candidates(edgeName, Duration(2000)); });
    ASSERT_TRUE(edge);
    EXPECT_TRUE(edge->isEmpty());
    EXPECT_EQ(offMainThread([&] { return adapter.read({edgeName, "1", "101", 1, 0}, Duration(2000)); }).kind, Kind::noMedia);
}

} // namespace chrome_playback_startup_tests
