#include "Stores/AppState.hpp"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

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
