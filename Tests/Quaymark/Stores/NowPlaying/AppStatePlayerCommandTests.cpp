#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/NowPlaying/PlayerCommandRules.hpp"

#include <gtest/gtest.h>

// The player's command surface: optimistic state, the pending command, the play/pause hold, the
// reconciliation refreshes and the repeat/shuffle cycle, on the manual clock.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace app_state_player_command_tests {

NowPlayingInfo systemItem(const QString& id, bool playing, const QDateTime& at, double duration = 200, double elapsed = 10)
{
    NowPlayingInfo item;
    item.id = id;
    item.title = QStringLiteral("Track ") + id;
    item.subtitle = QStringLiteral("Artist");
    item.source = QStringLiteral("Player");
    item.duration = duration;
    item.elapsed = elapsed;
    item.isPlaying = playing;
    item.playbackRate = playing ? 1 : 0;
    item.elapsedSampledAt = at;
    item.isSystemPrimary = true;
    item.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.") + id);
    return item;
}

std::optional<NowPlayingInfo> shown(const AppState& state, const QString& id)
{
    for (const NowPlayingInfo& item : state.allNowPlayingItems())
        if (item.id == id)
            return item;
    return std::nullopt;
}

class PlayerCommands : public ::testing::Test {
protected:
    void SetUp() override { state = &h.create(); }
    QDateTime now() const { return h.scheduler.clock().now(); }
    void show(QList<NowPlayingInfo> items) { state->updateNowPlaying(items, false); }
    // Answers the oldest command not answered yet.
    void answer(bool succeeded)
    {
        ASSERT_LT(answered, h.player->commands.size());
        h.player->commands[answered++].completion(succeeded);
        h.deliver();
    }

    Harness h;
    AppState* state = nullptr;
    size_t answered = 0;
};

TEST_F(PlayerCommands, PendingCommandShowsAfter150msAndBlocksOnlyItsOwnItem)
{
    show({systemItem("a", false, now()), systemItem("b", false, now())});
    state->performPlayerAction(MediaCommand::togglePlayPause, *shown(*state, "a"));
    ASSERT_EQ(h.player->commands.size(), 1u);
    EXPECT_EQ(h.player->commands[0].target, MediaCommandTarget::systemNowPlaying("com.example.a"));
    EXPECT_TRUE(shown(*state, "a")->isPlaying) << "shown at once";
    const PendingPlayerCommand pending{"a", MediaCommand::togglePlayPause, state->nowPlayingCommandGeneration()};
    EXPECT_EQ(state->pendingPlayerCommand(), pending);

    h.advance(149ms);
    EXPECT_FALSE(state->visiblePendingPlayerCommand().has_value());
    SignalCounter visible(state, &AppState::visiblePendingPlayerCommandChanged);
    h.advance(1ms);
    EXPECT_EQ(state->visiblePendingPlayerCommand(), pending);
    EXPECT_EQ(visible.count(), 1);

    // A second press on the same item is dropped whole; another item's press goes out.
    state->performPlayerAction(MediaCommand::togglePlayPause, *shown(*state, "a"));
    EXPECT_EQ(h.player->commands.size(), 1u);
    EXPECT_TRUE(shown(*state, "a")->isPlaying);
    state->performPlayerAction(MediaCommand::skipForward, *shown(*state, "b"));
    ASSERT_EQ(h.player->commands.size(), 2u);
    EXPECT_EQ(h.player->commands[1].command, MediaCommand::skipForward);
    EXPECT_EQ(state->pendingPlayerCommand()->itemID, QStringLiteral("b"));
}

