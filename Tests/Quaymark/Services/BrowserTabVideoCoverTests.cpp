// Video pages: their ids, their covers (fetched through a fake), the fitting onto the preview's
// canvas, and the test for pages that have not painted yet.
#include "Services/BrowserTabVideoCover.hpp"

#include <QBuffer>
#include <QCoroTask>
#include <QCoroFuture>
#include <QPainter>
#include <QPromise>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

struct VideoIDCase {
    const char* name;
    const char* address;
    std::optional<QString> expected;
};

class BrowserTabVideoIDTest : public ::testing::TestWithParam<VideoIDCase> {};

TEST_P(BrowserTabVideoIDTest, OnlyTheSitesVideoAddressesGiveAnID)
{
    EXPECT_EQ(BrowserTabVideoCover::youTubeVideoID(QString::fromUtf8(GetParam().address)), GetParam().expected);
}

const QString kID = QStringLiteral("abcdefghijk");

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserTabVideoIDTest,
    ::testing::Values(VideoIDCase{"ShortLink", "https://youtu.be/abcdefghijk/extra", kID},
                      VideoIDCase{"ShortLinkWithoutPath", "https://youtu.be/", std::nullopt},
                      VideoIDCase{"Watch", "https://www.youtube.com/watch?v=abcdefghijk&t=10", kID},
                      VideoIDCase{"WatchFirstV", "https://youtube.com/watch?x=1&v=abcdefghijk&v=zzzzzzzzzzz", kID},
                      VideoIDCase{"WatchWithSlash", "https://www.youtube.com/watch/?v=abcdefghijk", std::nullopt},
                      VideoIDCase{"WatchWithoutV", "https://www.youtube.com/watch?t=10", std::nullopt},
                      VideoIDCase{"WatchEmptyV", "https://www.youtube.com/watch?v=", std::nullopt},
                      VideoIDCase{"Shorts", "https://m.youtube.com/shorts/abcdefghijk", kID},
                      VideoIDCase{"Live", "https://youtube.com/live/abcdefghijk", kID},
                      VideoIDCase{"Embed", "https://www.youtube.com/embed/abcdefghijk?autoplay=1", kID},
                      VideoIDCase{"CapitalShorts", "https://youtube.com/Shorts/abcdefghijk", std::nullopt},
                      VideoIDCase{"CapitalHost", "https://WWW.YouTube.com/watch?v=abcdefghijk", kID},
                      VideoIDCase{"TenCharacters", "https://youtu.be/abcdefghij", std::nullopt},
                      VideoIDCase{"TwelveCharacters", "https://youtu.be/abcdefghijkl", std::nullopt},
                      VideoIDCase{"Dot", "https://youtu.be/abcde.ghijk", std::nullopt},
                      VideoIDCase{"NonASCIILetter", "https://youtu.be/abcdéfghijk", std::nullopt},
                      VideoIDCase{"DashAndUnderscore", "https://youtu.be/ab-de_ghijk", QStringLiteral("ab-de_ghijk")},
                      VideoIDCase{"SameLettersOtherDomain", "https://notyoutube.com/watch?v=abcdefghijk", std::nullopt},
                      VideoIDCase{"OtherSite", "https://example.com/watch?v=abcdefghijk", std::nullopt},
                      VideoIDCase{"NoHost", "watch?v=abcdefghijk", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabVideoID, NoAddressGivesNone)
{
    EXPECT_FALSE(BrowserTabVideoCover::youTubeVideoID(std::nullopt));
}

QByteArray videoCoverJPEG(QColor colour)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Answers by address; counts the requests.
struct VideoCoverFakeSite {
    QHash<QString, BrowserTabVideoCoverStore::Response> answers;
    QStringList requested;

    BrowserTabVideoCoverStore::Fetch fetch()
    {
        return [this](QUrl url) -> QCoro::Task<std::optional<BrowserTabVideoCoverStore::Response>> {
            requested << url.toString();
            const auto found = answers.constFind(url.toString());
            if (found == answers.cend())
                co_return std::nullopt;
            co_return *found;
        };
    }
};

QString coverAt(const QString& id, const char* variant)
{
    return QStringLiteral("https://i.ytimg.com/vi/%1/%2.jpg").arg(id, QString::fromLatin1(variant));
}

TEST(BrowserTabVideoCoverStoreTest, TheSecondSizeIsTriedAfterAFailureAndAnIDWhoseSizesAllFailIsNotFetchedAgain)
{
    VideoCoverFakeSite site;
    site.answers.insert(coverAt(kID, "maxresdefault"), {404, {}});
    site.answers.insert(coverAt(kID, "mqdefault"), {200, videoCoverJPEG(Qt::red)});
    const QString broken = QStringLiteral("zzzzzzzzzzz");
    site.answers.insert(coverAt(broken, "maxresdefault"), {200, QByteArray("not an image")});
    BrowserTabVideoCoverStore store(site.fetch());

    const auto cover = QCoro::waitFor(store.image(kID));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), QSize(64, 36));
    EXPECT_EQ(site.requested, (QStringList{coverAt(kID, "maxresdefault"), coverAt(kID, "mqdefault")}));
    site.requested.clear();
    EXPECT_TRUE(QCoro::waitFor(store.image(kID)));
    EXPECT_TRUE(site.requested.isEmpty()) << "held";

    EXPECT_FALSE(QCoro::waitFor(store.image(broken)));
    EXPECT_EQ(site.requested.size(), 2);
    EXPECT_TRUE(store.hasFailed(broken));
    site.requested.clear();
    EXPECT_FALSE(QCoro::waitFor(store.image(broken)));
    EXPECT_TRUE(site.requested.isEmpty()) << "never fetched again";
}

