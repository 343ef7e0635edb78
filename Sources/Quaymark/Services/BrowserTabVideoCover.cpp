#include "Services/BrowserTabVideoCover.hpp"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPromise>
#include <QTimer>
#include <QPointer>
#include <QUrlQuery>

#include <cmath>

namespace quaymark {

namespace BrowserTabVideoCover {

namespace {

bool videoCoverAcceptsID(const QString& candidate)
{
    if (candidate.size() != 11)
        return false;
    for (const QChar c : candidate) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Canvases taller than this are not made.
constexpr int videoCoverMaximumCanvasHeight = 16384;

} // namespace

std::optional<QString> youTubeVideoID(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const QString path = url.path();
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::optional<QString> candidate;
    if (host == shortLinkHost) {
        if (components.isEmpty())
            return std::nullopt;
        candidate = components.first();
    } else {
        if (host != siteDomain && !host.endsWith(QLatin1Char('.') + siteDomain))
            return std::nullopt;
        if (path == QLatin1String("/watch")) {
            for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                if (name == QLatin1String("v")) {
                    if (value.isEmpty())
                        return std::nullopt;
                    candidate = value;
                    break;
                }
        } else if (components.size() >= 2
                   && (components[0] == QLatin1String("shorts") || components[0] == QLatin1String("live")
                       || components[0] == QLatin1String("embed"))) {
            candidate = components[1];
        }
    }
    if (!candidate || !videoCoverAcceptsID(*candidate))
        return std::nullopt;
    return candidate;
}

QUrl coverURL(const QString& videoID, const QString& sizeVariant)
{
    return QUrl(QStringLiteral("https://") + thumbnailHost + QStringLiteral("/vi/") + videoID + QLatin1Char('/')
                    + sizeVariant + QStringLiteral(".jpg"),
                QUrl::StrictMode);
}

std::optional<QImage> fitted(const QImage& image, double aspectRatio)
{
    if (!std::isfinite(aspectRatio) || aspectRatio <= 0 || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    const double height = std::max(1.0, std::round(canvasWidth / aspectRatio));
    if (height > videoCoverMaximumCanvasHeight)
        return std::nullopt;
    QImage canvas(canvasWidth, int(height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::black);
    const double scale = std::min(double(canvasWidth) / image.width(), height / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((canvasWidth - drawn.width()) / 2, (height - drawn.height()) / 2), drawn), image);
    painter.end();
    return canvas;
}

} // namespace BrowserTabVideoCover

namespace BrowserTabPreviewBlankDetector {

bool looksUnready(const QImage& image)
{
    if (image.isNull())
        return false;
    QImage small(32, 32, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull())
        return false;
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0, 0, 32, 32), image);
    }
    int dark = 0;
    for (int y = 0; y < 32; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < 32; ++x) {
            const QRgb p = line[x];
            if (qRed(p) <= 5 && qGreen(p) <= 5 && qBlue(p) <= 5 && qAlpha(p) > 200)
                ++dark;
        }
    }
    return dark / 1024.0 >= 0.2;
}

} // namespace BrowserTabPreviewBlankDetector

BrowserTabVideoCoverStore::BrowserTabVideoCoverStore(Fetch fetch, QObject* parent) : QObject(parent), m_fetch(std::move(fetch))
{
}

QCoro::Task<std::optional<QImage>> BrowserTabVideoCoverStore::image(QString videoID)
{
    if (const auto found = m_images.constFind(videoID); found != m_images.cend())
        co_return *found;
    if (m_failedIDs.contains(videoID) || !m_fetch)
        co_return std::nullopt;
    QPointer<BrowserTabVideoCoverStore> self(this);
    const Fetch fetch = m_fetch;
    for (const QString& variant : BrowserTabVideoCover::sizeVariants) {
        const QUrl url = BrowserTabVideoCover::coverURL(videoID, variant);
        if (!url.isValid())
            continue;
        const std::optional<Response> response = co_await fetch(url);
        if (!self)
            co_return std::nullopt;
        if (!response || response->statusCode != 200)
            continue;
        QImage decoded;
        if (!decoded.loadFromData(response->body) || decoded.isNull())
            continue;
        remember(decoded, videoID);
        co_return decoded;
    }
    m_failedIDs.insert(videoID);
    co_return std::nullopt;
}

