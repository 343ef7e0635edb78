#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/Browsers/Favicons/PendingBrowserFaviconRefresh.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

const QDateTime faviconQueueEpoch = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

BrowserTabFaviconKey faviconQueueKey(const char* address, bool isPrivate = false)
{
    return BrowserTabFaviconKey{QStringLiteral("com.apple.Safari"), QString::fromUtf8(address), isPrivate};
}

PendingBrowserFaviconRefresh faviconQueueEntry(bool ready, bool timedFallback, bool attempted, qint64 expiresInSeconds = 20)
{
    return PendingBrowserFaviconRefresh{{}, ready, timedFallback, attempted, faviconQueueEpoch.addSecs(expiresInSeconds)};
}

} // namespace

TEST(PendingBrowserFaviconRefresh, PassesSelectEntriesByReadinessAndFallbackState)
{
    struct Case {
        bool ready, timedFallback, attempted;
        bool normalPass, fallbackPass;
    };
    const Case cases[] = {
        {false, false, false, false, false}, // waits for its tab to finish loading
        {false, true, false, false, true},   // only the fallback pass tries an entry that never got ready
        {false, true, true, false, false},   // ... and only once
        {true, false, false, true, true},
        {true, false, true, true, false},    // a tried ready entry: normal passes only
        {true, true, true, true, false},
        {true, true, false, true, true},
        {false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ready=" << c.ready << " timedFallback=" << c.timedFallback << " attempted=" << c.attempted);
        const PendingBrowserFaviconRefresh entry = faviconQueueEntry(c.ready, c.timedFallback, c.attempted);
        EXPECT_EQ(PendingBrowserFaviconRefreshPolicy::isSelected(entry, false), c.normalPass);
        EXPECT_EQ(PendingBrowserFaviconRefreshPolicy::isSelected(entry, true), c.fallbackPass);
    }
}

TEST(PendingBrowserFaviconRefresh, TheFallbackPassReadsAnEntryOnceUntilItIsReArmed)
{
    PendingBrowserFaviconRefreshes queue{{faviconQueueKey("https://loading.example/"), faviconQueueEntry(false, true, false)},
                                         {faviconQueueKey("https://waiting.example/"), faviconQueueEntry(false, false, false)}};
    EXPECT_TRUE(PendingBrowserFaviconRefreshPolicy::selectForPass(queue, false).isEmpty());
    EXPECT_EQ(PendingBrowserFaviconRefreshPolicy::selectForPass(queue, true), QList{faviconQueueKey("https://loading.example/")});
    EXPECT_TRUE(queue.value(faviconQueueKey("https://loading.example/")).fallbackAttempted);
    EXPECT_FALSE(queue.value(faviconQueueKey("https://waiting.example/")).fallbackAttempted) << "an unselected entry is not marked";
    EXPECT_TRUE(PendingBrowserFaviconRefreshPolicy::selectForPass(queue, true).isEmpty());

    // The tab finishes loading: ready, re-armed, lifetime renewed from now.
    const QDateTime later = faviconQueueEpoch.addSecs(5);
    auto& entry = queue[faviconQueueKey("https://loading.example/")];
    entry = PendingBrowserFaviconRefreshPolicy::seenReady(entry, {}, later);
    EXPECT_TRUE(entry.isReady);
    EXPECT_TRUE(entry.allowsTimedFallback) << "an existing entry keeps its fallback permission";
    EXPECT_FALSE(entry.fallbackAttempted);
    EXPECT_EQ(entry.expiresAt, later.addSecs(20));
    EXPECT_EQ(PendingBrowserFaviconRefreshPolicy::selectForPass(queue, true), QList{faviconQueueKey("https://loading.example/")});
    EXPECT_EQ(PendingBrowserFaviconRefreshPolicy::selectForPass(queue, false), QList{faviconQueueKey("https://loading.example/")});
}

TEST(PendingBrowserFaviconRefresh, NewEntriesFromObservationAndReadiness)
{
    GenericTabIconContext context;
    context.cacheID = QStringLiteral("bundle:com.apple.Safari");
    const PendingBrowserFaviconRefresh observed = PendingBrowserFaviconRefreshPolicy::observed(context, true, faviconQueueEpoch);
    EXPECT_EQ(observed, (PendingBrowserFaviconRefresh{context, false, true, false, faviconQueueEpoch.addSecs(20)}));
    // A key first seen already loaded: no timed fallback of its own, ready at once.
    const PendingBrowserFaviconRefresh ready = PendingBrowserFaviconRefreshPolicy::seenReady(std::nullopt, context, faviconQueueEpoch);
    EXPECT_EQ(ready, (PendingBrowserFaviconRefresh{context, true, false, false, faviconQueueEpoch.addSecs(20)}));
}

TEST(PendingBrowserFaviconRefresh, PruningKeepsPresentKeysAndUnexpiredEntries)
{
    const BrowserTabFaviconKey open = faviconQueueKey("https://open.example/");
    const BrowserTabFaviconKey openPrivately = faviconQueueKey("https://open.example/", true);
    const BrowserTabFaviconKey closed = faviconQueueKey("https://closed.example/");
    PendingBrowserFaviconRefreshes queue{{open, faviconQueueEntry(true, false, false)},
                                         {openPrivately, faviconQueueEntry(true, false, false)},
                                         {closed, faviconQueueEntry(true, false, false)}};
    PendingBrowserFaviconRefreshPolicy::keepPresent(queue, {open});
    EXPECT_EQ(queue.keys(), QList{open}) << "the private page is another key";

    struct Case {
        qint64 expiresIn;
        bool kept;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.expiresIn);
        PendingBrowserFaviconRefreshes aging{{open, faviconQueueEntry(true, false, false, c.expiresIn)}};
        PendingBrowserFaviconRefreshPolicy::dropExpired(aging, faviconQueueEpoch);
        EXPECT_EQ(aging.contains(open), c.kept);
    }
}

