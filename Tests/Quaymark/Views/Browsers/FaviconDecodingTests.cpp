// Favicons decoded off the main thread: the store's requests, and the tab rows that show them.
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/Browsers/Favicons/FaviconViews.hpp"
#include "Support/TestPngBytes.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace quaymark;

namespace favicon_decoding_tests {

constexpr int generousMilliseconds = 30000;

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    const QByteArray typed = type + body;
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(typed), crc.data());
    return out + crc;
}

// A well-formed PNG header (signature and IHDR, 8-bit RGBA) claiming the size, with a tiny IDAT
// and IEND: a reader that trusted it would allocate width x height x 4 bytes.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    const QByteArray idat = QByteArray::fromHex("789c630000000100" "01");
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

// Jobs held until the test lets them go, each then run on a thread of its own.
struct HeldJobs {
    std::shared_ptr<QList<std::function<void()>>> jobs = std::make_shared<QList<std::function<void()>>>();

    FaviconImageStore::Executor executor() const
    {
        return [jobs = jobs](std::function<void()> job) { jobs->append(std::move(job)); };
    }
    void runAll() const
    {
        for (const std::function<void()>& job : std::exchange(*jobs, {})) {
            std::thread thread(job);
            thread.join();
        }
    }
};

// The real decoder, noting each thread it runs on.
struct WatchedDecoder {
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<QList<QThread*>> threads = std::make_shared<QList<QThread*>>();

    FaviconImageStore::Decoder decoder() const
    {
        return [mutex = mutex, threads = threads](const QByteArray& data, QSize box) {
            {
                QMutexLocker lock(mutex.get());
                threads->append(QThread::currentThread());
            }
            return FaviconDecoding::decode(data, box);
        };
    }
    QList<QThread*> seen() const
    {
        QMutexLocker lock(mutex.get());
        return *threads;
    }
};

bool waitForSharedDecodes()
{
    const bool done = QTest::qWaitFor([] { return FaviconImageCache::images().decodesInFlight() == 0; }, generousMilliseconds);
    QCoreApplication::processEvents(); // the landings queued last
    return done;
}

ChromeTabRowIdentity tabWithFavicon(const QString& url, std::optional<QByteArray> favicon)
{
    ChromeTabRowIdentity identity;
    identity.window.chromeWindowID = QStringLiteral("7");
    identity.window.id = identity.window.chromeWindowID;
    identity.window.systemWindowID = 70;
    identity.tab.chromeWindowID = identity.window.chromeWindowID;
    identity.tab.chromeTabID = url;
    identity.tab.id = QStringLiteral("7:") + url;
    identity.tab.index = 1;
    identity.tab.title = QStringLiteral("A page");
    identity.tab.url = url;
    identity.tab.faviconData = std::move(favicon);
    identity.window.tabs = {identity.tab};
    identity.systemWindow.id = 70;
    return identity;
}

QString uniqueTabURL(const char* base)
{
    static int counter = 0;
    return QStringLiteral("https://%1.example/decoding/%2").arg(QLatin1String(base)).arg(++counter);
}

// The colour at the favicon's centre as the row paints it on white.
QColor paintedIconCentre(BrowserTabRow& row)
{
    row.resize(220, 25);
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const double side = BrowserTabRowModel::iconSize;
    return image.pixelColor(int(side / 2), row.height() / 2);
}

} // namespace favicon_decoding_tests

using namespace favicon_decoding_tests;

TEST(FaviconImageStore, ARequestDecodesOnAnotherThreadAndLandsOnTheCallersScaledToItsBox)
{
    WatchedDecoder watched;
    FaviconImageStore store(8, {}, watched.decoder());
    QObject receiver;
    int landings = 0;
    QThread* landedOn = nullptr;
    const QByteArray wide = test::pngOfColour(Qt::red, {64, 32});
    const FaviconImageStore::Answer first = store.request(QStringLiteral("wide"), wide, {18, 18}, &receiver, [&] {
        ++landings;
        landedOn = QThread::currentThread();
    });
    EXPECT_EQ(first.state, FaviconImageStore::State::decoding);
    ASSERT_TRUE(QTest::qWaitFor([&] { return landings == 1; }, generousMilliseconds));
    EXPECT_EQ(landedOn, QThread::currentThread());
    const QList<QThread*> threads = watched.seen();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_NE(threads.first(), QThread::currentThread()) << "the caller's thread never decodes";

    const FaviconImageStore::Answer ready = store.request(QStringLiteral("wide"), wide, {18, 18}, &receiver, [&] { ++landings; });
    ASSERT_EQ(ready.state, FaviconImageStore::State::ready);
    EXPECT_EQ(ready.image.size(), QSize(18, 9)) << "scaled to the box with its aspect kept";
    EXPECT_EQ(ready.image.pixelColor(9, 4), QColor(Qt::red));
    // A larger box than it was decoded for asks again; a smaller one is answered from the cache.
    EXPECT_EQ(store.request(QStringLiteral("wide"), wide, {9, 9}, &receiver, {}).state, FaviconImageStore::State::ready);
    EXPECT_EQ(store.request(QStringLiteral("wide"), wide, {36, 36}, &receiver, [&] { ++landings; }).state,
              FaviconImageStore::State::decoding);
    ASSERT_TRUE(QTest::qWaitFor([&] { return landings == 2; }, generousMilliseconds));
    EXPECT_EQ(store.cached(QStringLiteral("wide"))->size(), QSize(36, 18));
    EXPECT_EQ(store.decodeCount(), 2);
    for (QThread* thread : watched.seen())
        EXPECT_NE(thread, QThread::currentThread());
}

