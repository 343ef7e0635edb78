#include "Views/Browsers/Favicons/FaviconViews.hpp"

#include "Stores/AppState/AppStateSeams.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"

#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace quaymark {

namespace {

// The ring (outer edge r 500, inner r 428, wound the other way so it stays open), then land
// masses wound like the outer edge, some reaching into the ring.
constexpr char globeSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><path d=")"
    "M12 512A500 500 0 0 1 1012 512A500 500 0 0 1 12 512Z"
    "M84 512A428 428 0 0 0 940 512A428 428 0 0 0 84 512Z"
    "M300 150C360 140 420 170 430 220C440 270 390 300 360 330C330 360 370 400 400 430C440 470 430 540 400 580"
    "C380 610 400 660 420 700C440 750 420 820 380 870C350 900 320 880 330 840C340 790 310 740 290 700"
    "C260 640 220 600 180 560C140 520 130 460 150 410C170 360 140 320 120 290C160 220 230 160 300 150Z"
    "M560 120C640 110 720 130 790 170C850 210 900 260 930 330C900 360 850 350 820 380C790 410 820 450 860 460"
    "C900 470 920 520 900 560C870 610 820 600 790 640C760 690 770 750 730 800C700 840 650 850 640 800"
    "C630 750 650 700 620 660C590 620 540 620 530 570C520 520 560 480 600 470C640 460 630 420 590 400"
    "C550 380 520 340 530 290C540 240 600 230 610 190C600 160 570 150 560 120Z"
    "M800 720C840 700 880 720 870 760C860 800 810 810 790 780C770 750 780 730 800 720Z"
    R"("/></svg>)";

// Rendered this many pixels square; views scale it down smoothly.
constexpr int globePixels = 128;

QColor primaryColor()
{
    return QuaymarkSystemColors::label().resolve();
}

void paintDefaultFavicon(QPainter& painter, const QRectF& rect)
{
    paintTemplateImageFitted(painter, rect, ChromeDefaultFaviconImage::image(), primaryColor());
}

QRectF fittedRect(const QRectF& rect, QSizeF size)
{
    if (size.isEmpty() || rect.isEmpty())
        return {};
    size.scale(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

ClosedTabFaviconView::Fetcher& sharedFetcher()
{
    static ClosedTabFaviconView::Fetcher fetcher;
    return fetcher;
}

} // namespace

const QByteArray& ChromeDefaultFaviconImage::svgData()
{
    static const QByteArray data(globeSvg);
    return data;
}

QImage ChromeDefaultFaviconImage::imageFrom(const QByteArray& svg, const std::function<std::optional<QImage>()>& namedGlobe)
{
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QImage image(globePixels, globePixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, globePixels, globePixels));
        return image;
    }
    if (namedGlobe)
        if (std::optional<QImage> named = namedGlobe(); named && !named->isNull())
            return *named;
    QImage empty(18, 18, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

const QImage& ChromeDefaultFaviconImage::image()
{
    static const QImage image
        = imageFrom(svgData(), [] { return QuaymarkIcons::image(QStringLiteral("globe"), 16); });
    return image;
}

void paintTemplateImageFitted(QPainter& painter, const QRectF& rect, const QImage& templateImage, const QColor& color)
{
    const QRectF target = fittedRect(rect, QSizeF(templateImage.size()) / templateImage.devicePixelRatio());
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, QuaymarkIcons::tinted(templateImage, color));
    painter.restore();
}

void paintImageFitted(QPainter& painter, const QRectF& rect, const QImage& image)
{
    const QRectF target = fittedRect(rect, QSizeF(image.size()) / image.devicePixelRatio());
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

ChromeDefaultFaviconView::ChromeDefaultFaviconView(QWidget* parent)
    : QWidget(parent)
{
}

void ChromeDefaultFaviconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDefaultFavicon(painter, QRectF(rect()));
}

CachedFaviconView::CachedFaviconView(QString cacheKey, QByteArray data, QWidget* parent)
    : QWidget(parent)
    , m_cacheKey(std::move(cacheKey))
    , m_data(std::move(data))
{
}