namespace {

// An image whose top-left quarter is blue and the rest red, of the given pixel size.
QIcon faviconQueueQuarterIcon(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::blue);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TEST(TabFallbackIcon, AnyImageBecomesA128PixelSquarePNG)
{
    for (const QSize size : {QSize(16, 16), QSize(300, 200), QSize(512, 512)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        const std::optional<QByteArray> png = AppState::tabFallbackIconPNG(faviconQueueQuarterIcon(size));
        ASSERT_TRUE(png);
        EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage decoded = QImage::fromData(*png, "PNG");
        ASSERT_EQ(decoded.size(), QSize(128, 128));
        // The image fills the whole square, stretched: its quarter is the bitmap's quarter.
        EXPECT_EQ(decoded.pixelColor(8, 8), QColor(Qt::blue));
        EXPECT_EQ(decoded.pixelColor(120, 8), QColor(Qt::red));
        EXPECT_EQ(decoded.pixelColor(8, 120), QColor(Qt::red));
        EXPECT_EQ(decoded.pixelColor(120, 120), QColor(Qt::red));
        EXPECT_EQ(decoded.pixelColor(48, 48), QColor(Qt::blue));
        EXPECT_EQ(decoded.pixelColor(80, 80), QColor(Qt::red));
    }
    EXPECT_EQ(AppState::tabFallbackIconPNG(QIcon()), std::nullopt);
}

TEST(TabFallbackIcon, TransparentPartsStayTransparent)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(31, 31, Qt::green);
    const std::optional<QByteArray> png = AppState::tabFallbackIconPNG(QIcon(QPixmap::fromImage(image)));
    ASSERT_TRUE(png);
    const QImage decoded = QImage::fromData(*png, "PNG");
    EXPECT_TRUE(decoded.hasAlphaChannel());
    EXPECT_EQ(decoded.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(decoded.pixelColor(126, 126), QColor(Qt::green));
}

namespace {

GenericWindowTabsInfo faviconQueueWindow(quint32 id, QList<std::pair<const char*, const char*>> tabs, bool isPrivate = false)
{
    GenericWindowTabsInfo window;
    window.id = id;
    window.isPrivate = isPrivate;
    int index = 0;
    for (const auto& [bundle, address] : tabs) {
        GenericTabInfo tab;
        tab.id = QStringLiteral("tab-%1-%2").arg(id).arg(index);
        tab.index = index++;
        tab.windowID = id;
        tab.bundleIdentifier = QString::fromUtf8(bundle);
        tab.url = QString::fromUtf8(address);
        tab.isPrivate = isPrivate;
        window.tabs.append(tab);
    }
    if (window.tabs.size() == 1)
        window.singleTab = window.tabs.takeFirst();
    return window;
}

} // namespace

TEST(AppStateFavicons, TheContextComesFromTheFirstRunningBrowserOfTheKeysIdentifierIgnoringCase)
{
    Harness h;
    startProcess(*h.desktop, QStringLiteral("org.example.Browser"), QStringLiteral("Alpha Browser"));
    startProcess(*h.desktop, QStringLiteral("ORG.EXAMPLE.BROWSER"), QStringLiteral("Beta Browser"));
    AppState& state = h.create();
    state.loadInitialRunningApps();

    QStringList matching;
    for (const RunningAppInfo& app : state.runningApps()) {
        if (app.bundleIdentifier && app.bundleIdentifier->compare(QStringLiteral("org.example.browser"), Qt::CaseInsensitive) == 0)
            matching << app.id;
    }
    ASSERT_EQ(matching.size(), 2);

    const auto context = state.browserFaviconContext({QStringLiteral("Org.Example.browser"), QStringLiteral("https://a.example/"), false});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->cacheID, matching.first());
    EXPECT_TRUE(context->applicationSupportNames.contains(QStringLiteral("example")));
    ASSERT_TRUE(context->fallbackIconData);
    EXPECT_EQ(QImage::fromData(*context->fallbackIconData, "PNG").size(), QSize(128, 128));
    EXPECT_EQ(state.tabValues().genericTabFallbackIconDataByAppID.value(matching.first()), *context->fallbackIconData)
        << "the rendered icon is kept for the application";

    EXPECT_FALSE(state.browserFaviconContext({QStringLiteral("org.example.other"), QStringLiteral("https://a.example/"), false}));
    EXPECT_FALSE(state.queueObservedBrowserFavicon({QStringLiteral("org.example.other"), QStringLiteral("https://a.example/"), false}, true))
        << "a browser that does not run queues nothing";
    EXPECT_FALSE(state.markBrowserFaviconReady({QStringLiteral("org.example.other"), QStringLiteral("https://a.example/"), false}));
    EXPECT_TRUE(state.pendingBrowserFaviconRefreshes().isEmpty());
}

TEST(AppStateFavicons, TheQueueExpiresSelectsAndFollowsThePublishedTabs)
{
    Harness h;
    startProcess(*h.desktop, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"));
    AppState& state = h.create();
    state.loadInitialRunningApps();
    state.setGenericTabsByWindowID({{7, faviconQueueWindow(7, {{"com.apple.Safari", "https://A.example/page#top"}, {"com.apple.Safari", "https://b.example/"}})},
                                    {8, faviconQueueWindow(8, {{"com.apple.Safari", "https://b.example/"}}, true)}});
    const QSet<BrowserTabFaviconKey> published = state.publishedBrowserFaviconKeys();
    const BrowserTabFaviconKey a{QStringLiteral("com.apple.Safari"), QStringLiteral("https://a.example/page"), false};
    const BrowserTabFaviconKey b{QStringLiteral("com.apple.Safari"), QStringLiteral("https://b.example/"), false};
    const BrowserTabFaviconKey bPrivate{QStringLiteral("com.apple.Safari"), QStringLiteral("https://b.example/"), true};
    EXPECT_EQ(published, (QSet{a, b, bPrivate}));

    ASSERT_TRUE(state.queueObservedBrowserFavicon(a, false));
    ASSERT_TRUE(state.queueObservedBrowserFavicon(b, true));
    ASSERT_TRUE(state.markBrowserFaviconReady(bPrivate));
    EXPECT_EQ(state.pendingBrowserFaviconRefreshes().value(a).context.cacheID, QStringLiteral("bundle:com.apple.Safari"));
    EXPECT_EQ(state.selectPendingBrowserFavicons(false), QList{bPrivate});
    QList<BrowserTabFaviconKey> fallback = state.selectPendingBrowserFavicons(true);
    std::sort(fallback.begin(), fallback.end(), [](const auto& l, const auto& r) { return l.isPrivate < r.isPrivate; });
    EXPECT_EQ(fallback, (QList{b, bPrivate}));
    EXPECT_TRUE(state.selectPendingBrowserFavicons(true).isEmpty());

    // Ten seconds on, a is seen loaded: its lifetime starts again.
    h.advance(10s);
    ASSERT_TRUE(state.markBrowserFaviconReady(a));
    state.finishPendingBrowserFavicon(bPrivate);
    // At twenty seconds b expires (an entry due exactly now is gone); a has ten seconds left.
    h.advance(10s);
    state.pruneExpiredBrowserFaviconRefreshes();
    EXPECT_EQ(state.pendingBrowserFaviconRefreshes().keys(), QList{a});

    // The window of a's tab closes: publishing the tabs drops its entry.
    state.setGenericTabsByWindowID({{8, faviconQueueWindow(8, {{"com.apple.Safari", "https://b.example/"}}, true)}});
    EXPECT_TRUE(state.pendingBrowserFaviconRefreshes().isEmpty());
}
