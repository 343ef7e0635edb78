#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/Browsers/Favicons/FaviconViews.hpp"
#include "Views/Browsers/PrivateWindowBadge.hpp"
#include "Support/TestPngBytes.hpp"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace quaymark;

namespace {

QImage rendered(QWidget& widget, QSize size)
{
    // Drawn on transparency without the window background, so alpha tells what the view painted.
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An enlarged picture of the view for looking at by eye, written only when QUAYMARK_TABVIEWS_SHOTS
// names a folder.
void saveShot(QWidget& widget, const char* name)
{
    const QString folder = qEnvironmentVariable("QUAYMARK_TABVIEWS_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QImage shot(widget.size() * 8, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.scale(8, 8);
    widget.render(&painter);
    painter.end();
    shot.save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
}

// The opacity of the darkest pixel of a column (text is drawn dark on transparent).
int columnInk(const QImage& image, int x)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        ink = std::max(ink, qAlpha(image.pixel(x, y)));
    return ink;
}

QString uniqueKey(const char* base)
{
    static int counter = 0;
    return QStringLiteral("test:%1:%2").arg(QLatin1String(base)).arg(++counter);
}

} // namespace

TEST(FaviconImageStore, DecodesOncePerKeyAndStoresNothingForDataThatIsNoImage)
{
    FaviconImageStore store(3);
    const QByteArray red = test::pngOfColour(Qt::red);
    ASSERT_TRUE(store.image(QStringLiteral("a"), red));
    EXPECT_EQ(store.decodeCount(), 1);
    // A held key answers without looking at the data, even data that is no image.
    const auto again = store.image(QStringLiteral("a"), QByteArray("garbage"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(store.decodeCount(), 1);

    for (const QByteArray& bad : {QByteArray("not an image"), red.left(20)}) {
        EXPECT_FALSE(store.image(QStringLiteral("bad:%1").arg(bad.size()), bad));
        EXPECT_FALSE(store.contains(QStringLiteral("bad:%1").arg(bad.size())));
    }
    EXPECT_EQ(store.decodeCount(), 3);
    // Failed data is remembered under its key and by its bytes; empty data is never decoded.
    EXPECT_FALSE(store.image(QStringLiteral("bad:12"), QByteArray("not an image")));
    EXPECT_FALSE(store.image(QStringLiteral("elsewhere"), red.left(20)));
    EXPECT_FALSE(store.image(QStringLiteral("empty"), QByteArray()));
    EXPECT_EQ(store.decodeCount(), 3);
}

TEST(FaviconImageStore, TheSameBytesUnderManyKeysAreDecodedOnce)
{
    // One site's icon in 300 tabs, then another site's.
    FaviconImageStore store;
    const QByteArray red = test::pngOfColour(Qt::red);
    const QByteArray blue = test::pngOfColour(Qt::blue);
    for (int tab = 0; tab < 300; ++tab) {
        const auto image = store.image(QStringLiteral("generic:tab%1:%2").arg(tab).arg(red.size()), QByteArray(red.constData(), red.size()));
        ASSERT_TRUE(image) << tab;
        EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::red));
    }
    EXPECT_EQ(store.decodeCount(), 1);
    const auto other = store.image(QStringLiteral("generic:tab300:1"), blue);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->pixelColor(0, 0), QColor(Qt::blue)) << "other bytes are another image";
    EXPECT_EQ(store.decodeCount(), 2);
    // Bytes that are no image give nothing under any key, and are tried once.
    EXPECT_FALSE(store.image(QStringLiteral("bad1"), QByteArray("not an image")));
    EXPECT_FALSE(store.image(QStringLiteral("bad2"), QByteArray("not an image")));
    EXPECT_FALSE(store.contains(QStringLiteral("bad2")));
    EXPECT_EQ(store.decodeCount(), 3);
}