TEST(BrowserTabVideoCoverStoreTest, TheFortyFirstCoverEvictsTheFirstStoredEvenIfJustAskedFor)
{
    VideoCoverFakeSite site;
    const QByteArray jpeg = videoCoverJPEG(Qt::blue);
    QStringList ids;
    for (int i = 0; i <= BrowserTabVideoCoverStore::maxEntries; ++i) {
        ids << QStringLiteral("video%1").arg(i, 6, 10, QLatin1Char('0'));
        site.answers.insert(coverAt(ids.last(), "maxresdefault"), {200, jpeg});
    }
    BrowserTabVideoCoverStore store(site.fetch());
    for (int i = 0; i < BrowserTabVideoCoverStore::maxEntries; ++i)
        ASSERT_TRUE(QCoro::waitFor(store.image(ids[i])));
    ASSERT_TRUE(QCoro::waitFor(store.image(ids[0]))); // asked again: its place does not change
    ASSERT_TRUE(QCoro::waitFor(store.image(ids.last())));
    EXPECT_EQ(store.count(), BrowserTabVideoCoverStore::maxEntries);
    EXPECT_FALSE(store.holds(ids[0]));
    EXPECT_TRUE(store.holds(ids[1]));
    EXPECT_TRUE(store.holds(ids.last()));
}

struct CoverCaptureCase {
    const char* name;
    const char* address;
    bool isPrivate;
    bool coverAnswers;
    bool expectsCover; // else the window's picture
    int expectedFetches;
};

class BrowserTabVideoCoverCaptureTest : public ::testing::TestWithParam<CoverCaptureCase> {};

