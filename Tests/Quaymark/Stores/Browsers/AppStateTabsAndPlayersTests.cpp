#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include <gtest/gtest.h>


using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

ChromeWindowTabsInfo chromeWindow(const QString& id, QList<std::pair<QString, QString>> tabs)
{
    ChromeWindowTabsInfo window;
    window.id = id;
    window.chromeWindowID = id;
    for (const auto& [tabID, url] : tabs) {
        ChromeTabInfo tab;
        tab.id = id + QLatin1Char(':') + tabID;
        tab.chromeWindowID = id;
        tab.chromeTabID = tabID;
        tab.url = url;
        window.tabs.append(tab);
    }
    return window;
}

NowPlayingInfo chromeItem(const QString& windowID, const QString& tabID)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:%1:%2").arg(windowID, tabID);
    item.title = QStringLiteral("Video ") + tabID;
    item.source = QStringLiteral("Google Chrome");
    item.duration = 100;
    item.isPlaying = true;
    item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), windowID, tabID);
    return item;
}

} // namespace

TEST(AppStateTabs, OnlyARealChangeOfATabMapMovesTheRevision)
{
    Harness h;
    AppState& state = h.create();
    const QHash<QString, ChromeWindowTabsInfo> map{{QStringLiteral("1"), chromeWindow("1", {{"10", "https://a.example"}})}};
    state.setChromeTabsByChromeWindowID(map);
    EXPECT_EQ(state.browserTabSnapshotRevision(), 1u);
    const int calls = h.history->storeCalls;
    state.setChromeTabsByChromeWindowID(map);
    EXPECT_EQ(state.browserTabSnapshotRevision(), 1u);
    EXPECT_EQ(h.history->storeCalls, calls) << "an equal map calls no store";

    QHash<quint32, GenericWindowTabsInfo> generic;
    GenericWindowTabsInfo window;
    window.id = 7;
    window.ownerPID = 845;
    window.isPrivate = true;
    GenericTabInfo tab;
    tab.id = QStringLiteral("845:7:0:Page");
    tab.ownerPID = 845;
    tab.windowID = 7;
    tab.url = QStringLiteral("https://b.example");
    tab.bundleIdentifier = QStringLiteral("com.apple.Safari");
    window.singleTab = tab;
    generic.insert(7, window);
    state.setGenericTabsByWindowID(generic);
    EXPECT_EQ(state.browserTabSnapshotRevision(), 2u);
}

TEST(AppStateTabs, ClosingAPlayingChromeTabRemovesItsPlayer)
{
    Harness h;
    AppState& state = h.create();
    state.setChromeTabsByChromeWindowID({{QStringLiteral("1"), chromeWindow("1", {{"10", "https://a"}, {"11", "https://b"}})}});
    NowPlayingInfo music;
    music.id = QStringLiteral("app:com.apple.Music");
    music.title = QStringLiteral("Song");
    music.source = QStringLiteral("Music");
    music.duration = 200;
    music.isPlaying = true;
    state.updateNowPlaying({chromeItem("1", "10"), music}, false);
    ASSERT_EQ(state.nowPlayingItems().size(), 2);
    const qint64 generation = state.playerValues().nowPlayingCommandGeneration;

    state.setChromeTabsByChromeWindowID({{QStringLiteral("1"), chromeWindow("1", {{"11", "https://b"}})}});
    ASSERT_EQ(state.nowPlayingItems().size(), 1);
    EXPECT_EQ(state.nowPlayingItems()[0].id, music.id);
    EXPECT_EQ(state.playerValues().nowPlayingCommandGeneration, generation + 1);
}

TEST(AppStateTabs, LoadingMarksAppearAfterContinuousLoadingAndMarkTheTabUpdated)
{
    Harness h;
    AppState& state = h.create();
    // Chrome's reads find the tab, then find it loading, then loaded.
    const ChromeWindowTabsInfo window = chromeWindow("1", {{"10", "https://a.example"}});
    const QSet<QString> live{QStringLiteral("1")};
    state.updateChromeTabs({{1u, window}}, {}, {}, {}, live);
    EXPECT_TRUE(h.history->updated.isEmpty());
    state.updateChromeTabs({{1u, window}}, {}, {}, {QStringLiteral("1:10")}, live);
    EXPECT_EQ(h.history->updated, QStringList{"com.google.Chrome|https://a.example"});
    h.scheduler.advance(500ms);
    state.updateVisibleLoadingBrowserTabs();
    EXPECT_TRUE(state.visibleLoadingBrowserTabIDs().isEmpty());
    h.scheduler.advance(400ms);
    state.updateVisibleLoadingBrowserTabs();
    EXPECT_EQ(state.visibleLoadingBrowserTabIDs(), QSet<QString>{"1:10"});
    state.updateChromeTabs({{1u, window}}, {}, {}, {}, live);
    EXPECT_TRUE(state.visibleLoadingBrowserTabIDs().isEmpty());
    EXPECT_EQ(h.history->updated.size(), 1);
}