TEST(FaviconImageStore, HoldsAtMostItsLimitAndDropsTheLeastRecentlyUsed)
{
    FaviconImageStore store(3);
    const QByteArray png = test::pngOfColour(Qt::blue);
    for (const char* key : {"k1", "k2", "k3"})
        ASSERT_TRUE(store.image(QString::fromLatin1(key), png));
    ASSERT_TRUE(store.cached(QStringLiteral("k1"))); // k1 used again: k2 is now the oldest
    ASSERT_TRUE(store.image(QStringLiteral("k4"), png));
    EXPECT_EQ(store.count(), 3);
    EXPECT_TRUE(store.contains(QStringLiteral("k1")));
    EXPECT_FALSE(store.contains(QStringLiteral("k2")));
    EXPECT_TRUE(store.contains(QStringLiteral("k4")));
    // An evicted image is simply decoded again.
    EXPECT_TRUE(store.image(QStringLiteral("k2"), png));

    EXPECT_EQ(FaviconImageCache::images().limit(), 400);
    EXPECT_EQ(FaviconImageStore::defaultLimit, 400);
}

TEST(FaviconImageStore, KeysAreIndependentAndTheFirstImageOfAKeyStays)
{
    FaviconImageStore store;
    const QByteArray red = test::pngOfColour(Qt::red);
    const QByteArray blue = test::pngOfColour(Qt::blue);
    ASSERT_TRUE(store.image(QStringLiteral("https://a.example/|100"), red));
    ASSERT_TRUE(store.image(QStringLiteral("https://a.example/|120"), blue));
    ASSERT_TRUE(store.image(QStringLiteral("https://b.example/|100"), red));
    EXPECT_EQ(store.count(), 3);
    EXPECT_EQ(store.cached(QStringLiteral("https://a.example/|120"))->pixelColor(0, 0), QColor(Qt::blue));
    // New data under an old key does not replace the image: callers change the key with the data.
    EXPECT_EQ(store.image(QStringLiteral("https://a.example/|100"), blue)->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(store.cached(QStringLiteral("https://c.example/|100")));
}

TEST(FaviconImageStore, IsSafeToUseFromManyThreadsAtOnce)
{
    FaviconImageStore store(16);
    const QByteArray png = test::pngOfColour(Qt::darkGreen);
    std::atomic<int> failures = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int t = 0; t < 4; ++t) {
        pool.start([&, t] {
            for (int i = 0; i < 200; ++i) {
                const QString key = QStringLiteral("k%1").arg((i * 7 + t) % 40);
                if (!store.image(key, png) || store.count() > 16)
                    ++failures;
                (void)store.cached(key);
            }
        });
    }
    pool.waitForDone();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(store.count(), 16);
}

TEST(PrivateWindowBadge, GeometryFollowsTheSixteenUnitGrid)
{
    struct Case {
        double size;
    };
    for (const Case c : {Case{16}, Case{11}, Case{32}}) {
        SCOPED_TRACE(c.size);
        const double u = c.size / 16;
        const auto g = PrivateWindowBadgeGeometry::forSize(c.size);
        const auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        EXPECT_EQ(g.disc, QRectF(0, 0, c.size, c.size));
        EXPECT_TRUE(near(g.brim.width(), 9.8 * u) && near(g.brim.height(), 2.2 * u));
        EXPECT_TRUE(near(g.crown.width(), 5.8 * u) && near(g.crown.height(), 3.8 * u));
        EXPECT_TRUE(near(g.crown.top(), g.brim.top() - 2.8 * u)); // raised from the brim's top edge
        EXPECT_TRUE(near(g.crown.center().x(), c.size / 2) && near(g.brim.center().x(), c.size / 2));
        EXPECT_TRUE(near(g.glasses.width(), 10.2 * u) && near(g.glasses.height(), 4.8 * u));
        EXPECT_TRUE(near(g.glasses.top() - g.brim.bottom(), 1.2 * u));
        // The glyph (brim to glasses) is centred, then lowered by 1.1u.
        EXPECT_TRUE(near((g.brim.top() + g.glasses.bottom()) / 2, c.size / 2 + 1.1 * u));
        EXPECT_TRUE(near(g.glyphOffsetY, 1.1 * u));
        EXPECT_TRUE(near(g.shadowRadius, u) && near(g.shadowOffsetY, 0.5 * u));
        EXPECT_TRUE(near(g.lensLineWidth, 1.7 * u));
        // Lens, bridge, lens fill the glasses' width, neighbours overlapping by 0.4u.
        EXPECT_TRUE(near(g.bridge.width(), 2.2 * u) && near(g.bridge.height(), 1.5 * u));
        EXPECT_TRUE(near(g.leftLens.right() - g.bridge.left(), 0.4 * u));
        EXPECT_TRUE(near(g.bridge.right() - g.rightLens.left(), 0.4 * u));
        EXPECT_TRUE(near(g.leftLens.left(), g.glasses.left()) && near(g.rightLens.right(), g.glasses.right()));
        EXPECT_TRUE(near(g.leftLens.center().y(), g.glasses.center().y()));
    }
}