void BrowserTabVideoCoverStore::remember(const QImage& image, const QString& videoID)
{
    if (!m_images.contains(videoID))
        m_order.append(videoID);
    m_images.insert(videoID, image);
    // The oldest stored goes first, however recently it was asked for.
    while (m_order.size() > maxEntries)
        m_images.remove(m_order.takeFirst());
}

} // namespace quaymark

namespace quaymark::BrowserTabVideoCover {

namespace {

QCoro::Task<void> videoCoverThenWindow(std::shared_ptr<BrowserTabVideoCoverStore> store,
                                       BrowserTabPreviewCaptureService::ImageCapture window, BrowserTabPreviewTarget target,
                                       QString videoID, std::shared_ptr<QPromise<std::optional<QImage>>> promise)
{
    const std::optional<QImage> cover = co_await store->image(videoID);
    std::optional<QImage> picture;
    if (cover) {
        picture = fitted(*cover, previewAspectRatio);
        if (!picture)
            picture = cover->width() > canvasWidth || cover->height() > canvasWidth
                          ? cover->scaled(canvasWidth, canvasWidth, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                          : *cover;
    } else if (window) {
        picture = co_await window(target);
    }
    promise->addResult(picture);
    promise->finish();
}

QNetworkAccessManager& videoCoverNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        manager->setCache(nullptr);
    }
    return *manager;
}

} // namespace

BrowserTabPreviewCaptureService::ImageCapture coverOrWindowCapture(std::shared_ptr<BrowserTabVideoCoverStore> store,
                                                                   BrowserTabPreviewCaptureService::ImageCapture window)
{
    return [store, window](BrowserTabPreviewTarget target) -> QFuture<std::optional<QImage>> {
        const std::optional<QString> id = target.isPrivate ? std::nullopt : youTubeVideoID(target.url);
        if (!id || !store) {
            if (window)
                return window(std::move(target));
            QPromise<std::optional<QImage>> none;
            none.start();
            none.addResult(std::nullopt);
            none.finish();
            return none.future();
        }
        auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
        promise->start();
        QFuture<std::optional<QImage>> future = promise->future();
        videoCoverThenWindow(store, window, std::move(target), *id, promise);
        return future;
    };
}

BrowserTabVideoCoverStore::Fetch networkFetch(std::function<bool()> allowed)
{
    return [allowed](QUrl url) -> QCoro::Task<std::optional<BrowserTabVideoCoverStore::Response>> {
        if (!allowed || !allowed() || url.scheme() != QLatin1String("https"))
            co_return std::nullopt;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(requestTimeoutMilliseconds);
        QPointer<QNetworkReply> reply = videoCoverNetwork().get(request);
        QTimer::singleShot(resourceTimeoutMilliseconds, reply, [reply] {
            if (reply)
                reply->abort();
        });
        // A body larger than the limit is cut off: the transfer ends as failed.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (reply && received > maximumCoverBytes)
                reply->abort();
        });
        if (!reply->isFinished())
            co_await qCoro(reply.data(), &QNetworkReply::finished);
        if (!reply)
            co_return std::nullopt;
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply->error() != QNetworkReply::NoError && !status.isValid())
            co_return std::nullopt;
        BrowserTabVideoCoverStore::Response response;
        response.statusCode = status.isValid() ? status.toInt() : 0;
        if (reply->error() == QNetworkReply::NoError)
            response.body = reply->readAll();
        co_return response;
    };
}

} // namespace quaymark::BrowserTabVideoCover
