#include "Quaymark/Stores/Browsers/ChromeTabsFixture.hpp"

// Player commands for a media item that plays in a Chrome tab: the command runs in the tab's page
// behind the pending-command rules, and play states read from the tabs are merged into the list.

namespace app_state_player_tab_command_tests {

using namespace app_state_chrome_tabs_tests;

class PlayerTabCommands : public ChromeTabsFixture {
protected:
    NowPlayingInfo tabItem(bool playing, double elapsed = 12) const
    {
        NowPlayingInfo item;
        item.id = QStringLiteral("chrome-tab:1:11");
        item.title = QStringLiteral("Song");
        item.source = QStringLiteral("Google Chrome");
        item.duration = 200;
        item.elapsed = elapsed;
        item.elapsedSampledAt = h.scheduler.clock().now();
        item.isPlaying = playing;
        item.playbackRate = playing ? 1 : 0;
        item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "1", "11");
        return item;
    }
    NowPlayingInfo shown() { return state().allNowPlayingItems().value(0); }
    bool pagePlays() const
    {
        const auto* chrome = h.desktop->installedApplication(chromeID);
        for (const auto& window : chrome->browserWindows)
            for (const auto& tab : window.tabs)
                if (tab.id == QStringLiteral("11"))
                    return tab.media && tab.media->isPlaying;
        return false;
    }
};

TEST_F(PlayerTabCommands, PlayPauseRunsInThePageAndIsReadBackSoon)
{
    state().updateNowPlaying({tabItem(true)}, false);
    ASSERT_TRUE(pagePlays());
    state().performPlayerAction(MediaCommand::togglePlayPause, shown());
    EXPECT_FALSE(shown().isPlaying) << "shown at once";
    ASSERT_TRUE(state().pendingPlayerCommand().has_value());
    // A tab-state read while the command is pending is not started.
    state().syncChromePlayerStates();
    EXPECT_FALSE(state().chromeTabValues().isSyncingChromePlayerStates);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !state().pendingPlayerCommand();
    }));
    EXPECT_FALSE(pagePlays());
    const int before = h.player->refreshes;
    h.advance(160ms);
    EXPECT_EQ(h.player->refreshes, before + 1);

    // The mode button never reaches a tab.
    EXPECT_FALSE(state().sendChromePlayerCommand(MediaCommand::cyclePlaybackMode, shown()));
}

TEST_F(PlayerTabCommands, AReadThatFinishesAfterANewerCommandChangesNothing)
{
    ASSERT_TRUE(pagePlays());
    const auto readFinished = [&] {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return !state().chromeTabValues().isSyncingChromePlayerStates;
        });
    };
    // Without a newer command the read shows what the page does.
    state().updateNowPlaying({tabItem(false)}, false);
    state().syncChromePlayerStates();
    ASSERT_TRUE(state().chromeTabValues().isSyncingChromePlayerStates);
    ASSERT_TRUE(readFinished());
    EXPECT_TRUE(shown().isPlaying);

    state().updateNowPlaying({tabItem(false)}, false);
    ASSERT_FALSE(shown().isPlaying);
    state().syncChromePlayerStates();
    ASSERT_TRUE(state().chromeTabValues().isSyncingChromePlayerStates);
    state().seekPlayer(30, shown()); // a newer command while the read runs
    ASSERT_TRUE(readFinished());
    EXPECT_FALSE(shown().isPlaying) << "the outdated read is dropped whole";
    EXPECT_DOUBLE_EQ(shown().elapsed, 30);
}

TEST_F(PlayerTabCommands, AFailedSeekReadsThePlayersAtOnceAndAgainSoon)
{
    state().updateNowPlaying({tabItem(true)}, false);
    // Not scriptable without asking: the seek fails without running a script.
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    const int before = h.player->refreshes;
    state().seekPlayer(30, shown());
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return h.player->refreshes == before + 1;
    })) << "read at once, before any wait";
    std::exchange(h.player->lastFinal, nullptr)({});
    h.deliver();
    EXPECT_EQ(h.player->refreshes, before + 1);
    h.advance(160ms);
    EXPECT_EQ(h.player->refreshes, before + 2) << "and the reconciliation read after it";
}

TEST_F(PlayerTabCommands, ReadStatesReplaceOnlyWhatDiffers)
{
    using State = ChromeTabsService::MediaPlaybackState;
    const struct {
        const char* name;
        bool shownPlaying;
        State read;
        bool changes;
        bool playingAfter;
        double elapsedAfter;
        double durationAfter;
    } cases[] = {
        {"playing in the page, paused in the player", false, {true, 12, 200}, true, true, 12, 200},
        {"within 1.5 s of the shown position", true, {true, 13.4, 200}, false, true, 12, 200},
        {"far from the shown position", true, {true, 40, 240}, true, true, 40, 240},
        {"no position read", false, {true, -1, -1}, true, true, 12, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().updateNowPlaying({tabItem(c.shownPlaying)}, false);
        const QDateTime sampledBefore = shown().elapsedSampledAt;
        h.advance(10ms); // sampled later than the item was
        state().applyChromePlayerStates({{QStringLiteral("Google Chrome:1:11"), c.read}});
        EXPECT_EQ(shown().isPlaying, c.playingAfter);
        EXPECT_DOUBLE_EQ(shown().duration, c.durationAfter);
        if (c.changes) {
            EXPECT_DOUBLE_EQ(shown().playbackRate, c.playingAfter ? 1 : 0);
            if (c.read.elapsed >= 0) {
                EXPECT_DOUBLE_EQ(shown().elapsed, c.elapsedAfter);
                EXPECT_NE(shown().elapsedSampledAt, sampledBefore);
            }
        } else {
            EXPECT_EQ(shown().elapsedSampledAt, sampledBefore);
        }
    }
    // A state keyed for another browser's tab is not this item's.
    state().updateNowPlaying({tabItem(false)}, false);
    state().applyChromePlayerStates({{QStringLiteral("Brave Browser:1:11"), State{true, 12, 200}}});
    EXPECT_FALSE(shown().isPlaying);
}

} // namespace app_state_player_tab_command_tests