TEST(PrivateWindowBadge, RendersADarkDiscWithAWhiteHatAndLenses)
{
    PrivateWindowBadge badge(64); // large enough that every part covers whole pixels
    EXPECT_EQ(badge.size(), QSize(64, 64));
    EXPECT_TRUE(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage image = rendered(badge, {64, 64});
    const auto g = PrivateWindowBadgeGeometry::forSize(64);
    const auto colourAt = [&](QPointF p) { return image.pixelColor(int(p.x()), int(p.y())); };
    const QColor disc = colourAt({32, 4});
    EXPECT_NEAR(disc.redF(), 0.29, 0.03);
    EXPECT_NEAR(disc.greenF(), 0.28, 0.03);
    EXPECT_NEAR(disc.blueF(), 0.33, 0.03);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0); // outside the disc
    EXPECT_GT(colourAt(g.crown.center()).lightnessF(), 0.95);
    EXPECT_GT(colourAt({g.brim.left() + 4, g.brim.center().y()}).lightnessF(), 0.95);
    EXPECT_GT(colourAt(g.bridge.center()).lightnessF(), 0.95);
    // The lenses are rings: white edge, dark centre.
    EXPECT_GT(colourAt({g.leftLens.left() + 1.5, g.leftLens.center().y()}).lightnessF(), 0.95);
    EXPECT_LT(colourAt(g.leftLens.center()).lightnessF(), 0.4);
    EXPECT_LT(colourAt(g.rightLens.center()).lightnessF(), 0.4);
    // Between hat and glasses the disc shows.
    EXPECT_LT(colourAt({g.brim.center().x(), (g.brim.bottom() + g.glasses.top()) / 2}).lightnessF(), 0.4);
    PrivateWindowBadge badge16(16);
    saveShot(badge16, "private-badge-16");
    PrivateWindowBadge small(11);
    small.resize(11, 11);
    saveShot(small, "private-badge-11");
}

TEST(FadingSingleLineTitle, FadesOnlyATextThatReachesItsFadeRegion)
{
    struct Case {
        const char* name;
        double text, width;
        bool fixedHeight, fades;
    };
    const Case cases[] = {
        {"fits, no height", 100, 120, false, false},
        {"exactly fits, no height", 120, 120, false, false},
        {"too long, no height", 121, 120, false, true},
        {"fits the opaque part, height given", 80, 100, true, false},
        {"reaches the last 18 %, height given", 83, 100, true, true},
        {"too long, height given", 150, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FadingSingleLineTitle::fades(c.text, c.width, c.fixedHeight), c.fades);
    }
}

