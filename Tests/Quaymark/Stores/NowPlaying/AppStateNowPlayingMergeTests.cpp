#include "Stores/NowPlaying/NowPlayingMerge.hpp"

#include <gtest/gtest.h>

#include <QImage>

using namespace quaymark;
using namespace quaymark::NowPlayingMerge;

namespace {

const QDateTime mergeT0 = QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);

NowPlayingInfo item(const QString& id, bool playing, const QString& title = {}, const QString& source = QStringLiteral("Music"))
{
    NowPlayingInfo info;
    info.id = id;
    info.title = title.isEmpty() ? QStringLiteral("Track ") + id : title;
    info.subtitle = QStringLiteral("Artist");
    info.source = source;
    info.duration = 200;
    info.elapsed = 10;
    info.isPlaying = playing;
    info.elapsedSampledAt = mergeT0;
    info.playbackRate = playing ? 1 : 0;
    info.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Music"));
    return info;
}

Context context()
{
    Context c;
    c.empty = NowPlayingInfo::empty();
    return c;
}

QStringList ids(const QList<NowPlayingInfo>& items)
{
    QStringList result;
    for (const auto& i : items)
        result << i.id;
    return result;
}

} // namespace

TEST(AppStateNowPlayingMerge, ShortRunsOfEmptyReportsAreBridged)
{
    NowPlayingMerge::State state;
    const Outcome first = merge(state, {item("a", true)}, false, context(), mergeT0);
    ASSERT_TRUE(first.publishes);
    EXPECT_EQ(first.front.id, QStringLiteral("a"));

    const Outcome empty = merge(state, {}, false, context(), mergeT0.addSecs(1));
    EXPECT_TRUE(empty.bridged);
    EXPECT_EQ(ids(state.allItems), QStringList{"a"});
    EXPECT_TRUE(merge(state, {}, false, context(), mergeT0.addMSecs(4999)).bridged);

    const Outcome cleared = merge(state, {}, false, context(), mergeT0.addMSecs(5000));
    EXPECT_FALSE(cleared.bridged);
    EXPECT_TRUE(cleared.publishes);
    EXPECT_EQ(cleared.front.id, NowPlayingIDs::empty);
    EXPECT_TRUE(cleared.visible.isEmpty());

    // Nothing was shown before: an empty report is processed at once, and changes nothing visible.
    const Outcome again = merge(state, {}, false, context(), mergeT0.addSecs(6));
    EXPECT_FALSE(again.bridged);
    EXPECT_FALSE(again.publishes);
}

TEST(AppStateNowPlayingMerge, AReportBetweenEmptyOnesRestartsTheBridge)
{
    NowPlayingMerge::State state;
    merge(state, {item("a", true)}, false, context(), mergeT0);
    merge(state, {}, false, context(), mergeT0.addSecs(1));
    merge(state, {item("a", true)}, false, context(), mergeT0.addSecs(3));
    EXPECT_TRUE(merge(state, {}, false, context(), mergeT0.addSecs(6)).bridged);
}

TEST(AppStateNowPlayingMerge, PausedItemsAreDismissedAfterTenMinutesUntilTheyPlayAgain)
{
    NowPlayingMerge::State state;
    const NowPlayingInfo paused = item("a", false);
    merge(state, {paused}, false, context(), mergeT0);
    const Outcome at599 = merge(state, {paused}, false, context(), mergeT0.addSecs(599));
    EXPECT_EQ(ids(at599.visible), QStringList{"a"});

    const Outcome at600 = merge(state, {paused}, false, context(), mergeT0.addSecs(600));
    EXPECT_TRUE(at600.visible.isEmpty());
    EXPECT_TRUE(at600.dismissedChanged);
    EXPECT_EQ(state.dismissedIDs, (QSet<QString>{"a", "title:track a"}));

    // Hidden while paused, also when its pause time is forgotten (a restart keeps the keys only).
    state.pausedSince.clear();
    EXPECT_TRUE(merge(state, {paused}, false, context(), mergeT0.addSecs(700)).visible.isEmpty());

    const Outcome playing = merge(state, {item("a", true)}, false, context(), mergeT0.addSecs(800));
    EXPECT_EQ(ids(playing.visible), QStringList{"a"});
    EXPECT_TRUE(playing.dismissedChanged);
    EXPECT_TRUE(state.dismissedIDs.isEmpty());
}

