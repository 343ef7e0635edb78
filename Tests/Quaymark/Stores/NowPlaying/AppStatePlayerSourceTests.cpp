#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Models/NowPlaying/RecentPlayerRecord.hpp"

#include <gtest/gtest.h>

// The drawer's player lists and the player sources: the recently played shelf, blocking and
// unblocking a source, clearing the shelf, closing and reopening a source.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace app_state_player_source_tests {

NowPlayingInfo webItem(const QString& id, const QString& address, bool playing, const QDateTime& at)
{
    NowPlayingInfo item;
    item.id = id;
    item.title = QStringLiteral("Song ") + id;
    item.subtitle = QStringLiteral("Artist");
    item.source = QStringLiteral("Web");
    item.sourceURL = QUrl(address);
    item.duration = 180;
    item.elapsed = 5;
    item.isPlaying = playing;
    item.playbackRate = playing ? 1 : 0;
    item.elapsedSampledAt = at;
    item.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.player"));
    return item;
}

QStringList ids(const QList<NowPlayingInfo>& items)
{
    QStringList result;
    for (const NowPlayingInfo& item : items)
        result.append(item.id);
    return result;
}

class PlayerSources : public ::testing::Test {
protected:
    void SetUp() override { state = &h.create(); }
    QDateTime now() const { return h.scheduler.clock().now(); }
    NowPlayingInfo item(const QString& id, bool playing = true)
    {
        return webItem(id, QStringLiteral("https://site-%1.example/watch").arg(id), playing, now());
    }
    QList<RecentPlayerRecord> stored() const
    {
        return h.runtime->value<QList<RecentPlayerRecord>>(QStringLiteral("Quaymark.recentPlayers.v1"), {});
    }

    Harness h;
    AppState* state = nullptr;
};

TEST_F(PlayerSources, APlayerThatGoesMovesToTheFrontOfTheShelfPausedAndLeavesItWhenBack)
{
    state->updateNowPlaying({item("a"), item("b")}, true);
    EXPECT_EQ(ids(state->drawerPlayerItems()), (QStringList{"a", "b"}));
    state->updateNowPlaying({item("b")}, true);
    ASSERT_EQ(ids(state->recentPlayerItems()), QStringList{"a"});
    EXPECT_FALSE(state->recentPlayerItems()[0].isPlaying);
    EXPECT_EQ(state->recentPlayerItems()[0].playbackRate, 0);
    EXPECT_EQ(ids(state->drawerPlayerItems()), QStringList{"b"});
    state->updateNowPlaying({item("c")}, true);
    EXPECT_EQ(ids(state->recentPlayerItems()), (QStringList{"b", "a"}));
    ASSERT_EQ(stored().size(), 2);

    // Back again: it leaves the shelf.
    state->updateNowPlaying({item("a"), item("c")}, true);
    EXPECT_EQ(ids(state->recentPlayerItems()), QStringList{"b"});
}

TEST_F(PlayerSources, TheShelfHoldsTenAndNeverABlockedSource)
{
    for (int i = 0; i < 12; ++i) {
        state->updateNowPlaying({item(QString::number(i)), item("keep")}, true);
        state->updateNowPlaying({item("keep")}, true);
    }
    ASSERT_EQ(state->recentPlayerItems().size(), 10);
    EXPECT_EQ(state->recentPlayerItems().first().id, QStringLiteral("11"));

    state->blockPlayerSource(item("11"));
    EXPECT_FALSE(ids(state->recentPlayerItems()).contains("11")) << "removed at once";
    state->updateNowPlaying({item("11"), item("keep")}, true);
    state->updateNowPlaying({item("keep")}, true);
    EXPECT_FALSE(ids(state->recentPlayerItems()).contains("11")) << "a blocked source never comes back";
}

