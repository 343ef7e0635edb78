#include "Models/NowPlaying/MediaCommand.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/NowPlaying/NowPlayingSessionOrder.hpp"
#include "Models/NowPlaying/PlayerPlaybackMode.hpp"
#include "Models/NowPlaying/RecentPlayerRecord.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

using namespace quaymark;

namespace {

const QDateTime kSampled(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(NowPlayingInfo, DisplayedElapsedExtrapolatesOnlyWhilePlayingWithALength)
{
    struct Case {
        const char* name;
        bool playing;
        double elapsed;
        double duration;
        double rate;
        qint64 msecsLater;
        double expected;
    };
    const Case cases[] = {
        {"paused stays", false, 42, 300, 1, 60'000, 42},
        {"rate 0 counts as 1", true, 10, 300, 0, 5'000, 15},
        {"rate 2", true, 10, 300, 2, 5'000, 20},
        {"capped at length", true, 298, 300, 1, 5'000, 300},
        {"no length", true, 12, 0, 1, 5'000, 12},
        {"time before sample", true, 10, 300, 1, -5'000, 10},
        {"negative paused shows 0", false, -3, 300, 1, 0, 0},
        {"paused past length stays", false, 350, 300, 1, 0, 350},
        {"negative while playing", true, -20, 300, 1, 5'000, 0},
    };
    for (const Case& c : cases) {
        NowPlayingInfo item;
        item.isPlaying = c.playing;
        item.elapsed = c.elapsed;
        item.duration = c.duration;
        item.playbackRate = c.rate;
        item.elapsedSampledAt = kSampled;
        EXPECT_DOUBLE_EQ(item.displayedElapsed(kSampled.addMSecs(c.msecsLater)), c.expected) << c.name;
    }
}

QList<NowPlayingInfo> items(std::initializer_list<const char*> ids)
{
    QList<NowPlayingInfo> result;
    int n = 0;
    for (const char* id : ids) {
        NowPlayingInfo item;
        item.id = QString::fromLatin1(id);
        item.title = QString::number(n++);
        result << item;
    }
    return result;
}

QStringList ids(const QList<NowPlayingInfo>& list)
{
    QStringList result;
    for (const auto& item : list)
        result << item.id;
    return result;
}

TEST(NowPlayingSessionOrder, KnownItemsKeepTheirPlaceAndNewOnesFollow)
{
    struct Case {
        QStringList before;
        std::initializer_list<const char*> incoming;
        QStringList expected;
    };
    const Case cases[] = {
        {{}, {"A", "B"}, {"A", "B"}},
        {{"B", "A"}, {"A", "B", "C"}, {"B", "A", "C"}},
        {{"A", "B", "C"}, {"C", "D", "A"}, {"A", "C", "D"}},
        {{"A"}, {}, {}},
    };
    for (const Case& c : cases) {
        NowPlayingSessionOrder order{c.before};
        EXPECT_EQ(ids(order.arranged(items(c.incoming))), c.expected);
        EXPECT_EQ(order.orderedIDs, c.expected);
    }

    NowPlayingSessionOrder order;
    const auto arranged = order.arranged(items({"A", "A"}));
    ASSERT_EQ(arranged.size(), 1);
    EXPECT_EQ(arranged[0].title, "0"); // the first item of an id wins
}

TEST(NowPlayingIDs, FormsForProbeItemsAndBrowserTabs)
{
    EXPECT_EQ(NowPlayingIDs::probeFallback(0), "system");
    EXPECT_EQ(NowPlayingIDs::probeFallback(1), "player-1");
    EXPECT_EQ(NowPlayingIDs::browserTab("Google Chrome", "5", "9"), "chrome-tab:5:9");
    EXPECT_EQ(NowPlayingIDs::browserTab("Google Chrome Canary", "5", "9"), "browser-tab:google-chrome-canary:5:9");
    EXPECT_EQ(NowPlayingIDs::browserTag(" Arc  Browser (Beta)!"), "arc-browser-beta");
    EXPECT_EQ(NowPlayingIDs::browserTag("Brave—Browser"), "brave-browser");
}

TEST(PlayerPlaybackMode, RawValuesAreExact)
{
    EXPECT_EQ(fromRaw<PlayerPlaybackMode>(u"listLoop"), PlayerPlaybackMode::listLoop);
    EXPECT_EQ(fromRaw<PlayerPlaybackMode>(u"ListLoop"), std::nullopt);
    EXPECT_EQ(fromRaw<PlayerPlaybackMode>(u"repeat"), std::nullopt);
    EXPECT_FALSE(title(PlayerPlaybackMode::listShuffle).isEmpty());
}

TEST(MediaCommandTarget, JsonHoldsExactlyOneCaseKey)
{
    for (const auto& target : {MediaCommandTarget::chromeTab("Google Chrome", "1", "2"),
                               MediaCommandTarget::systemNowPlaying("com.example.music"),
                               MediaCommandTarget::uncontrollable()})
        EXPECT_EQ(decodeJsonValue<MediaCommandTarget>(encodeJsonValue(target)), target);
    EXPECT_EQ(encodeJsonValue(MediaCommandTarget::uncontrollable()).toObject().value("uncontrollable").toObject(), QJsonObject());

    EXPECT_EQ(decodeJsonBytes<MediaCommandTarget>(R"({"uncontrollable":{}})"), MediaCommandTarget::uncontrollable());
    EXPECT_EQ(decodeJsonBytes<MediaCommandTarget>(R"({"systemNowPlaying":{"bundleIdentifier":"a.b"},"other":1})"),
              MediaCommandTarget::systemNowPlaying("a.b"));
    for (const char* json : {"{}", R"({"chromeTab":{"browserName":"x","windowID":"1","tabID":"2"},"uncontrollable":{}})"}) {
        const auto decoded = decodeJsonBytes<MediaCommandTarget>(json);
        ASSERT_FALSE(decoded.has_value()) << json;
        EXPECT_EQ(decoded.error().kind, JsonCodingError::Kind::typeMismatch);
        EXPECT_EQ(decoded.error().message, "Invalid number of keys found, expected one.");
    }
    for (const char* json : {R"({"systemNowPlaying":{}})", R"({"systemNowPlaying":{"bundleIdentifier":3}})",
                             R"({"chromeTab":{"browserName":"x","windowID":"1"}})", R"({"uncontrollable":true})"})
        EXPECT_FALSE(decodeJsonBytes<MediaCommandTarget>(json).has_value()) << json;
}

TEST(RecentPlayerRecord, OptionalKeysMayBeMissingOthersAreRequired)
{
    const auto bare = decodeJsonBytes<RecentPlayerRecord>(
        R"({"id":"app:x","title":"T","subtitle":"S","source":"Src","duration":10,"elapsed":4,"commandTarget":{"uncontrollable":{}}})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->sourceURL, std::nullopt);
    EXPECT_EQ(bare->artwork, std::nullopt);
    EXPECT_FALSE(encodeJsonValue(*bare).toObject().contains("artwork"));
    EXPECT_FALSE(decodeJsonBytes<RecentPlayerRecord>(
                     R"({"id":"app:x","title":"T","subtitle":"S","source":"Src","duration":10,"elapsed":4})")
                     .has_value());
    EXPECT_FALSE(decodeJsonBytes<RecentPlayerRecord>(
                     R"({"id":"app:x","title":"T","subtitle":"S","source":"Src","duration":"10","elapsed":4,"commandTarget":{"uncontrollable":{}}})")
                     .has_value());

    RecentPlayerRecord full = *bare;
    full.sourceURL = QUrl(QStringLiteral("https://example.org/watch?v=1"));
    full.artwork = QByteArray("\xFF\xD8jpeg", 6);
    const auto list = decodeJsonBytes<QList<RecentPlayerRecord>>(*encodeJsonBytes(QList<RecentPlayerRecord>{full}));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->at(0).sourceURL, full.sourceURL);
    EXPECT_EQ(list->at(0).artwork, full.artwork);
}

QSize jpegSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "JPEG");
    return reader.size();
}

TEST(RecentPlayerRecord, ThumbnailsHaveALongerSideOf128Pixels)
{
    struct Case {
        QSize points;
        QSize expected;
    };
    const Case cases[] = {
        {{300, 150}, {128, 64}}, {{64, 64}, {128, 128}}, {{256, 129}, {128, 65}}, {{1000, 3}, {128, 1}},
    };
    for (const Case& c : cases) {
        QImage image(c.points, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const auto bytes = RecentPlayerRecord::thumbnailData(image);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(jpegSize(*bytes), c.expected) << c.points.width() << "x" << c.points.height();
    }
    EXPECT_EQ(RecentPlayerRecord::thumbnailData(QImage(0, 100, QImage::Format_ARGB32)), std::nullopt);

    QImage retina(600, 300, QImage::Format_ARGB32); // 300 x 150 points
    retina.fill(Qt::blue);
    retina.setDevicePixelRatio(2);
    EXPECT_EQ(jpegSize(*RecentPlayerRecord::thumbnailData(retina)), QSize(128, 64));
}

TEST(RecentPlayerRecord, ItemsRoundTripThroughTheirStoredForm)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:1:2");
    item.title = QStringLiteral("Song");
    item.subtitle = QStringLiteral("Band");
    item.source = QStringLiteral("Google Chrome");
    item.sourceURL = QUrl(QStringLiteral("https://example.org/"));
    QImage cover(40, 20, QImage::Format_RGB32);
    cover.fill(Qt::green);
    item.artwork = cover;
    item.duration = 200;
    item.elapsed = 50;
    item.isPlaying = true;
    item.playbackMode = PlayerPlaybackMode::listLoop;
    item.supportsListLoop = true;
    item.playbackRate = 1;
    item.commandTarget = MediaCommandTarget::chromeTab("Google Chrome", "1", "2");

    const RecentPlayerRecord record = RecentPlayerRecord::from(item);
    ASSERT_TRUE(record.artwork.has_value());
    const QDateTime now = kSampled.addSecs(30);
    const NowPlayingInfo rebuilt = record.item(now);
    EXPECT_EQ(rebuilt.id, item.id);
    EXPECT_EQ(rebuilt.sourceURL, item.sourceURL);
    ASSERT_TRUE(rebuilt.artwork.has_value());
    EXPECT_EQ(rebuilt.artwork->size(), QSize(128, 64));
    EXPECT_EQ(rebuilt.elapsed, 50);
    EXPECT_FALSE(rebuilt.isPlaying);
    EXPECT_EQ(rebuilt.playbackMode, PlayerPlaybackMode::off);
    EXPECT_FALSE(rebuilt.supportsSingleLoop || rebuilt.supportsListLoop || rebuilt.supportsListShuffle);
    EXPECT_TRUE(rebuilt.isSystemPrimary);
    EXPECT_EQ(rebuilt.playbackRate, 0);
    EXPECT_EQ(rebuilt.elapsedSampledAt, now);
    EXPECT_EQ(rebuilt.commandTarget, item.commandTarget);

    RecentPlayerRecord unreadable = record;
    unreadable.artwork = QByteArray("not an image");
    EXPECT_EQ(unreadable.item(now).artwork, std::nullopt);
}

TEST(NowPlayingInfo, PlaceholderIsMadeOnce)
{
    const NowPlayingInfo& empty = NowPlayingInfo::empty();
    EXPECT_EQ(&empty, &NowPlayingInfo::empty());
    EXPECT_EQ(empty.id, "empty");
    EXPECT_TRUE(empty.isSystemPrimary);
    EXPECT_FALSE(empty.isPlaying);
    EXPECT_TRUE(empty.commandTarget.isUncontrollable());
    EXPECT_FALSE(empty.title.isEmpty());
}

} // namespace
