#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/NowPlaying/NowPlayingPlayers.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

// The started program's player on the demo desktop: the central state reads the Music session,
// and its commands reach that session and read back.

using namespace quaymark;

namespace {

class PlayerStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }

    std::optional<NowPlayingInfo> music() const
    {
        for (const NowPlayingInfo& item : state->allNowPlayingItems())
            if (item.id == QStringLiteral("app:com.apple.Music"))
                return item;
        return std::nullopt;
    }
    platform::MediaSession session() const { return desktop->mediaRemote().sessions().value(0); }
    // Lets the reconciliation after a command run: its waits are on the test's clock.
    bool settle(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            scheduler.advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
            return done();
        });
    }

    AppState* state = nullptr;
};

TEST_F(PlayerStartup, PlayPauseReachesTheMusicSessionAndReadsBack)
{
    state->refreshNowPlaying();
    ASSERT_TRUE(settle([&] { return music().has_value(); }));
    const NowPlayingInfo item = *music();
    EXPECT_EQ(item.title, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(item.source, QStringLiteral("Music"));
    EXPECT_FALSE(item.isPlaying);
    EXPECT_EQ(item.commandTarget, MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Music")));
    ASSERT_FALSE(session().isPlaying);

    state->performPlayerAction(MediaCommand::togglePlayPause, item);
    EXPECT_TRUE(music()->isPlaying) << "shown at once";
    ASSERT_TRUE(state->pendingPlayerCommand().has_value());
    ASSERT_TRUE(settle([&] { return session().isPlaying && !state->pendingPlayerCommand(); }));
    // The reconciliation's reads find the session playing.
    const int commandsBefore = desktop->mediaRemote().commandCount();
    ASSERT_TRUE(settle([&] { return music() && music()->isPlaying && !state->playbackStateHold(); }));
    EXPECT_EQ(desktop->mediaRemote().commandCount(), commandsBefore);

    // Seeking and the mode button reach the session too.
    state->seekPlayer(200, *music());
    ASSERT_TRUE(settle([&] { return session().elapsed >= 200; }));
    state->performPlayerAction(MediaCommand::cyclePlaybackMode, *music());
    ASSERT_TRUE(settle([&] { return session().mode == platform::MediaSessionMode::listLoop; }));
    ASSERT_TRUE(settle([&] { return music()->playbackMode == PlayerPlaybackMode::listLoop; }));
}

TEST_F(PlayerStartup, ARefusedCommandTakesTheShownStateBack)
{
    state->refreshNowPlaying();
    ASSERT_TRUE(settle([&] { return music().has_value(); }));
    desktop->mediaRemote().setRefusesCommands(QStringLiteral("com.apple.Music"), true);
    state->performPlayerAction(MediaCommand::togglePlayPause, *music());
    EXPECT_TRUE(music()->isPlaying);
    ASSERT_TRUE(settle([&] { return !state->pendingPlayerCommand(); }));
    EXPECT_FALSE(music()->isPlaying);
    EXPECT_FALSE(state->playbackStateHold().has_value());
    EXPECT_FALSE(session().isPlaying);
}

} // namespace

namespace {

// The items come through the now-playing service: its system lane reads the desktop's sessions.
TEST_F(PlayerStartup, TheItemsComeThroughTheNowPlayingService)
{
    auto* players = dynamic_cast<NowPlayingPlayers*>(state->seams().player.get());
    ASSERT_NE(players, nullptr);
    const int before = players->serviceReportCount();
    state->refreshNowPlaying();
    ASSERT_TRUE(settle([&] { return players->serviceReportCount() > before && music().has_value(); }));
    // The demo desktop's Chrome runs: its tabs are asked.
    EXPECT_GT(players->browserLaneReadCount(), 0);

    // A change of the session is read back through the service.
    const int afterRead = players->serviceReportCount();
    platform::MediaSession playing = session();
    playing.isPlaying = true;
    desktop->mediaRemote().setSessions({playing});
    ASSERT_TRUE(settle([&] { return players->serviceReportCount() > afterRead && music() && music()->isPlaying; }));
}

} // namespace