TEST(AppStateNowPlayingMerge, APauseDateLastsUntilThePlayerPlaysOrGoes)
{
    NowPlayingMerge::State state;
    merge(state, {item("a", false), item("b", false)}, false, context(), mergeT0);
    merge(state, {item("a", false), item("b", false)}, false, context(), mergeT0.addSecs(30));
    EXPECT_EQ(state.pausedSince.value("a"), mergeT0) << "the first pause date stays";
    merge(state, {item("a", true), item("b", false)}, false, context(), mergeT0.addSecs(60));
    EXPECT_FALSE(state.pausedSince.contains("a")) << "playing drops it";
    EXPECT_EQ(state.pausedSince.value("b"), mergeT0);
    merge(state, {item("a", false)}, false, context(), mergeT0.addSecs(90));
    EXPECT_EQ(state.pausedSince.value("a"), mergeT0.addSecs(90)) << "a new pause starts a new date";
    EXPECT_FALSE(state.pausedSince.contains("b")) << "a player that went loses its date";
}

TEST(AppStateNowPlayingMerge, ADismissedTitleMatchesAcrossCaseAccentsWidthAndInvisibleCharacters)
{
    NowPlayingMerge::State state;
    state.dismissedIDs = {QStringLiteral("title:cafe song")};
    const NowPlayingInfo variant = item("new-id", false, QStringLiteral("  CAF\u00C9\u200B  \uFF53\uFF4F\uFF4E\uFF47 "));
    EXPECT_TRUE(merge(state, {variant}, false, context(), mergeT0).visible.isEmpty());
}

TEST(AppStateNowPlayingMerge, BlockedSourcesAreHiddenAndTheirAudioTracked)
{
    NowPlayingMerge::State state;
    Context c = context();
    c.isSourceBlocked = [](const NowPlayingInfo& i) { return i.source == QStringLiteral("Blocked"); };
    const NowPlayingInfo blocked = item("b", true, {}, QStringLiteral("Blocked"));
    const NowPlayingInfo shown = item("a", true);

    const Outcome first = merge(state, {blocked, shown}, true, c, mergeT0);
    EXPECT_EQ(ids(first.visible), QStringList{"a"});
    EXPECT_TRUE(first.blockedAudibleChanged);
    EXPECT_EQ(ids(state.blockedAudibleItems), QStringList{"b"});

    const Outcome same = merge(state, {blocked, shown}, true, c, mergeT0.addSecs(1));
    EXPECT_FALSE(same.blockedAudibleChanged);

    // Without refreshing blocked audio the list is left as it was.
    const Outcome untouched = merge(state, {shown}, false, c, mergeT0.addSecs(2));
    EXPECT_FALSE(untouched.blockedAudibleChanged);
    EXPECT_EQ(ids(state.blockedAudibleItems), QStringList{"b"});
}

