#include "Stores/AppState/AppState.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Browsers/Favicons/BrowserFaviconLookup.hpp"

#include <QBuffer>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace {

// The largest size the icon offers; one that offers none (drawn at any size) at full bitmap size.
QSize faviconFallbackSourceSize(const QIcon& icon)
{
    QSize best;
    for (const QSize& size : icon.availableSizes()) {
        if (size.width() * size.height() > best.width() * best.height())
            best = size;
    }
    return best.isValid() && !best.isEmpty() ? best : QSize(128, 128);
}

// One title lookup on a worker of the global pool; the future carries its answer back.
QFuture<QHash<QString, QByteArray>> faviconRecentTitleLookup(std::shared_ptr<BrowserFaviconLookup> lookup, QStringList titles,
                                                             GenericTabIconContext context)
{
    auto promise = std::make_shared<QPromise<QHash<QString, QByteArray>>>();
    QFuture<QHash<QString, QByteArray>> future = promise->future();
    promise->start();
    SerialQueue::runConcurrently([promise, lookup = std::move(lookup), titles = std::move(titles), context = std::move(context)] {
        QHash<QString, QByteArray> found = lookup->iconDataByTitle(titles, context, true);
        // The browser's own icon answers a miss: it is no favicon.
        found.removeIf([&](const auto& entry) { return entry.value().isEmpty() || entry.value() == context.fallbackIconData; });
        promise->addResult(std::move(found));
        promise->finish();
    });
    return future;
}

constexpr Duration faviconRecentLookupInterval = seconds(30);

} // namespace

std::optional<QByteArray> AppState::tabFallbackIconPNG(const QIcon& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage bitmap(128, 128, QImage::Format_RGBA8888);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    bitmap.setDevicePixelRatio(2.0); // 64 × 64 points
    QImage source = image.pixmap(faviconFallbackSourceSize(image)).toImage();
    if (source.isNull())
        return std::nullopt;
    source.setDevicePixelRatio(1.0);
    {
        QPainter painter(&bitmap);
        if (!painter.isActive())
            return std::nullopt;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretched to the square, as the Dock draws an icon into its tile.
        painter.drawImage(QRectF(0, 0, 64, 64), source, QRectF(source.rect()));
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

GenericTabIconContext AppState::genericTabIconContext(const RunningAppInfo& app)
{
    QStringList names{app.name};
    if (app.bundleIdentifier) {
        names << *app.bundleIdentifier;
        names << app.bundleIdentifier->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    }
    if (app.bundleURL && app.bundleURL->isLocalFile())
        names << QFileInfo(app.bundleURL->toLocalFile()).completeBaseName();
    names.removeAll(QString());
    names.removeDuplicates();

    GenericTabIconContext context;
    context.cacheID = app.id;
    context.applicationSupportNames = names;
    context.bundleIdentifier = app.bundleIdentifier;
    if (const auto stored = m_tabs.genericTabFallbackIconDataByAppID.constFind(app.id);
        stored != m_tabs.genericTabFallbackIconDataByAppID.constEnd()) {
        context.fallbackIconData = *stored;
    } else if (app.icon) {
        if (std::optional<QByteArray> rendered = tabFallbackIconPNG(*app.icon)) {
            m_tabs.genericTabFallbackIconDataByAppID.insert(app.id, *rendered);
            context.fallbackIconData = std::move(rendered);
        }
    }
    return context;
}

std::optional<GenericTabIconContext> AppState::browserFaviconContext(const BrowserTabFaviconKey& key)
{
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.bundleIdentifier)
            continue;
        if (app.bundleIdentifier->compare(key.browserIdentifier, Qt::CaseInsensitive) == 0)
            return genericTabIconContext(app);
    }
    return std::nullopt;
}

bool AppState::queueObservedBrowserFavicon(const BrowserTabFaviconKey& key, bool allowsTimedFallback)
{
    const std::optional<GenericTabIconContext> context = browserFaviconContext(key);
    if (!context)
        return false;
    m_tabs.pendingBrowserFaviconRefreshes.insert(key, PendingBrowserFaviconRefreshPolicy::observed(*context, allowsTimedFallback, now()));
    return true;
}

