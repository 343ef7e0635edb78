#include "Stores/NowPlaying/NowPlayingMerge.hpp"

#include <gtest/gtest.h>

// The clean-up of a now-playing report before it is shown: items without an id are named by
// their position, repeated ids dropped, a missing artwork taken from the previous item of the same
// title, and the play/pause hold imposed while it lasts.

using namespace quaymark;
using namespace quaymark::NowPlayingMerge;

namespace {

const QDateTime kReportedAt(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

NowPlayingInfo track(const QString& id, const QString& title, bool playing = true)
{
    NowPlayingInfo item;
    item.id = id;
    item.title = title;
    item.source = QStringLiteral("Player");
    item.duration = 120;
    item.isPlaying = playing;
    item.playbackRate = playing ? 1 : 0;
    return item;
}

QStringList cleanUpIDs(const QList<NowPlayingInfo>& items)
{
    QStringList result;
    for (const NowPlayingInfo& item : items)
        result.append(item.id);
    return result;
}

TEST(NowPlayingCleanUp, ItemsWithoutAnIdAreNamedByPositionAndRepeatsDropped)
{
    NowPlayingMerge::State state;
    NowPlayingInfo noContent = track("x", QString());
    noContent.duration = 0;
    const QList<NowPlayingInfo> items = cleanedUp(
        state, {noContent, track(" ", "First"), track("\n", "Second"), track("a", "Third"), track("a", "Fourth"), track("", "Fifth")});
    EXPECT_EQ(cleanUpIDs(items), (QStringList{"system", "player-1", "a", "player-4"}));
    EXPECT_EQ(items[2].title, QStringLiteral("Third")) << "the first of an id stays";
}

TEST(NowPlayingCleanUp, ArtworkComesFromThePreviousItemOfTheSameTitle)
{
    NowPlayingMerge::State state;
    QImage cover(4, 4, QImage::Format_RGB32);
    cover.fill(Qt::red);
    NowPlayingInfo withCover = track("old", "Same Title");
    withCover.artwork = cover;
    state.allItems = {track("plain", "Same Title"), withCover};
    const QList<NowPlayingInfo> items =
        keepingPreviousArtwork(state, {track("new", "Same Title"), track("other", "Another Title"), track("blank", "")});
    ASSERT_TRUE(items[0].artwork.has_value()) << "by title, whatever the id";
    EXPECT_EQ(items[0].artwork->pixel(0, 0), cover.pixel(0, 0));
    EXPECT_FALSE(items[1].artwork.has_value());
    EXPECT_FALSE(items[2].artwork.has_value());
}

TEST(NowPlayingCleanUp, TheHoldImposesItsStateWhileItLastsAndItsItemIsListed)
{
    const PlaybackStateHold playing{QStringLiteral("a"), true, kReportedAt.addSecs(2)};
    const PlaybackStateHold paused{QStringLiteral("a"), false, kReportedAt.addSecs(2)};
    NowPlayingInfo slow = track("a", "Song", false);
    slow.playbackRate = 0.5;
    NowPlayingInfo fast = track("a", "Song", true);
    fast.playbackRate = 2;
    const struct {
        const char* name;
        PlaybackStateHold hold;
        NowPlayingInfo reported;
        QDateTime at;
        bool playing;
        double rate;
        bool expired;
    } cases[] = {
        {"held play on a slow pause", playing, slow, kReportedAt, true, 1, false},
        {"held play keeps a faster rate", playing, [&] { NowPlayingInfo i = fast; i.isPlaying = false; return i; }(), kReportedAt, true, 2, false},
        {"held pause", paused, fast, kReportedAt, false, 0, false},
        {"the report agrees", playing, fast, kReportedAt, true, 2, false},
        {"over at its end", playing, slow, kReportedAt.addSecs(2), false, 0.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool expired = false;
        const QList<NowPlayingInfo> items = applyingHold({c.reported}, c.hold, c.at, &expired);
        EXPECT_EQ(items[0].isPlaying, c.playing);
        EXPECT_DOUBLE_EQ(items[0].playbackRate, c.rate);
        EXPECT_EQ(expired, c.expired);
    }
    // Its item absent: nothing changes, and the hold lasts until its time is up.
    bool expired = true;
    EXPECT_EQ(cleanUpIDs(applyingHold({track("b", "Other")}, playing, kReportedAt, &expired)), QStringList{"b"});
    EXPECT_FALSE(expired);
}

} // namespace