TEST(FadingSingleLineTitle, LongTitleFadesTowardsTheTrailingEdgeWithoutAnEllipsis)
{
    QFont font;
    font.setPixelSize(13);
    FadingSingleLineTitle title(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"), font, 20.0);
    title.setColor(QuaymarkThemeColor::plain(Qt::black));
    const QImage image = rendered(title, {160, 20});
    ASSERT_TRUE(title.isFading());
    EXPECT_EQ(image.height(), 20);
    // Fully drawn in the first 82 %, fading over the rest, nearly clear at the end.
    const int early = columnInk(image, 40);
    EXPECT_GT(early, 200);
    EXPECT_LT(columnInk(image, 150), early * 0.6);
    EXPECT_LT(columnInk(image, 159), 40);
    saveShot(title, "fading-title-long");

    FadingSingleLineTitle plain(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"), font);
    plain.setColor(QuaymarkThemeColor::plain(Qt::black));
    const QImage noHeight = rendered(plain, {160, plain.sizeHint().height()});
    EXPECT_TRUE(plain.isFading());
    EXPECT_LT(columnInk(noHeight, 159), 40);
}

TEST(FadingSingleLineTitle, ShortTitleDrawsUnfadedAndTakesOneLineWithoutAHeight)
{
    QFont font;
    font.setPixelSize(13);
    FadingSingleLineTitle title(QStringLiteral("Inbox"), font);
    title.setColor(QuaymarkThemeColor::plain(Qt::black));
    EXPECT_EQ(title.sizeHint().height(), static_cast<int>(std::ceil(QFontMetricsF(font).height())));
    const int textWidth = static_cast<int>(std::ceil(title.naturalTextWidth()));
    // Exactly its own width: no fade at all, the last letter as dark as the first.
    const QImage image = rendered(title, {textWidth, title.sizeHint().height()});
    EXPECT_FALSE(title.isFading());
    int lastInk = 0;
    for (int x = textWidth - 4; x < textWidth; ++x)
        lastInk = std::max(lastInk, columnInk(image, x));
    EXPECT_GT(lastInk, 180);
    saveShot(title, "fading-title-short");

    FadingSingleLineTitle fixed(QStringLiteral("Inbox"), font, 20.0);
    fixed.resize(textWidth * 2, 20);
    EXPECT_FALSE(fixed.isFading());
    EXPECT_EQ(fixed.sizeHint().height(), 20);
}

TEST(ChromeDefaultFaviconImage, GlobeIsOneBlackPathInTheThousandBox)
{
    const QByteArray& svg = ChromeDefaultFaviconImage::svgData();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1024 1024\""));
    EXPECT_EQ(svg.count("<path"), 1);
    EXPECT_FALSE(svg.contains("fill"));
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());

    const QImage& image = ChromeDefaultFaviconImage::image();
    ASSERT_EQ(image.width(), image.height());
    const double scale = image.width() / 1024.0;
    const auto alphaAt = [&](double x, double y) { return qAlpha(image.pixel(int(x * scale), int(y * scale))); };
    EXPECT_GT(alphaAt(512, 48), 200);   // the ring, top
    EXPECT_GT(alphaAt(976, 512), 200);  // the ring, right
    EXPECT_EQ(alphaAt(4, 4), 0);        // outside the globe
    EXPECT_EQ(alphaAt(512, 880), 0);    // open sea inside the ring
    EXPECT_GT(alphaAt(300, 450), 200);  // land
    EXPECT_EQ(qRed(image.pixel(int(512 * scale), int(48 * scale))), 0); // black
}

TEST(ChromeDefaultFaviconImage, FallsBackToTheNamedGlobeThenToAnEmptyImage)
{
    const QImage named(16, 16, QImage::Format_ARGB32);
    const auto withNamed = [&] { return std::optional<QImage>(named); };
    const auto none = [] { return std::optional<QImage>(); };
    EXPECT_EQ(ChromeDefaultFaviconImage::imageFrom(QByteArray("<svg"), withNamed).size(), QSize(16, 16));
    const QImage empty = ChromeDefaultFaviconImage::imageFrom(QByteArray("nonsense"), none);
    EXPECT_EQ(empty.size(), QSize(18, 18));
    EXPECT_EQ(qAlpha(empty.pixel(9, 9)), 0);
    EXPECT_GT(ChromeDefaultFaviconImage::imageFrom(ChromeDefaultFaviconImage::svgData(), none).width(), 18);
}