bool AppState::markBrowserFaviconReady(const BrowserTabFaviconKey& key)
{
    auto& queue = m_tabs.pendingBrowserFaviconRefreshes;
    std::optional<PendingBrowserFaviconRefresh> existing;
    GenericTabIconContext context;
    if (const auto found = queue.constFind(key); found != queue.constEnd()) {
        existing = *found;
        context = found->context;
    } else if (std::optional<GenericTabIconContext> current = browserFaviconContext(key)) {
        context = std::move(*current);
    } else {
        return false;
    }
    queue.insert(key, PendingBrowserFaviconRefreshPolicy::seenReady(existing, context, now()));
    return true;
}

QList<BrowserTabFaviconKey> AppState::selectPendingBrowserFavicons(bool isFallback)
{
    pruneExpiredBrowserFaviconRefreshes();
    return PendingBrowserFaviconRefreshPolicy::selectForPass(m_tabs.pendingBrowserFaviconRefreshes, isFallback);
}

void AppState::finishPendingBrowserFavicon(const BrowserTabFaviconKey& key)
{
    m_tabs.pendingBrowserFaviconRefreshes.remove(key);
}

void AppState::pruneExpiredBrowserFaviconRefreshes()
{
    PendingBrowserFaviconRefreshPolicy::dropExpired(m_tabs.pendingBrowserFaviconRefreshes, now());
}

QCoro::Task<QHash<QString, QByteArray>> AppState::recentActivityFavicons(QStringList titles, RunningAppInfo app)
{
    const std::shared_ptr<BrowserFaviconLookup> lookup = m_env.browserFaviconRefreshService;
    if (titles.isEmpty() || !lookup)
        co_return {};
    const auto running = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                                      [&](const RunningAppInfo& candidate) { return candidate.id == app.id && candidate.pid == app.pid; });
    if (running == m_apps.runningApps.cend() || !running->isRunning)
        co_return {};
    const std::optional<BrowserProgramAccessSnapshot> access = browserProgramAccessSnapshot(*running);
    if (!access || access->state != BrowserProgramAccessState::unlocked)
        co_return {};
    const RunningAppInfo browser = *running;
    const GenericTabIconContext context = genericTabIconContext(browser);
    QHash<QString, QByteArray> result = lookup->cachedRecentIcons(titles, context);
    QStringList missing;
    for (const QString& title : std::as_const(titles)) {
        if (!result.contains(title))
            missing.append(title);
    }
    if (missing.isEmpty() || m_favicons.recentFaviconLookupIsRunning)
        co_return result;
    // A missing date counts as the distant past; one in the future holds the lookup back.
    if (const auto last = m_favicons.recentFaviconLookupDates.constFind(browser.id);
        last != m_favicons.recentFaviconLookupDates.constEnd() && (*last > now() || since(*last) < faviconRecentLookupInterval))
        co_return result;

    m_favicons.recentFaviconLookupIsRunning = true;
    QSet<QString> runningIDs;
    for (const RunningAppInfo& candidate : std::as_const(m_apps.runningApps))
        runningIDs.insert(candidate.id);
    m_favicons.recentFaviconLookupDates.removeIf([&](const auto& entry) { return !runningIDs.contains(entry.key()); });
    m_favicons.recentFaviconLookupDates.insert(browser.id, now());

    const QPointer<AppState> self(this);
    auto future = faviconRecentTitleLookup(lookup, missing, context);
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    const QHash<QString, QByteArray> found = co_await future;
    if (!self)
        co_return result;
    if (!found.isEmpty() && m_env.notifications) {
        QVariantMap info;
        if (browser.bundleIdentifier)
            info.insert(QStringLiteral("bundleIdentifier"), *browser.bundleIdentifier);
        m_env.notifications->post(browserFaviconsDidChangeNotification, this, info);
    }
    result.insert(found);
    m_favicons.recentFaviconLookupIsRunning = false;
    co_return result;
}

QSet<BrowserTabFaviconKey> AppState::publishedBrowserFaviconKeys() const
{
    QSet<BrowserTabFaviconKey> keys;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab))
                keys.insert(std::move(*key));
        }
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        for (const GenericTabInfo& tab : window.allTabs()) {
            if (std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab))
                keys.insert(std::move(*key));
        }
    }
    return keys;
}

} // namespace quaymark