TEST_F(PlayerCommands, CompletionKeepsOrTakesBackThePromisedState)
{
    const struct {
        const char* name;
        bool succeeded;
        bool playingAfter;
        bool holdKept;
    } cases[] = {
        {"confirmed", true, true, true},
        {"refused", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness local;
        AppState& s = local.create();
        s.updateNowPlaying({systemItem("a", false, local.scheduler.clock().now())}, false);
        s.performPlayerAction(MediaCommand::togglePlayPause, *shown(s, "a"));
        ASSERT_TRUE(s.playbackStateHold().has_value());
        EXPECT_EQ(s.playbackStateHold()->until, local.scheduler.clock().now().addSecs(6));
        local.advance(200ms); // shown as in progress
        ASSERT_TRUE(s.visiblePendingPlayerCommand().has_value());
        local.player->commands[0].completion(c.succeeded);
        local.deliver();
        EXPECT_FALSE(s.pendingPlayerCommand().has_value());
        EXPECT_FALSE(s.visiblePendingPlayerCommand().has_value());
        EXPECT_EQ(shown(s, "a")->isPlaying, c.playingAfter);
        EXPECT_EQ(s.playbackStateHold().has_value(), c.holdKept);
        if (c.holdKept) {
            EXPECT_EQ(s.playbackStateHold()->until, local.scheduler.clock().now().addMSecs(1500));
        }
        // Either way the player is read again 160 ms later.
        const int before = local.player->refreshes;
        local.advance(159ms);
        EXPECT_EQ(local.player->refreshes, before);
        local.advance(1ms);
        EXPECT_EQ(local.player->refreshes, before + 1);
    }
}

TEST_F(PlayerCommands, ACompletionOfASupersededCommandChangesOnlyItsPendingRecord)
{
    show({systemItem("a", false, now())});
    state->performPlayerAction(MediaCommand::togglePlayPause, *shown(*state, "a"));
    state->seekPlayer(50, *shown(*state, "a")); // a newer generation
    answer(false);
    EXPECT_FALSE(state->pendingPlayerCommand().has_value());
    EXPECT_TRUE(shown(*state, "a")->isPlaying) << "not taken back";
    EXPECT_DOUBLE_EQ(shown(*state, "a")->elapsed, 50);
    const int before = h.player->refreshes;
    h.advance(2s);
    EXPECT_EQ(h.player->refreshes, before) << "no reconciliation for the old generation";
}

TEST_F(PlayerCommands, TheHoldImposesThePromisedStateOnFreshReadsUntilItEnds)
{
    show({systemItem("a", false, now())});
    state->performPlayerAction(MediaCommand::togglePlayPause, *shown(*state, "a"));
    NowPlayingInfo slowPaused = systemItem("a", false, now());
    slowPaused.playbackRate = 0.5;
    state->updateNowPlaying({slowPaused}, true);
    ASSERT_TRUE(shown(*state, "a").has_value());
    EXPECT_TRUE(shown(*state, "a")->isPlaying);
    EXPECT_DOUBLE_EQ(shown(*state, "a")->playbackRate, 1);
    EXPECT_TRUE(state->playbackStateHold().has_value());

    h.advance(6s);
    state->updateNowPlaying({slowPaused}, true);
    EXPECT_FALSE(shown(*state, "a")->isPlaying);
    EXPECT_FALSE(state->playbackStateHold().has_value());
}

TEST_F(PlayerCommands, TheReconciliationWaitsOutARunningReadAndStopsAtANewerCommand)
{
    show({systemItem("a", false, now())});
    state->refreshNowPlaying(); // the fake keeps it running
    ASSERT_EQ(h.player->refreshes, 1);
    state->performPlayerAction(MediaCommand::togglePlayPause, *shown(*state, "a"));
    answer(true);
    h.advance(160ms);
    h.advance(240ms); // two of the 120 ms waits
    EXPECT_EQ(h.player->refreshes, 1);
    std::exchange(h.player->lastFinal, nullptr)({systemItem("a", true, now())});
    h.deliver();
    h.advance(120ms);
    EXPECT_EQ(h.player->refreshes, 2) << "the read started once the running one ended";

    // A newer command ends the older one's second pass.
    state->seekPlayer(20, *shown(*state, "a"));
    std::exchange(h.player->lastFinal, nullptr)({});
    h.deliver();
    h.advance(2s);
    EXPECT_EQ(h.player->refreshes, 2);
}

TEST_F(PlayerCommands, RequestsDuringARunningReadRunItExactlyOnceMore)
{
    state->refreshNowPlaying(); // the fake keeps it running
    ASSERT_EQ(h.player->refreshes, 1);
    for (int i = 0; i < 3; ++i)
        state->refreshNowPlaying();
    EXPECT_EQ(h.player->refreshes, 1) << "one read at a time";
    std::exchange(h.player->lastFinal, nullptr)({});
    h.deliver();
    EXPECT_EQ(h.player->refreshes, 2) << "the requests made during the read run it once more";
    std::exchange(h.player->lastFinal, nullptr)({});
    h.deliver();
    h.advance(2s);
    EXPECT_EQ(h.player->refreshes, 2) << "and only once";
}

TEST_F(PlayerCommands, AnAudioChangeReadsTwiceAndANewerChangeReplacesIt)
{
    const auto finishRead = [&] {
        std::exchange(h.player->lastFinal, nullptr)({});
        h.deliver();
    };
    state->refreshNowPlayingAfterAudioChange();
    h.advance(299ms);
    EXPECT_EQ(h.player->refreshes, 0);
    h.advance(1ms);
    EXPECT_EQ(h.player->refreshes, 1) << "the first pass after 300 ms";
    finishRead();
    h.advance(1199ms);
    EXPECT_EQ(h.player->refreshes, 1);
    h.advance(1ms);
    EXPECT_EQ(h.player->refreshes, 2) << "the second 1200 ms later";
    finishRead();
    h.advance(5s);
    EXPECT_EQ(h.player->refreshes, 2) << "two passes only";

    // A newer change replaces the task; a pass that finds a read running asks for one more run.
    state->refreshNowPlayingAfterAudioChange();
    h.advance(200ms);
    state->refreshNowPlayingAfterAudioChange();
    h.advance(100ms);
    EXPECT_EQ(h.player->refreshes, 2) << "the replaced task's pass never runs";
    h.advance(200ms);
    EXPECT_EQ(h.player->refreshes, 3);
    h.advance(1200ms); // the read still runs
    EXPECT_EQ(h.player->refreshes, 3);
    finishRead();
    EXPECT_EQ(h.player->refreshes, 4) << "the pass that met the running read";
    finishRead();

    // Only while the player widget is shown.
    AppSettings hidden = state->settings();
    hidden.showPlayer = false;
    state->setSettings(hidden);
    state->refreshNowPlayingAfterAudioChange();
    h.advance(5s);
    EXPECT_EQ(h.player->refreshes, 4);
}

TEST_F(PlayerCommands, SeeksAreKeptWithinTheTrack)
{
    show({systemItem("a", true, now(), 200, 10)});
    const struct {
        double requested;
        double shownAt;
    } cases[] = {{-5, 0}, {75.5, 75.5}, {500, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        state->seekPlayer(c.requested, *shown(*state, "a"));
        EXPECT_DOUBLE_EQ(shown(*state, "a")->elapsed, c.shownAt);
        EXPECT_EQ(shown(*state, "a")->elapsedSampledAt, now());
    }
    ASSERT_EQ(h.player->seeks.size(), 3u);
    // The service's list after the seek is taken while the generation holds.
    NowPlayingInfo after = systemItem("a", true, now(), 200, 199);
    after.title = QStringLiteral("Read back");
    h.player->seeks[1].completion({after}); // superseded by the third seek
    h.deliver();
    EXPECT_NE(shown(*state, "a")->title, QStringLiteral("Read back"));
    h.player->seeks[2].completion({after});
    h.deliver();
    EXPECT_EQ(shown(*state, "a")->title, QStringLiteral("Read back"));
}

TEST(PlayerCommandRules, OptimisticPositions)
{
    const QDateTime t0(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const struct {
        const char* name;
        MediaCommand command;
        double duration;
        double elapsed;
        bool playing;
        qint64 secondsLater;
        double expected;
    } cases[] = {
        {"forward", MediaCommand::skipForward, 200, 10, false, 0, 20},
        {"forward near the end", MediaCommand::skipForward, 200, 195, false, 0, 200},
        {"back near the start", MediaCommand::skipBackward, 200, 4, false, 0, 0},
        {"forward while playing counts the time played", MediaCommand::skipForward, 200, 10, true, 5, 25},
        {"forward without a length shows 0", MediaCommand::skipForward, 0, 30, true, 5, 0},
        {"back without a length shows 0", MediaCommand::skipBackward, 0, 30, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NowPlayingInfo item = systemItem("a", c.playing, t0, c.duration, c.elapsed);
        const auto result = PlayerCommandRules::optimistic(item, c.command, t0.addSecs(c.secondsLater));
        ASSERT_TRUE(result.has_value());
        EXPECT_DOUBLE_EQ(result->elapsed, c.expected);
        EXPECT_EQ(result->isPlaying, c.playing);
    }
    const NowPlayingInfo paused = systemItem("a", false, t0);
    EXPECT_TRUE(PlayerCommandRules::optimistic(paused, MediaCommand::togglePlayPause, t0)->isPlaying);
    EXPECT_FALSE(PlayerCommandRules::optimistic(paused, MediaCommand::nextTrack, t0).has_value());
    EXPECT_FALSE(PlayerCommandRules::optimistic(paused, MediaCommand::cyclePlaybackMode, t0).has_value());
}

TEST(PlayerCommandRules, NextModeAcrossTheOfferedModes)
{
    using M = PlayerPlaybackMode;
    const QList<M> all{M::listLoop, M::listShuffle, M::singleLoop};
    const QList<M> localOnly{M::singleLoop};
    const struct {
        const char* name;
        QList<M> offered;
        M shown;
        std::optional<M> next;
    } cases[] = {
        {"off starts the list", all, M::off, M::listLoop},
        {"list loop to shuffle", all, M::listLoop, M::listShuffle},
        {"shuffle to single loop", all, M::listShuffle, M::singleLoop},
        {"single loop wraps, never off", all, M::singleLoop, M::listLoop},
        {"local loop alone: on", localOnly, M::off, M::singleLoop},
        {"local loop alone: off", localOnly, M::singleLoop, M::off},
        {"one list mode stays", {M::listLoop}, M::listLoop, M::listLoop},
        {"nothing offered", {}, M::off, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerCommandRules::nextMode(c.shown, c.offered), c.next);
    }
}

TEST_F(PlayerCommands, TheModeButtonCyclesListLoopShuffleAndTheLocalSingleLoop)
{
    NowPlayingInfo item = systemItem("a", true, now());
    item.supportsListLoop = true;
    item.supportsListShuffle = true;
    show({item});
    ASSERT_EQ(state->nowPlaying().id, QStringLiteral("a"));
    EXPECT_EQ(state->playerSupportedPlaybackModes(item),
              (QList<PlayerPlaybackMode>{PlayerPlaybackMode::listLoop, PlayerPlaybackMode::listShuffle,
                                         PlayerPlaybackMode::singleLoop}));
    // Each press; the player answers with its new mode.
    QList<PlayerPlaybackMode> shownModes;
    for (int press = 0; press < 4; ++press) {
        const size_t sentBefore = h.player->modeChanges.size();
        state->performPlayerAction(MediaCommand::cyclePlaybackMode, state->nowPlaying());
        if (h.player->modeChanges.size() > sentBefore) {
            NowPlayingInfo reply = state->nowPlaying();
            reply.playbackMode = h.player->modeChanges.back().mode;
            h.player->modeChanges.back().completion({reply});
            h.deliver();
        }
        shownModes.append(state->playerPlaybackMode(state->nowPlaying()));
    }
    EXPECT_EQ(shownModes, (QList<PlayerPlaybackMode>{PlayerPlaybackMode::listLoop, PlayerPlaybackMode::listShuffle,
                                                     PlayerPlaybackMode::singleLoop, PlayerPlaybackMode::listLoop}));
    QList<PlayerPlaybackMode> sent;
    for (const auto& change : h.player->modeChanges)
        sent.append(change.mode);
    // The single loop switches the player's own shuffle off while the program loops the track.
    EXPECT_EQ(sent, (QList<PlayerPlaybackMode>{PlayerPlaybackMode::listLoop, PlayerPlaybackMode::listShuffle,
                                               PlayerPlaybackMode::off, PlayerPlaybackMode::listLoop}));
    EXPECT_FALSE(state->isLocalSingleLoopEnabled());
}

TEST_F(PlayerCommands, WithOnlyTheLocalLoopTheButtonTogglesItWithoutTellingThePlayer)
{
    show({systemItem("a", true, now())});
    state->performPlayerAction(MediaCommand::cyclePlaybackMode, state->nowPlaying());
    EXPECT_TRUE(state->isLocalSingleLoopEnabled());
    EXPECT_EQ(state->playerPlaybackMode(state->nowPlaying()), PlayerPlaybackMode::singleLoop);
    state->performPlayerAction(MediaCommand::cyclePlaybackMode, state->nowPlaying());
    EXPECT_FALSE(state->isLocalSingleLoopEnabled());
    EXPECT_EQ(state->playerPlaybackMode(state->nowPlaying()), PlayerPlaybackMode::off);
    EXPECT_TRUE(h.player->modeChanges.empty()) << "the player's own mode is already off";
}

TEST_F(PlayerCommands, OnlyTheSystemsPrimaryPlayerTakesTheModeButton)
{
    NowPlayingInfo item = systemItem("a", true, now());
    item.isSystemPrimary = false;
    item.supportsListLoop = true;
    show({item});
    const qint64 generation = state->nowPlayingCommandGeneration();
    state->performPlayerAction(MediaCommand::cyclePlaybackMode, item);
    EXPECT_TRUE(h.player->modeChanges.empty());
    EXPECT_FALSE(state->isLocalSingleLoopEnabled());
    EXPECT_EQ(state->nowPlayingCommandGeneration(), generation);
}

TEST_F(PlayerCommands, ACommandOnThePlaceholderResumesThePlayerPausedLast)
{
    // Two players pause, b ten seconds after a; both stay paused long enough to leave the widget.
    show({systemItem("a", false, now()), systemItem("b", true, now())});
    h.advance(10s);
    show({systemItem("a", false, now()), systemItem("b", false, now())});
    h.advance(601s);
    show({systemItem("a", false, now()), systemItem("b", false, now())});
    ASSERT_TRUE(state->nowPlayingItems().isEmpty());
    ASSERT_EQ(state->drawerPlayerItems().size(), 2);
    EXPECT_TRUE(state->canResumeRecentPlayer());
    state->performPlayerAction(MediaCommand::skipForward, NowPlayingInfo::empty());
    ASSERT_EQ(h.player->commands.size(), 1u);
    EXPECT_EQ(h.player->commands[0].command, MediaCommand::togglePlayPause) << "the command itself is dropped";
    EXPECT_EQ(h.player->commands[0].target, MediaCommandTarget::systemNowPlaying("com.example.b"));
}

} // namespace app_state_player_command_tests
