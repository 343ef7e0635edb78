#include "Services/TabPreviews/BrowserTabPreviewBlankDetector.hpp"
#include "Services/TabPreviews/BrowserTabVideoCover.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

using namespace quaymark;

namespace {

// MARK: Video ids from addresses

struct VideoIDCase {
    const char* name;
    std::optional<QString> address;
    std::optional<QString> id;
};

class VideoIDTest : public ::testing::TestWithParam<VideoIDCase> {};

TEST_P(VideoIDTest, FindsTheVideoIDOfTheAddress)
{
    EXPECT_EQ(BrowserTabVideoCover::youTubeVideoID(GetParam().address), GetParam().id);
}

const QString kID = QStringLiteral("abcdefghijk");

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoIDTest,
    ::testing::Values(VideoIDCase{"NoAddress", std::nullopt, std::nullopt},
                      VideoIDCase{"NoHost", QStringLiteral("/watch?v=abcdefghijk"), std::nullopt},
                      VideoIDCase{"ShortLinkFirstComponent", QStringLiteral("https://youtu.be/abcdefghijk/extra"), kID},
                      VideoIDCase{"ShortLinkUpperCaseHost", QStringLiteral("https://YOUTU.BE/abcdefghijk"), kID},
                      VideoIDCase{"ShortLinkEmptyPath", QStringLiteral("https://youtu.be/"), std::nullopt},
                      VideoIDCase{"WatchFirstV", QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk&t=10&v=zzzzzzzzzzz"), kID},
                      VideoIDCase{"WatchWithoutV", QStringLiteral("https://www.youtube.com/watch?list=abcdefghijk"), std::nullopt},
                      VideoIDCase{"WatchEmptyV", QStringLiteral("https://www.youtube.com/watch?v=&v=abcdefghijk"), std::nullopt},
                      VideoIDCase{"WatchTrailingSlash", QStringLiteral("https://www.youtube.com/watch/?v=abcdefghijk"), std::nullopt},
                      VideoIDCase{"BareDomain", QStringLiteral("https://youtube.com/watch?v=abcdefghijk"), kID},
                      VideoIDCase{"Shorts", QStringLiteral("https://m.youtube.com/shorts/abcdefghijk"), kID},
                      VideoIDCase{"Live", QStringLiteral("https://youtube.com/live/abcdefghijk?feature=x"), kID},
                      VideoIDCase{"Embed", QStringLiteral("https://www.youtube.com/embed/abcdefghijk"), kID},
                      VideoIDCase{"ShortsCaseSensitive", QStringLiteral("https://www.youtube.com/Shorts/abcdefghijk"), std::nullopt},
                      VideoIDCase{"OtherPath", QStringLiteral("https://www.youtube.com/channel/abcdefghijk"), std::nullopt},
                      VideoIDCase{"TenCharacters", QStringLiteral("https://youtu.be/abcdefghij"), std::nullopt},
                      VideoIDCase{"TwelveCharacters", QStringLiteral("https://youtu.be/abcdefghijkl"), std::nullopt},
                      VideoIDCase{"DotInID", QStringLiteral("https://youtu.be/abcde.ghijk"), std::nullopt},
                      VideoIDCase{"NonASCIILetter", QStringLiteral("https://youtu.be/abcd\u00e9fghijk"), std::nullopt},
                      VideoIDCase{"DashAndUnderscore", QStringLiteral("https://youtu.be/a-b_c-d_e-f"), QStringLiteral("a-b_c-d_e-f")},
                      VideoIDCase{"LookalikeDomain", QStringLiteral("https://notyoutube.com/watch?v=abcdefghijk"), std::nullopt},
                      VideoIDCase{"DomainAsPrefix", QStringLiteral("https://youtube.com.example/watch?v=abcdefghijk"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// MARK: Fitting and the blank-page test

TEST(BrowserTabVideoCoverFitTest, LetterboxesOntoA480WideBlackCanvas)
{
    QImage wide(1280, 720, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const auto fitted = BrowserTabVideoCover::fitted(wide, 1.6);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), QSize(480, 300));
    EXPECT_EQ(fitted->pixelColor(240, 5), QColor(Qt::black));   // band above
    EXPECT_EQ(fitted->pixelColor(240, 294), QColor(Qt::black)); // band below
    EXPECT_EQ(fitted->pixelColor(240, 150), QColor(Qt::red));

    QImage tall(300, 600, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    const auto pillarboxed = BrowserTabVideoCover::fitted(tall, 1.6);
    ASSERT_TRUE(pillarboxed);
    EXPECT_EQ(pillarboxed->pixelColor(10, 150), QColor(Qt::black));
    EXPECT_EQ(pillarboxed->pixelColor(240, 150), QColor(Qt::blue));

    EXPECT_EQ(BrowserTabVideoCover::fitted(wide, 3.0)->height(), 160);
    EXPECT_EQ(BrowserTabVideoCover::fitted(wide, 1000.0)->height(), 1); // at least one row
    EXPECT_FALSE(BrowserTabVideoCover::fitted(wide, 0));
    EXPECT_FALSE(BrowserTabVideoCover::fitted(wide, -1.6));
    EXPECT_FALSE(BrowserTabVideoCover::fitted(QImage(), 1.6));
    EXPECT_FALSE(BrowserTabVideoCover::fitted(wide, 1e-9)); // no canvas that tall
}

struct BlankCase {
    const char* name;
    int blackRows; // of 100, opaque black from the top; the rest `rest`
    QColor rest;
    bool unready;
};

class BlankDetectorTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankDetectorTest, AFifthOpaqueNearBlackLooksUnready)
{
    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(GetParam().rest);
    for (int y = 0; y < GetParam().blackRows; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(3, 4, 5));
    EXPECT_EQ(BrowserTabPreviewBlankDetector::looksUnready(image), GetParam().unready);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankDetectorTest,
                         ::testing::Values(BlankCase{"AllBlack", 100, Qt::black, true},
                                           BlankCase{"QuarterBlack", 25, Qt::white, true},
                                           BlankCase{"TenthBlack", 10, Qt::white, false},
                                           BlankCase{"White", 0, Qt::white, false},
                                           BlankCase{"Transparent", 0, Qt::transparent, false},
                                           BlankCase{"DarkGreyIsNotBlack", 0, QColor(6, 6, 6), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlankDetectorEmptyTest, NoPictureIsNotUnready)
{
    EXPECT_FALSE(BrowserTabPreviewBlankDetector::looksUnready(QImage()));
}

// MARK: The cover store

QByteArray pngOf(QColor color)
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

struct FakeSite {
    QHash<QString, QByteArray> bodies; // by address; missing: the request fails
    QStringList asked;

    BrowserTabVideoCoverStore::Fetch fetch()
    {
        return [this](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
            asked.append(url.toString());
            const auto found = bodies.constFind(url.toString());
            co_return found == bodies.constEnd() ? std::nullopt : std::optional(*found);
        };
    }
};

std::optional<QImage> coverOf(BrowserTabVideoCoverStore& store, const QString& id)
{
    return QCoro::waitFor(store.image(id));
}

TEST(BrowserTabVideoCoverStoreTest, TriesTheSizesInOrderAndGivesUpOnAnIDForGood)
{
    FakeSite site;
    const QString large = QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/maxresdefault.jpg");
    const QString medium = QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/mqdefault.jpg");
    site.bodies.insert(medium, pngOf(Qt::green));
    BrowserTabVideoCoverStore store(site.fetch());

    const auto cover = coverOf(store, kID);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(site.asked, (QStringList{large, medium}));
    ASSERT_TRUE(coverOf(store, kID)); // from memory
    EXPECT_EQ(site.asked.size(), 2);

    // Undecodable data counts as a failure; every size failing marks the id.
    const QString other = QStringLiteral("zyxwvutsrqp");
    site.bodies.insert(QStringLiteral("https://i.ytimg.com/vi/zyxwvutsrqp/maxresdefault.jpg"), QByteArrayLiteral("not a picture"));
    EXPECT_FALSE(coverOf(store, other));
    EXPECT_EQ(site.asked.size(), 4);
    EXPECT_TRUE(store.hasFailed(other));
    EXPECT_FALSE(coverOf(store, other));
    EXPECT_EQ(site.asked.size(), 4); // no traffic for a failed id
}

TEST(BrowserTabVideoCoverStoreTest, TheFortyFirstCoverEvictsTheFirstStored)
{
    FakeSite site;
    QStringList ids;
    for (int i = 0; i <= BrowserTabVideoCoverStore::maximumEntries; ++i) {
        const QString id = QStringLiteral("video%1").arg(i, 6, 10, QLatin1Char('0'));
        ids.append(id);
        site.bodies.insert(BrowserTabVideoCover::coverURL(id, QStringLiteral("maxresdefault")).toString(), pngOf(Qt::red));
    }
    BrowserTabVideoCoverStore store(site.fetch());
    for (int i = 0; i < BrowserTabVideoCoverStore::maximumEntries; ++i)
        ASSERT_TRUE(coverOf(store, ids.at(i)));
    ASSERT_TRUE(coverOf(store, ids.first())); // asked again: its place does not change
    const qsizetype before = site.asked.size();
    ASSERT_TRUE(coverOf(store, ids.last()));
    EXPECT_EQ(store.count(), BrowserTabVideoCoverStore::maximumEntries);
    ASSERT_TRUE(coverOf(store, ids.at(1)));
    EXPECT_EQ(site.asked.size(), before + 1); // the second is still held
    ASSERT_TRUE(coverOf(store, ids.first()));
    EXPECT_EQ(site.asked.size(), before + 2); // the first was fetched again
}

// MARK: The network fetch

// Answers every request on one connection with the status its path names ("/200", "/404").
class TinyHTTPServer {
public:
    TinyHTTPServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const bool ok = request.startsWith("GET /200 ");
                    const QByteArray body = ok ? pngOf(Qt::blue) : QByteArrayLiteral("missing");
                    socket->write((ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArrayLiteral("Content-Type: image/png\r\nConnection: close\r\nContent-Length: ") +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }
    int connections = 0;

private:
    QTcpServer m_server;
};

TEST(BrowserTabVideoCoverNetworkTest, AnswersTheBodyOfA200AndNothingOtherwise)
{
    TinyHTTPServer server;
    QNetworkAccessManager manager;
    bool allowed = true;
    const auto fetch = BrowserTabVideoCoverStore::networkFetch(&manager, [&allowed] { return allowed; });

    const auto body = QCoro::waitFor(fetch(server.url("/200")));
    ASSERT_TRUE(body);
    EXPECT_EQ(QImage::fromData(*body).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(QCoro::waitFor(fetch(server.url("/404"))));
    const int connections = server.connections;
    EXPECT_GE(connections, 1);

    allowed = false; // network access off: nothing is asked
    EXPECT_FALSE(QCoro::waitFor(fetch(server.url("/200"))));
    EXPECT_EQ(server.connections, connections);
}

} // namespace