TEST(AppStateNowPlayingMerge, PublishesOnlyWhatThePlayerShowsChanged)
{
    NowPlayingMerge::State state;
    NowPlayingInfo a = item("a", true);
    ASSERT_TRUE(merge(state, {a}, false, context(), mergeT0).publishes);

    struct Change {
        const char* name;
        std::function<void(NowPlayingInfo&)> apply;
        bool publishes;
    };
    const Change changes[] = {
        {"position within the same second", [](NowPlayingInfo& i) { i.elapsed = 10.4; }, false},
        {"sample time", [](NowPlayingInfo& i) { i.elapsedSampledAt = mergeT0.addSecs(30); }, false},
        {"source address", [](NowPlayingInfo& i) { i.sourceURL = QUrl(QStringLiteral("https://example.com")); }, false},
        {"primary flag", [](NowPlayingInfo& i) { i.isSystemPrimary = !i.isSystemPrimary; }, false},
        {"rate below a thousandth", [](NowPlayingInfo& i) { i.playbackRate = 1.0004; }, false},
        {"position to the next second", [](NowPlayingInfo& i) { i.elapsed = 10.6; }, true},
        {"title", [](NowPlayingInfo& i) { i.title = QStringLiteral("Other"); }, true},
        {"pause", [](NowPlayingInfo& i) { i.isPlaying = false; }, true},
        {"mode", [](NowPlayingInfo& i) { i.playbackMode = PlayerPlaybackMode::listLoop; }, true},
        {"target", [](NowPlayingInfo& i) { i.commandTarget = MediaCommandTarget::uncontrollable(); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        NowPlayingMerge::State copy = state;
        NowPlayingInfo changed = a;
        change.apply(changed);
        EXPECT_EQ(merge(copy, {changed}, false, context(), mergeT0.addSecs(1)).publishes, change.publishes);
    }

    // Artwork counts by its presence, not its contents.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);
    a.artwork = red;
    EXPECT_TRUE(merge(state, {a}, false, context(), mergeT0.addSecs(1)).publishes);
    a.artwork = blue;
    EXPECT_FALSE(merge(state, {a}, false, context(), mergeT0.addSecs(2)).publishes);
}

TEST(AppStateNowPlayingMerge, PreparationDropsEmptyItemsKeepsOrderArtworkAndHeldState)
{
    NowPlayingMerge::State state;
    QImage cover(4, 4, QImage::Format_RGB32);
    cover.fill(Qt::green);
    NowPlayingInfo a = item("a", true);
    a.artwork = cover;
    merge(state, {a, item("b", true)}, false, context(), mergeT0);

    NowPlayingInfo noContent = item("c", true, QStringLiteral("Music"));
    noContent.duration = 0;
    noContent.elapsed = 0;
    NowPlayingInfo aWithoutArt = item("a", true);
    Context c = context();
    c.hold = PlaybackStateHold{QStringLiteral("b"), false, mergeT0.addSecs(5)};
    // Reported in another order: the remembered display order wins; the held pause applies.
    const QList<NowPlayingInfo> current = prepared(state, {item("b", true), noContent, aWithoutArt}, c, mergeT0.addSecs(1));
    ASSERT_EQ(ids(current), (QStringList{"a", "b"}));
    EXPECT_TRUE(current[0].artwork.has_value());
    EXPECT_FALSE(current[1].isPlaying);

    const QList<NowPlayingInfo> afterHold = prepared(state, {item("b", true)}, c, mergeT0.addSecs(6));
    EXPECT_TRUE(afterHold[0].isPlaying);
}

TEST(AppStateNowPlayingMerge, ContentTest)
{
    const auto with = [](std::function<void(NowPlayingInfo&)> f) {
        NowPlayingInfo i = item("x", false, QStringLiteral("Song"), QString());
        i.duration = 0;
        i.elapsed = 0;
        f(i);
        return i;
    };
    EXPECT_TRUE(hasContent(with([](NowPlayingInfo&) {})));
    EXPECT_FALSE(hasContent(with([](NowPlayingInfo& i) { i.source = QStringLiteral(" S\u00D3NG "); })));
    EXPECT_TRUE(hasContent(with([](NowPlayingInfo& i) { i.source = QStringLiteral("Song"); i.duration = 3; })));
    EXPECT_FALSE(hasContent(with([](NowPlayingInfo& i) {
        i.source = QStringLiteral("Song");
        i.sourceURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Song.APP"));
    })));
    EXPECT_TRUE(hasContent(with([](NowPlayingInfo& i) {
        i.source = QStringLiteral("Song");
        i.sourceURL = QUrl::fromLocalFile(QStringLiteral("/Music/song.mp3"));
    })));
    EXPECT_FALSE(hasContent(with([](NowPlayingInfo& i) { i.title = QStringLiteral("   "); })));
    EXPECT_FALSE(hasContent(with([](NowPlayingInfo& i) { i.id = NowPlayingIDs::empty; i.duration = 10; })));
    EXPECT_EQ(dismissalKeys(with([](NowPlayingInfo& i) { i.title = QString(); })), QStringList{"x"});
}

TEST(AppStateNowPlayingMerge, PositionAtAMoment)
{
    NowPlayingInfo i = item("a", true);
    i.elapsed = 30;
    i.playbackRate = 0;
    const struct {
        double rate;
        qint64 sampledSecondsAgo;
        bool playing;
        double elapsed;
        double duration;
        double expected;
    } cases[] = {
        {0, 10, true, 30, 200, 40}, {2, 10, true, 30, 200, 50}, {1, -10, true, 30, 200, 30},
        {1, 300, true, 30, 200, 200}, {0, 10, false, 250, 200, 250}, {0, 10, false, -3, 200, 0},
        {1, 10, true, 12, 0, 12},
    };
    for (const auto& c : cases) {
        i.playbackRate = c.rate;
        i.isPlaying = c.playing;
        i.elapsed = c.elapsed;
        i.duration = c.duration;
        i.elapsedSampledAt = mergeT0.addSecs(-c.sampledSecondsAgo);
        EXPECT_DOUBLE_EQ(currentElapsed(i, mergeT0), c.expected) << c.rate << " " << c.sampledSecondsAgo;
    }
}