TEST_F(PlayerSources, WhatPrivateWindowsPlayedIsShownButNeverStored)
{
    NowPlayingInfo secret = item("secret");
    secret.isFromPrivateWindow = true;
    state->updateNowPlaying({secret, item("open")}, true);
    state->updateNowPlaying({item("other")}, true);
    EXPECT_EQ(ids(state->recentPlayerItems()), (QStringList{"open", "secret"}));
    const QList<RecentPlayerRecord> records = stored();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].id, QStringLiteral("open"));

    // A Chrome incognito tab's item is marked from the tab map, before the tab goes.
    ChromeWindowTabsInfo window;
    window.chromeWindowID = QStringLiteral("7");
    ChromeTabInfo tab;
    tab.chromeWindowID = QStringLiteral("7");
    tab.chromeTabID = QStringLiteral("70");
    tab.isIncognito = true;
    tab.url = QStringLiteral("https://private.example/");
    window.tabs = {tab};
    state->updateChromeTabs({{7000, window}}, {}, {}, {}, std::nullopt);
    NowPlayingInfo incognito = item("chrome-tab:7:70");
    incognito.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "7", "70");
    state->updateNowPlaying({incognito, item("other")}, true);
    state->updateChromeTabs({}, {}, {}, {}, std::nullopt);
    state->updateNowPlaying({item("other")}, true);
    EXPECT_TRUE(ids(state->recentPlayerItems()).contains("chrome-tab:7:70"));
    for (const RecentPlayerRecord& record : stored())
        EXPECT_NE(record.id, QStringLiteral("chrome-tab:7:70"));
}

TEST_F(PlayerSources, BlockingKeysByHostAndShowsTheNoticeEachTime)
{
    state->updateNowPlaying({webItem("x", "https://music.example/", true, now())}, true);
    state->updateNowPlaying({}, true);
    h.advance(5s);
    state->updateNowPlaying({}, true);
    ASSERT_EQ(ids(state->recentPlayerItems()), QStringList{"x"});
    SignalCounter sources(state, &AppState::blockedPlayerSourcesChanged);
    SignalCounter notice(state, &AppState::lastBlockedPlayerSourceChanged);

    const NowPlayingInfo www = webItem("y", "https://WWW.Music.example/track/1", true, now());
    state->updateNowPlaying({www}, true);
    state->blockPlayerSource(www);
    EXPECT_EQ(state->blockedPlayerSources(), QStringList{"web:music.example"});
    EXPECT_EQ(state->lastBlockedPlayerSource(), QStringLiteral("web:music.example"));
    EXPECT_TRUE(state->recentPlayerItems().isEmpty()) << "the same host without www. goes too";
    EXPECT_TRUE(state->nowPlayingItems().isEmpty()) << "its player leaves the widget at once";
    EXPECT_EQ(h.configuration->value<QStringList>(QStringLiteral("Quaymark.blockedPlayerSources.v1"), {}),
              QStringList{"web:music.example"});

    state->blockPlayerSource(www);
    EXPECT_EQ(sources.count(), 1) << "stored once";
    EXPECT_EQ(notice.count(), 2) << "the notice shows again";

    // An item without a source key is ignored.
    NowPlayingInfo keyless = www;
    keyless.sourceURL.reset();
    keyless.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "1", "2");
    state->blockPlayerSource(keyless);
    EXPECT_EQ(state->blockedPlayerSources().size(), 1);

    const int refreshes = h.player->refreshes;
    state->unblockPlayerSource(QStringLiteral("web:music.example"));
    EXPECT_TRUE(state->blockedPlayerSources().isEmpty());
    EXPECT_FALSE(state->lastBlockedPlayerSource().has_value());
    EXPECT_EQ(h.player->refreshes, refreshes + 1);
}