TEST(FaviconImageStore, ConcurrentRequestsForOneImageShareOneDecodeAndTheCacheStaysBounded)
{
    HeldJobs held;
    FaviconImageStore store(64, held.executor());
    QObject receiver;
    const QByteArray icon = test::pngOfColour(Qt::blue);
    int landings = 0;
    // One site's icon in 300 tabs, each under a key of its own, all asked before the decode ends.
    for (int tab = 0; tab < 300; ++tab)
        EXPECT_EQ(store.request(QStringLiteral("tab%1").arg(tab), QByteArray(icon.constData(), icon.size()), {18, 18},
                                &receiver, [&] { ++landings; })
                      .state,
                  FaviconImageStore::State::decoding);
    EXPECT_EQ(held.jobs->size(), 1);
    EXPECT_EQ(store.decodeCount(), 1);
    // Another image is a decode of its own.
    store.request(QStringLiteral("other"), test::pngOfColour(Qt::yellow), {18, 18}, &receiver, [&] { ++landings; });
    EXPECT_EQ(held.jobs->size(), 2);
    held.runAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return landings == 301; }, generousMilliseconds));
    EXPECT_EQ(store.decodeCount(), 2);
    EXPECT_LE(store.count(), 64);
    // Every key is answered now, the evicted ones from the image held by its bytes.
    for (int tab = 0; tab < 300; ++tab) {
        const FaviconImageStore::Answer answer
            = store.request(QStringLiteral("tab%1").arg(tab), icon, {18, 18}, &receiver, [&] { ++landings; });
        ASSERT_EQ(answer.state, FaviconImageStore::State::ready) << tab;
        EXPECT_EQ(answer.image.pixelColor(0, 0), QColor(Qt::blue));
    }
    EXPECT_TRUE(held.jobs->isEmpty());
    EXPECT_EQ(store.decodeCount(), 2);
    EXPECT_LE(store.count(), 64);
}

TEST(FaviconImageStore, ALandingForAReceiverOrAStoreThatWentAwayIsDropped)
{
    HeldJobs held;
    FaviconImageStore store(8, held.executor());
    auto* gone = new QObject;
    QObject stays;
    int goneLandings = 0;
    int staysLandings = 0;
    const QByteArray icon = test::pngOfColour(Qt::green);
    store.request(QStringLiteral("gone"), icon, {18, 18}, gone, [&] { ++goneLandings; });
    store.request(QStringLiteral("stays"), icon, {18, 18}, &stays, [&] { ++staysLandings; });
    delete gone;
    held.runAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return staysLandings == 1; }, generousMilliseconds));
    QCoreApplication::processEvents();
    EXPECT_EQ(goneLandings, 0);
    EXPECT_TRUE(store.contains(QStringLiteral("gone"))) << "the image is kept for the next one to ask";

    // The store itself goes while its decode runs: the decode finds no one to tell.
    HeldJobs later;
    int landings = 0;
    {
        FaviconImageStore shortLived(8, later.executor());
        shortLived.request(QStringLiteral("k"), icon, {18, 18}, &stays, [&] { ++landings; });
    }
    later.runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(landings, 0);
}