TEST(AppStatePlayers, ListsSaveThemselvesByTheirRules)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter runtimeWrites(h.runtime.get(), &QuaymarkRuntimeStore::changed);
    SignalCounter configurationWrites(h.configuration.get(), &QuaymarkConfigurationStore::changed);

    state.setBlockedPlayerSources({QStringLiteral("web:example.com")});
    EXPECT_EQ(configurationWrites.count(), 1);
    state.setBlockedPlayerSources({QStringLiteral("web:example.com")});
    state.setDismissedNowPlayingIDs({});
    EXPECT_EQ(configurationWrites.count(), 1) << "equal values write nothing";
    state.setDismissedNowPlayingIDs({QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(h.configuration->value<QStringList>(QStringLiteral("Quaymark.dismissedNowPlayingIDs.v1"), {}),
              (QStringList{"a", "b"}));

    state.setHasDisplayedPlayer(true);
    state.setHasDisplayedPlayer(true);
    EXPECT_TRUE(h.runtime->value<bool>(QStringLiteral("Quaymark.hasDisplayedPlayer"), false));

    NowPlayingInfo recent;
    recent.id = QStringLiteral("app:x");
    recent.title = QStringLiteral("T");
    state.setRecentPlayerItems({recent});
    h.runtime->removeValue(QStringLiteral("Quaymark.recentPlayers.v1"));
    state.setRecentPlayerItems(state.recentPlayerItems()); // equal, still written
    EXPECT_TRUE(h.runtime->data(QStringLiteral("Quaymark.recentPlayers.v1")).has_value());
}

TEST(AppStatePlayers, LateReportsOfAReadAreDroppedButTheReadStillEnds)
{
    Harness h;
    AppState& state = h.create();
    state.refreshNowPlaying();
    state.refreshNowPlaying(); // while running: one more read afterwards
    ASSERT_EQ(h.player->refreshes, 1);
    state.advanceNowPlayingCommandGeneration();
    NowPlayingInfo song;
    song.id = QStringLiteral("app:m");
    song.title = QStringLiteral("Song");
    song.duration = 10;
    song.isPlaying = true;
    std::exchange(h.player->lastFinal, nullptr)({song});
    h.deliver();
    EXPECT_TRUE(state.nowPlayingItems().isEmpty());
    EXPECT_EQ(h.player->refreshes, 2) << "the pending read started";
    std::exchange(h.player->lastFinal, nullptr)({song});
    h.deliver();
    EXPECT_EQ(state.nowPlayingItems().size(), 1);
    EXPECT_TRUE(state.hasDisplayedPlayer());
}

TEST(AppStatePlayers, SingleTrackRepeatRestartsNearTheEndWithACooldown)
{
    Harness h;
    AppState& state = h.create();
    NowPlayingInfo song;
    song.id = QStringLiteral("app:m");
    song.title = QStringLiteral("Song");
    song.duration = 100;
    song.elapsed = 99.2;
    song.isPlaying = true;
    song.playbackRate = 1;
    song.isSystemPrimary = true;
    song.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("m"));
    song.elapsedSampledAt = h.scheduler.clock().now();
    state.updateNowPlaying({song}, false);
    state.setLocalSingleLoopEnabled(true);
    state.restartCurrentTrackForLocalSingleLoopIfNeeded();
    ASSERT_EQ(h.player->seeks.size(), 1u);
    EXPECT_EQ(h.player->seeks[0].seconds, 0);
    song.elapsed = 99.2;
    song.elapsedSampledAt = h.scheduler.clock().now();
    state.updateNowPlaying({song}, false);
    h.scheduler.advance(1s);
    state.restartCurrentTrackForLocalSingleLoopIfNeeded();
    EXPECT_EQ(h.player->seeks.size(), 1u) << "2 s cooldown";

    // Another track of a player that is not the system's primary entry cannot be looped by the program.
    song.isSystemPrimary = false;
    song.title = QStringLiteral("Other");
    state.updateNowPlaying({song}, false);
    EXPECT_FALSE(state.isLocalSingleLoopEnabled());
}