TEST_F(PlayerSources, ClearingTheShelfEmptiesTheStoredListToo)
{
    state->updateNowPlaying({item("a"), item("b")}, true);
    state->updateNowPlaying({item("b")}, true);
    ASSERT_FALSE(state->recentPlayerItems().isEmpty());
    state->clearRecentPlayers();
    EXPECT_TRUE(state->recentPlayerItems().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(PlayerSources, ClosingASystemPlayerClosesOnlyAWindowThatShowsTheTrack)
{
    state->loadInitialRunningApps();
    const auto terminal = std::find_if(state->runningApps().begin(), state->runningApps().end(),
                                       [](const RunningAppInfo& a) { return a.bundleIdentifier == QStringLiteral("com.apple.Terminal"); });
    ASSERT_NE(terminal, state->runningApps().end());
    ASSERT_EQ(terminal->windows.size(), 1);
    const auto terminalWindows = [&] { return h.desktop->windowsOf(102).size(); };
    ASSERT_EQ(terminalWindows(), 1);

    NowPlayingInfo unrelated = webItem("app:com.apple.Terminal", "https://x.example/", true, now());
    unrelated.title = QStringLiteral("Song nobody shows");
    unrelated.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Terminal"));
    state->closeNowPlayingSource(unrelated);
    h.deliver();
    EXPECT_EQ(terminalWindows(), 1) << "an unrelated first window is never closed";

    NowPlayingInfo shownInWindow = unrelated;
    shownInWindow.title = QStringLiteral("zsh");
    state->closeNowPlayingSource(shownInWindow);
    h.advance(1s);
    EXPECT_EQ(terminalWindows(), 0);
}

TEST_F(PlayerSources, ReopeningOpensTheAddressWithItsPlayerOrTheApplication)
{
    const QString calculator = QStringLiteral("com.apple.calculator");
    const struct {
        const char* name;
        QString address;
        bool opensAddress;
        bool launches;
    } cases[] = {
        {"a web address opens with its player", QStringLiteral("https://music.example/t/1"), true, true},
        {"an application bundle address opens the application", QStringLiteral("file:///Applications/Calculator.app"), false, true},
        {"another scheme is never opened", QStringLiteral("javascript:alert(1)"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness local;
        AppState& s = local.create();
        QList<std::pair<QUrl, QString>> opened;
        QObject::connect(local.desktop.get(), &platform::SimulatedDesktop::urlOpened, local.desktop.get(),
                         [&](const QUrl& url, const QString& bundle) { opened.append({url, bundle}); });
        const auto running = [&] {
            for (const auto& app : local.desktop->platform().workspace->runningApplications())
                if (app.bundleIdentifier == calculator)
                    return true;
            return false;
        };
        ASSERT_FALSE(running());
        NowPlayingInfo item = webItem("app:" + calculator, c.address, false, local.scheduler.clock().now());
        item.commandTarget = MediaCommandTarget::systemNowPlaying(calculator);
        s.reopenNowPlayingSource(item);
        local.deliver();
        ASSERT_EQ(opened.size(), c.opensAddress ? 1 : 0);
        if (c.opensAddress) {
            EXPECT_EQ(opened[0], (std::pair<QUrl, QString>{QUrl(c.address), calculator}));
        }
        EXPECT_EQ(running(), c.launches);
    }
}

} // namespace app_state_player_source_tests

namespace app_state_player_source_tests {

TEST_F(PlayerSources, OnlyWebSourcesOfUnlockedBrowsersHaveASiteIcon)
{
    const struct {
        const char* key;
    } cases[] = {{"app:com.apple.Music"}, {"web:music.example"}, {"bogus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<std::optional<QImage>> answer;
        state->playerSourceFavicon(QString::fromLatin1(c.key), [&](std::optional<QImage> image) { answer = image; });
        EXPECT_FALSE(answer.has_value()) << "answered later, never in the call";
        h.deliver();
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->has_value()) << "no running browser is unlocked here";
    }
}

} // namespace app_state_player_source_tests

namespace app_state_player_source_tests {

TEST_F(PlayerSources, APlayerWhoseChromeTabClosedLeavesTheWidgetAtOnce)
{
    ChromeWindowTabsInfo window;
    window.chromeWindowID = QStringLiteral("3");
    ChromeTabInfo tab;
    tab.id = QStringLiteral("3:30");
    tab.chromeWindowID = QStringLiteral("3");
    tab.chromeTabID = QStringLiteral("30");
    tab.url = QStringLiteral("https://video.example/");
    window.tabs = {tab};
    state->updateChromeTabs({{3000, window}}, {}, {}, {}, std::nullopt);
    NowPlayingInfo player = item("chrome-tab:3:30");
    player.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "3", "30");
    state->updateNowPlaying({player}, true);
    ASSERT_EQ(ids(state->nowPlayingItems()), QStringList{"chrome-tab:3:30"});
    window.tabs.clear();
    state->updateChromeTabs({{3000, window}}, {}, {}, {}, std::nullopt);
    EXPECT_TRUE(state->nowPlayingItems().isEmpty()) << "no grace period for a tab that is known to be gone";
}

} // namespace app_state_player_source_tests

namespace app_state_player_source_tests {

class PlayerLinks : public PlayerSources {
protected:
    std::optional<QString> frontmost() const
    {
        const auto app = h.desktop->platform().workspace->frontmostApplication();
        return app ? std::optional(app->bundleIdentifier) : std::nullopt;
    }
    bool runs(const QString& bundle) const
    {
        for (const auto& app : h.desktop->platform().workspace->runningApplications())
            if (app.bundleIdentifier == bundle)
                return true;
        return false;
    }
};

TEST_F(PlayerLinks, ThePlaceholderOpensTheConfiguredPlayerAndNothingElse)
{
    h.configuration->updateConfiguration(
        [](QuaymarkConfiguration& c) { c.playback.defaultPlayerAppPath = QStringLiteral("  /Applications/Calculator.app\n"); });
    ASSERT_FALSE(runs("com.apple.calculator"));
    state->activateNowPlayingLink(NowPlayingInfo::empty());
    h.deliver();
    EXPECT_TRUE(runs("com.apple.calculator"));
    EXPECT_TRUE(h.player->commands.empty());

    // Without a configured player nothing opens.
    Harness bare;
    AppState& other = bare.create();
    other.activateNowPlayingLink(NowPlayingInfo::empty());
    bare.deliver();
    EXPECT_FALSE([&] {
        for (const auto& app : bare.desktop->platform().workspace->runningApplications())
            if (app.bundleIdentifier == QStringLiteral("com.apple.calculator"))
                return true;
        return false;
    }());
}

TEST_F(PlayerLinks, ANativePlayerWhoseSourceNamesAnApplicationBringsItForward)
{
    state->loadInitialRunningApps();
    ASSERT_NE(frontmost(), QStringLiteral("com.apple.Terminal"));
    NowPlayingInfo player;
    player.id = QStringLiteral("native-1");
    player.title = QStringLiteral("Podcast episode");
    player.source = QStringLiteral("TERMINAL");
    player.duration = 60;
    player.commandTarget = MediaCommandTarget::uncontrollable();
    state->activateNowPlayingLink(player);
    h.deliver();
    EXPECT_EQ(frontmost(), QStringLiteral("com.apple.Terminal"));
    EXPECT_TRUE(h.player->commands.empty());

    // A command for it cannot be sent: its application comes forward instead.
    Harness second;
    AppState& s = second.create();
    s.loadInitialRunningApps();
    s.updateNowPlaying({player}, false);
    s.performPlayerAction(MediaCommand::togglePlayPause, player);
    second.deliver();
    EXPECT_TRUE(second.player->commands.empty());
    const auto app = second.desktop->platform().workspace->frontmostApplication();
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->bundleIdentifier, QStringLiteral("com.apple.Terminal"));
}

} // namespace app_state_player_source_tests

namespace app_state_player_source_tests {

TEST_F(PlayerLinks, AnAddressOfAnotherSchemeIsNeverOpened)
{
    state->loadInitialRunningApps();
    QList<QUrl> opened;
    QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, h.desktop.get(),
                     [&](const QUrl& url, const QString&) { opened.append(url); });
    NowPlayingInfo player;
    player.id = QStringLiteral("native-2");
    player.title = QStringLiteral("Clip");
    player.source = QStringLiteral("Terminal");
    player.sourceURL = QUrl(QStringLiteral("x-launch://run?cmd=rm"));
    player.duration = 60;
    player.commandTarget = MediaCommandTarget::uncontrollable();
    state->activateNowPlayingLink(player);
    h.deliver();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(frontmost(), QStringLiteral("com.apple.Terminal")) << "the application route instead";
}

// A player playing a file of this computer comes forward: the file is not opened again, which
// would start a second player.
TEST_F(PlayerLinks, APlayedFileBringsItsRunningPlayerForwardInsteadOfOpeningIt)
{
    state->loadInitialRunningApps();
    ASSERT_NE(frontmost(), QStringLiteral("com.apple.Terminal"));
    QList<QUrl> opened;
    QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, h.desktop.get(),
                     [&](const QUrl& url, const QString&) { opened.append(url); });
    NowPlayingInfo player;
    player.id = QStringLiteral("app:com.apple.Terminal");
    player.title = QStringLiteral("Harbour Lights");
    player.source = QStringLiteral("Terminal");
    player.sourceURL = QUrl::fromLocalFile(QStringLiteral("/home/user/Music/harbour lights.ogg"));
    player.duration = 60;
    player.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Terminal"));
    state->activateNowPlayingLink(player);
    h.deliver();
    EXPECT_TRUE(opened.isEmpty()) << "the file was opened again: " << opened.value(0).toString().toStdString();
    EXPECT_EQ(frontmost(), QStringLiteral("com.apple.Terminal"));
}

} // namespace app_state_player_source_tests