TEST_P(BrowserTabVideoCoverCaptureTest, VideoPagesOutsidePrivateWindowsShowTheirFittedCover)
{
    const CoverCaptureCase& k = GetParam();
    VideoCoverFakeSite site;
    if (k.coverAnswers)
        site.answers.insert(coverAt(kID, "maxresdefault"), {200, videoCoverJPEG(Qt::red)});
    auto store = std::make_shared<BrowserTabVideoCoverStore>(site.fetch());
    int windowCaptures = 0;
    BrowserTabPreviewCaptureService::ImageCapture window = [&](BrowserTabPreviewTarget) {
        ++windowCaptures;
        QImage page(200, 100, QImage::Format_RGB32);
        page.fill(Qt::green);
        QPromise<std::optional<QImage>> promise;
        promise.start();
        promise.addResult(std::optional(page));
        promise.finish();
        return promise.future();
    };
    BrowserTabPreviewTarget target;
    target.url = QString::fromUtf8(k.address);
    target.isPrivate = k.isPrivate;
    QFuture<std::optional<QImage>> pending = BrowserTabVideoCover::coverOrWindowCapture(store, window)(target);
    ASSERT_TRUE(pending.isFinished()) << "the fake answers at once";
    const std::optional<QImage> picture = pending.result();
    ASSERT_TRUE(picture);
    EXPECT_EQ(site.requested.size(), k.expectedFetches);
    if (k.expectsCover) {
        EXPECT_EQ(windowCaptures, 0);
        EXPECT_EQ(picture->size(), QSize(480, 300));
        EXPECT_GT(QColor(picture->pixel(240, 150)).red(), 200) << "the red cover";
    } else {
        EXPECT_EQ(windowCaptures, 1);
        EXPECT_EQ(picture->size(), QSize(200, 100));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserTabVideoCoverCaptureTest,
    ::testing::Values(CoverCaptureCase{"Video", "https://youtu.be/abcdefghijk", false, true, true, 1},
                      // A private tab never causes a request.
                      CoverCaptureCase{"PrivateVideo", "https://youtu.be/abcdefghijk", true, true, false, 0},
                      CoverCaptureCase{"NoCover", "https://youtu.be/abcdefghijk", false, false, false, 2},
                      CoverCaptureCase{"OtherPage", "https://example.com/", false, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabVideoCoverNetwork, NothingIsFetchedWhileNetworkAccessIsOff)
{
    const auto fetch = BrowserTabVideoCover::networkFetch([] { return false; });
    EXPECT_FALSE(QCoro::waitFor(fetch(BrowserTabVideoCover::coverURL(kID, QStringLiteral("mqdefault")))));
    const auto plain = BrowserTabVideoCover::networkFetch([] { return true; });
    EXPECT_FALSE(QCoro::waitFor(plain(QUrl(QStringLiteral("http://i.ytimg.com/vi/abcdefghijk/mqdefault.jpg")))))
        << "https only";
}

struct FitCase {
    const char* name;
    QSize cover;
    double ratio;
    std::optional<QSize> canvas;
    QRect picture; // where the cover's colour lands
};

class BrowserTabVideoCoverFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(BrowserTabVideoCoverFitTest, TheCoverIsCentredOnABlackCanvas)
{
    QImage cover(GetParam().cover, QImage::Format_RGB32);
    cover.fill(Qt::white);
    const auto fitted = BrowserTabVideoCover::fitted(cover, GetParam().ratio);
    ASSERT_EQ(fitted.has_value(), GetParam().canvas.has_value());
    if (!fitted)
        return;
    EXPECT_EQ(fitted->size(), *GetParam().canvas);
    const QRect inside = GetParam().picture;
    EXPECT_EQ(QColor(fitted->pixel(inside.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(fitted->pixel(inside.left() + 2, inside.top() + 2)), QColor(Qt::white));
    // Outside the picture: black bands.
    if (inside.top() > 1) {
        EXPECT_EQ(QColor(fitted->pixel(fitted->width() / 2, 0)), QColor(Qt::black));
    }
    if (inside.left() > 1) {
        EXPECT_EQ(QColor(fitted->pixel(0, fitted->height() / 2)), QColor(Qt::black));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserTabVideoCoverFitTest,
    ::testing::Values(
        // 1280 x 720 at 1.6: 480 x 270 between bands of 15 above and below.
        FitCase{"Widescreen", QSize(1280, 720), 1.6, QSize(480, 300), QRect(0, 15, 480, 270)},
        // A square cover: pillarboxed, 300 x 300 in the middle.
        FitCase{"Square", QSize(100, 100), 1.6, QSize(480, 300), QRect(90, 0, 300, 300)},
        FitCase{"ZeroRatio", QSize(1280, 720), 0, std::nullopt, QRect()},
        FitCase{"NegativeRatio", QSize(1280, 720), -1, std::nullopt, QRect()},
        FitCase{"EmptyCover", QSize(0, 0), 1.6, std::nullopt, QRect()}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlankCase {
    const char* name;
    double darkShare; // of the picture's height, from the top, opaque black
    QColor rest;
    bool unready;
};

class BrowserTabPreviewBlankTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BrowserTabPreviewBlankTest, AFifthOrMoreOpaqueNearBlackLooksUnready)
{
    QImage capture(320, 200, QImage::Format_ARGB32_Premultiplied);
    capture.fill(GetParam().rest);
    QPainter painter(&capture);
    painter.fillRect(QRectF(0, 0, 320, 200 * GetParam().darkShare), QColor(3, 4, 5));
    painter.end();
    EXPECT_EQ(BrowserTabPreviewBlankDetector::looksUnready(capture), GetParam().unready);
}

INSTANTIATE_TEST_SUITE_P(Table, BrowserTabPreviewBlankTest,
                         ::testing::Values(BlankCase{"AllBlack", 1.0, Qt::white, true},
                                           BlankCase{"QuarterBlack", 0.25, Qt::white, true},
                                           BlankCase{"TenthBlack", 0.1, Qt::white, false},
                                           BlankCase{"Painted", 0.0, Qt::white, false},
                                           BlankCase{"Transparent", 0.0, Qt::transparent, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabPreviewBlank, NoPictureIsNotUnready)
{
    EXPECT_FALSE(BrowserTabPreviewBlankDetector::looksUnready(QImage()));
}

} // namespace
} // namespace quaymark