TEST(CachedFaviconView, ShowsTheDecodedImageOrTheGlobeForDataThatIsNoImage)
{
    ChromeDefaultFaviconView globe;
    const QImage globeShot = rendered(globe, {18, 18});
    saveShot(globe, "default-favicon-18");
    EXPECT_GT(qAlpha(globeShot.pixel(9, 1)), 100); // the ring's top

    const QString badKey = uniqueKey("bad");
    CachedFaviconView bad(badKey, QByteArray("<html>not an image</html>"));
    EXPECT_EQ(rendered(bad, {18, 18}), globeShot);
    ASSERT_TRUE(QTest::qWaitFor([] { return FaviconImageCache::images().decodesInFlight() == 0; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bad.resolvedImage());
    EXPECT_EQ(rendered(bad, {18, 18}), globeShot);
    EXPECT_FALSE(FaviconImageCache::images().contains(badKey));
    saveShot(bad, "cached-favicon-fallback-18");

    const QString key = uniqueKey("green");
    CachedFaviconView good(key, test::pngOfColour(Qt::green, {16, 8}));
    EXPECT_EQ(rendered(good, {18, 18}), globeShot) << "the globe until the decode lands";
    ASSERT_TRUE(QTest::qWaitFor([&] { return good.resolvedImage().has_value(); }, 30000));
    const QImage shot = rendered(good, {18, 18});
    EXPECT_TRUE(FaviconImageCache::images().contains(key));
    // Fitted with its aspect kept: a 2:1 image fills the middle band only.
    EXPECT_EQ(shot.pixelColor(9, 9), QColor(Qt::green));
    EXPECT_EQ(qAlpha(shot.pixel(9, 1)), 0);
    saveShot(good, "cached-favicon-18");
}

namespace {

struct CountingFetcher {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<std::optional<BrowserTabFaviconKey>> lastKey = std::make_shared<std::optional<BrowserTabFaviconKey>>();
    std::optional<QByteArray> answer;

    ClosedTabFaviconView::Fetcher fetcher() const
    {
        return [calls = calls, lastKey = lastKey, answer = answer](BrowserTabFaviconKey key)
                   -> QCoro::Task<std::optional<QByteArray>> {
            ++*calls;
            *lastKey = key;
            co_return answer;
        };
    }
};

} // namespace

TEST(ClosedTabFaviconView, TwoRowsOfOneAddressShareOneFetchAndOneImage)
{
    const QString url = QStringLiteral("https://shared.example/%1").arg(uniqueKey("page"));
    CountingFetcher counting;
    counting.answer = test::pngOfColour(Qt::magenta);
    ClosedTabFaviconView first(url, QStringLiteral("com.google.Chrome"), counting.fetcher());
    EXPECT_EQ(*counting.calls, 0); // nothing before the view is on screen
    first.resize(18, 18);
    first.show();
    ASSERT_EQ(*counting.calls, 1);
    ASSERT_TRUE(*counting.lastKey);
    EXPECT_EQ((*counting.lastKey)->browserIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_FALSE((*counting.lastKey)->isPrivate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.resolvedImage().has_value(); }, 30000));
    EXPECT_TRUE(FaviconImageCache::images().contains(QStringLiteral("closed:") + url));
    saveShot(first, "closed-tab-favicon-18");

    ClosedTabFaviconView second(url, QStringLiteral("com.google.Chrome"), counting.fetcher());
    second.resize(18, 18);
    second.show();
    EXPECT_EQ(*counting.calls, 1);
    ASSERT_TRUE(second.resolvedImage());
    EXPECT_EQ(second.resolvedImage()->pixelColor(2, 2), QColor(Qt::magenta));
    // Shown again: fetched once per url only.
    first.hide();
    first.show();
    EXPECT_EQ(*counting.calls, 1);
}

TEST(ClosedTabFaviconView, NoKeyOrNoIconLeavesTheGlobeAndEachBrowsersPageIsAskedFor)
{
    CountingFetcher counting; // answers no icon
    ClosedTabFaviconView view(QStringLiteral("https://a.example/%1").arg(uniqueKey("a")), std::nullopt,
                              counting.fetcher());
    view.resize(18, 18);
    view.show();
    EXPECT_EQ(*counting.calls, 0); // no browser: no favicon key
    EXPECT_FALSE(view.resolvedImage());
    ChromeDefaultFaviconView globe;
    EXPECT_EQ(rendered(view, {18, 18}), rendered(globe, {18, 18}));

    for (const char* page : {"b", "c"}) {
        ClosedTabFaviconView other(QStringLiteral("https://%1.example/%2").arg(QLatin1String(page), uniqueKey(page)),
                                   QStringLiteral("org.mozilla.firefox"), counting.fetcher());
        other.resize(18, 18);
        other.show();
        EXPECT_TRUE(other.fetchedData() == std::nullopt);
        EXPECT_FALSE(other.resolvedImage());
    }
    EXPECT_EQ(*counting.calls, 2) << "one ask for each shown view of a browser's page";
}

TEST(ClosedTabFaviconView, AFetchThatEndsAfterTheViewWentAwayTouchesNothing)
{
    auto calls = std::make_shared<int>(0);
    auto answered = std::make_shared<int>(0);
    // Answers a moment after it was asked; the test waits for the answer, however slow.
    const ClosedTabFaviconView::Fetcher slow = [calls, answered](BrowserTabFaviconKey) -> QCoro::Task<std::optional<QByteArray>> {
        ++*calls;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(30);
        // The timer's own awaiter: waitForTimeout() awaits the timeout signal, whose private tag
        // reaches the coroutine's queued slot as a null reference.
        co_await timer;
        ++*answered;
        co_return test::pngOfColour(Qt::cyan);
    };
    const QString url = QStringLiteral("https://gone.example/%1").arg(uniqueKey("gone"));
    auto* view = new ClosedTabFaviconView(url, QStringLiteral("com.google.Chrome"), slow);
    view->show();
    ASSERT_EQ(*calls, 1);
    delete view;
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered == 1; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(FaviconImageCache::images().contains(QStringLiteral("closed:") + url));

    // Hidden while fetching: the fetch is dropped and runs again when shown.
    ClosedTabFaviconView hidden(url, QStringLiteral("com.google.Chrome"), slow);
    hidden.show();
    hidden.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered == 2; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hidden.fetchedData());
    hidden.show();
    EXPECT_EQ(*calls, 3);
    EXPECT_FALSE(hidden.fetchedData());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden.fetchedData().has_value(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden.resolvedImage().has_value(); }, 30000));
}