void CachedFaviconView::setFavicon(const QString& cacheKey, const QByteArray& data)
{
    if (cacheKey == m_cacheKey && data == m_data)
        return;
    m_cacheKey = cacheKey;
    m_data = data;
    update();
}

std::optional<QImage> CachedFaviconView::resolvedImage() const
{
    return faviconForView(const_cast<CachedFaviconView*>(this), m_cacheKey, m_data, QSizeF(size()));
}

void CachedFaviconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const std::optional<QImage> image = resolvedImage())
        paintImageFitted(painter, QRectF(rect()), *image);
    else
        paintDefaultFavicon(painter, QRectF(rect()));
}

ClosedTabFaviconView::ClosedTabFaviconView(QString url, std::optional<QString> bundleIdentifier, Fetcher fetcher,
                                           QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_fetcher(std::move(fetcher))
{
}

QString ClosedTabFaviconView::cacheKey(const QString& url)
{
    return QStringLiteral("closed:") + url;
}

std::optional<QImage> ClosedTabFaviconView::resolvedImage() const
{
    const QString key = cacheKey();
    if (m_data)
        if (std::optional<QImage> image = faviconForView(const_cast<ClosedTabFaviconView*>(this), key, *m_data, QSizeF(size())))
            return image;
    return FaviconImageCache::images().cached(key);
}

void ClosedTabFaviconView::setSharedFetcher(Fetcher fetcher)
{
    sharedFetcher() = std::move(fetcher);
}

namespace {
QCoro::Task<std::optional<QByteArray>> previewCacheFavicon(std::weak_ptr<TabPreviewSeam> weak, BrowserTabFaviconKey key)
{
    const std::shared_ptr<TabPreviewSeam> previews = weak.lock();
    if (!previews)
        co_return std::nullopt;
    QList<BrowserTabFaviconKey> keys;
    keys.append(key);
    const QHash<BrowserTabFaviconKey, QByteArray> found = co_await previews->favicons(std::move(keys));
    const auto it = found.constFind(key);
    if (it == found.cend())
        co_return std::nullopt;
    co_return *it;
}
} // namespace

ClosedTabFaviconView::Fetcher ClosedTabFaviconView::previewCacheFetcher(std::shared_ptr<TabPreviewSeam> previews)
{
    // Held weakly: the shared fetcher outlives the central state at exit.
    const std::weak_ptr<TabPreviewSeam> weak = previews;
    return [weak](BrowserTabFaviconKey key) { return previewCacheFavicon(weak, std::move(key)); };
}

void ClosedTabFaviconView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startFetchIfNeeded();
}

void ClosedTabFaviconView::hideEvent(QHideEvent* event)
{
    // Off screen the fetch is dropped; it starts again when the view comes back.
    m_task.cancel();
    QWidget::hideEvent(event);
}

void ClosedTabFaviconView::startFetchIfNeeded()
{
    if (m_fetchedURL == m_url || !m_task.isEmpty())
        return;
    if (FaviconImageCache::images().contains(cacheKey())) {
        m_fetchedURL = m_url;
        return;
    }
    const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::make(m_bundleIdentifier, m_url, false);
    Fetcher fetcher = m_fetcher ? m_fetcher : sharedFetcher();
    if (!key || !fetcher) {
        m_fetchedURL = m_url;
        return;
    }
    fetch(m_task.start(), std::move(fetcher), *key, m_url);
}

QCoro::Task<void> ClosedTabFaviconView::fetch(TaskSlot::Token token, Fetcher fetcher, BrowserTabFaviconKey key,
                                              QString url)
{
    // A cancelled token also means the view may be gone: nothing of it is touched then.
    QPointer<ClosedTabFaviconView> self(this);
    std::optional<QByteArray> data = co_await fetcher(std::move(key));
    if (token.isCancelled() || !self || self->m_url != url)
        co_return;
    self->m_task.clear(token);
    self->m_data = std::move(data);
    self->m_fetchedURL = url;
    self->update();
}

void ClosedTabFaviconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const std::optional<QImage> image = resolvedImage())
        paintImageFitted(painter, QRectF(rect()), *image);
    else
        paintDefaultFavicon(painter, QRectF(rect()));
}

} // namespace quaymark