TEST(FaviconImageStore, BytesThatAreNoSaneImageGiveNothingAndAreNotDecodedAgain)
{
    const QByteArray good = test::pngOfColour(Qt::red);
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"text", QByteArray("<html>not an image</html>")},
        {"cut short", good.left(good.size() / 2)},
        {"header claiming 100000 x 100000", pngClaiming(100000, 100000)},
        {"header claiming a side past the limit", pngClaiming(FaviconDecoding::maximumSide + 1, 1)},
        {"header claiming no width", pngClaiming(0, 16)},
        {"more bytes than an icon may have", QByteArray(FaviconDecoding::maximumDataBytes + 1, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FaviconDecoding::decode(c.data, {18, 18}));
        HeldJobs held;
        FaviconImageStore store(8, held.executor());
        QObject receiver;
        int landings = 0;
        ASSERT_EQ(store.request(QStringLiteral("bad"), c.data, {18, 18}, &receiver, [&] { ++landings; }).state,
                  FaviconImageStore::State::decoding);
        held.runAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return landings == 1; }, generousMilliseconds));
        EXPECT_EQ(store.request(QStringLiteral("bad"), c.data, {18, 18}, &receiver, {}).state,
                  FaviconImageStore::State::undecodable);
        EXPECT_FALSE(store.contains(QStringLiteral("bad")));
        EXPECT_TRUE(held.jobs->isEmpty());
        EXPECT_EQ(store.decodeCount(), 1);
    }
    // The limits leave an ordinary large icon alone.
    EXPECT_EQ(FaviconDecoding::decode(test::pngOfColour(Qt::red, {512, 512}), {32, 32})->size(), QSize(32, 32));
    EXPECT_EQ(FaviconDecoding::decode(test::pngOfColour(Qt::red, {512, 512}))->size(), QSize(512, 512));
}

TEST(BrowserTabRowFavicon, ARowShowsThePlaceholderAtOnceAndItsFaviconWhenItLands)
{
    ASSERT_TRUE(waitForSharedDecodes());
    const int decodesBefore = FaviconImageCache::images().decodeCount();
    BrowserTabRow row(nullptr, tabWithFavicon(uniqueTabURL("lands"), test::pngOfColour(QColor(0, 200, 0), {32, 32})));
    const QColor first = paintedIconCentre(row);
    EXPECT_NE(first, QColor(0, 200, 0)) << "the paint did not wait for the decode";
    EXPECT_EQ(FaviconImageCache::images().decodeCount(), decodesBefore + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.iconImage().pixelColor(8, 8) == QColor(0, 200, 0); }, generousMilliseconds));
    EXPECT_EQ(paintedIconCentre(row), QColor(0, 200, 0));
    // Decoded for the row's box at its pixel ratio, not at the icon's own 32 pixels.
    EXPECT_EQ(row.iconImage().size(), faviconBox(QSizeF(18, 18), row.devicePixelRatioF()));
}

TEST(BrowserTabRowFavicon, ManyRowsOfOneImageDecodeItOnce)
{
    ASSERT_TRUE(waitForSharedDecodes());
    const int decodesBefore = FaviconImageCache::images().decodeCount();
    const QByteArray icon = test::pngOfColour(QColor(10, 20, 230));
    std::vector<std::unique_ptr<BrowserTabRow>> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(std::make_unique<BrowserTabRow>(nullptr, tabWithFavicon(uniqueTabURL("many"), icon)));
        paintedIconCentre(*rows.back());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(rows.begin(), rows.end(),
                               [](const auto& row) { return row->iconImage().pixelColor(4, 4) == QColor(10, 20, 230); });
        },
        generousMilliseconds));
    EXPECT_EQ(FaviconImageCache::images().decodeCount(), decodesBefore + 1);
}

TEST(BrowserTabRowFavicon, ARowDeletedBeforeItsFaviconLandsIsLeftAlone)
{
    ASSERT_TRUE(waitForSharedDecodes());
    const QString url = uniqueTabURL("deleted");
    const QByteArray icon = test::pngOfColour(QColor(200, 0, 200), {48, 48});
    {
        BrowserTabRow row(nullptr, tabWithFavicon(url, icon));
        paintedIconCentre(row);
    }
    ASSERT_TRUE(waitForSharedDecodes());
    EXPECT_TRUE(FaviconImageCache::images().contains(url + QLatin1Char('|') + QString::number(icon.size())));
    // A row of the same tab made afterwards has it at once.
    BrowserTabRow again(nullptr, tabWithFavicon(url, icon));
    EXPECT_EQ(paintedIconCentre(again), QColor(200, 0, 200));
}

TEST(BrowserTabRowFavicon, ACorruptOrHugeFaviconKeepsThePlaceholder)
{
    const QByteArray good = test::pngOfColour(Qt::red);
    BrowserTabRow plain(nullptr, tabWithFavicon(uniqueTabURL("plain"), std::nullopt));
    const QColor placeholder = paintedIconCentre(plain);
    for (const QByteArray& bad : {pngClaiming(100000, 100000), good.left(good.size() - 10), QByteArray("GIF89a\x01")}) {
        BrowserTabRow row(nullptr, tabWithFavicon(uniqueTabURL("bad"), bad));
        EXPECT_EQ(paintedIconCentre(row), placeholder);
        ASSERT_TRUE(waitForSharedDecodes());
        EXPECT_EQ(paintedIconCentre(row), placeholder);
        EXPECT_EQ(row.iconImage(), ChromeDefaultFaviconImage::image());
    }
}