TEST(ClosedTabBrowserIcon, NamesComeFromTheApplicationFileAndAreLookedUpOnce)
{
    auto pathCalls = std::make_shared<QHash<QString, int>>();
    const QHash<QString, QString> installed = {
        {QStringLiteral("com.google.Chrome"), QStringLiteral("/Applications/Google Chrome.app")},
        {QStringLiteral("org.example.plain"), QStringLiteral("/opt/apps/Plain Browser")},
        {QStringLiteral("org.example.bare"), QStringLiteral("/Applications/.app")},
    };
    ClosedTabBrowserIconDirectory directory(
        {[=](const QString& id) -> std::optional<QString> {
             ++(*pathCalls)[id];
             if (installed.contains(id))
                 return installed.value(id);
             return std::nullopt;
         },
         [](const QString& path) {
             QImage icon(4, 4, QImage::Format_ARGB32);
             icon.fill(path.contains(QStringLiteral("Chrome")) ? Qt::yellow : Qt::gray);
             return icon;
         }});
    struct Case {
        const char* id;
        const char* name;
    };
    for (const Case c : {Case{"com.google.Chrome", "Google Chrome"}, Case{"org.example.plain", "Plain Browser"},
                         Case{"org.example.bare", ""}, Case{"com.missing.browser", "com.missing.browser"}}) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(directory.name(id), QString::fromLatin1(c.name));
        EXPECT_EQ(directory.name(id), QString::fromLatin1(c.name));
        EXPECT_EQ(pathCalls->value(id), 1);
    }

    // Icons: kept for installed browsers, asked again for missing ones.
    const auto icon = directory.image(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_TRUE(directory.image(QStringLiteral("com.google.Chrome")));
    EXPECT_EQ(pathCalls->value(QStringLiteral("com.google.Chrome")), 2);
    EXPECT_FALSE(directory.image(QStringLiteral("com.missing.browser")));
    EXPECT_FALSE(directory.image(QStringLiteral("com.missing.browser")));
    EXPECT_EQ(pathCalls->value(QStringLiteral("com.missing.browser")), 3);

    ClosedTabBrowserIconDirectory unconfigured;
    EXPECT_EQ(unconfigured.name(QStringLiteral("x.y")), QStringLiteral("x.y"));
    EXPECT_FALSE(unconfigured.image(QStringLiteral("x.y")));
}
