#include "Services/TabPreviews/BrowserTabVideoCover.hpp"

#include <QCoroFuture>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace quaymark {

namespace BrowserTabVideoCover {

namespace {

bool isVideoIDCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

std::optional<QString> acceptedVideoID(const QString& candidate)
{
    if (candidate.size() != 11)
        return std::nullopt;
    for (const QChar c : candidate)
        if (!isVideoIDCharacter(c))
            return std::nullopt;
    return candidate;
}

} // namespace

std::optional<QString> youTubeVideoID(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    const QString path = url.path();
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (host == QLatin1String(shortLinkHost)) {
        if (components.isEmpty())
            return std::nullopt;
        return acceptedVideoID(components.first());
    }
    const QString domain = QLatin1String(siteDomain);
    if (host != domain && !host.endsWith(QLatin1Char('.') + domain))
        return std::nullopt;
    if (path == QLatin1String("/watch")) {
        const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto& [name, value] : items) {
            if (name == QLatin1String("v"))
                return value.isEmpty() ? std::nullopt : acceptedVideoID(value);
        }
        return std::nullopt;
    }
    static const QStringList prefixes{QStringLiteral("shorts"), QStringLiteral("live"), QStringLiteral("embed")};
    if (components.size() >= 2 && prefixes.contains(components.first()))
        return acceptedVideoID(components.at(1));
    return std::nullopt;
}

QUrl coverURL(const QString& videoID, const QString& variant)
{
    return QUrl(QStringLiteral("https://%1/vi/%2/%3.jpg").arg(QLatin1String(thumbnailHost), videoID, variant), QUrl::StrictMode);
}

std::optional<QImage> fitted(const QImage& image, double aspectRatio)
{
    if (!(aspectRatio > 0) || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    const double exactHeight = std::round(canvasWidth / aspectRatio);
    // Taller than any picture the preview could show: no canvas.
    if (!std::isfinite(exactHeight) || exactHeight > 32768)
        return std::nullopt;
    const int height = std::max(1, int(exactHeight));
    QImage canvas(canvasWidth, height, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::black);
    const double scale = std::min(double(canvasWidth) / image.width(), double(height) / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    const QRectF target(QPointF((canvasWidth - drawn.width()) / 2.0, (height - drawn.height()) / 2.0), drawn);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image);
    }
    canvas.setDevicePixelRatio(1.0);
    return canvas;
}

} // namespace BrowserTabVideoCover

BrowserTabVideoCoverStore::BrowserTabVideoCoverStore(Fetch fetch)
    : m_fetch(std::move(fetch))
{
}

QCoro::Task<std::optional<QImage>> BrowserTabVideoCoverStore::image(QString videoID)
{
    const std::shared_ptr<State> state = m_state;
    if (const auto found = state->images.constFind(videoID); found != state->images.constEnd())
        co_return *found;
    if (state->failedIDs.contains(videoID) || !m_fetch)
        co_return std::nullopt;
    const Fetch fetch = m_fetch;
    for (const QString& variant : BrowserTabVideoCover::sizeVariants) {
        const QUrl address = BrowserTabVideoCover::coverURL(videoID, variant);
        if (!address.isValid())
            continue;
        QCoro::Task<std::optional<QByteArray>> fetching = fetch(address);
        const std::optional<QByteArray> body = co_await fetching;
        if (!body)
            continue;
        QImage cover = QImage::fromData(*body);
        if (cover.isNull())
            continue;
        // Another request may have stored it meanwhile.
        if (const auto found = state->images.constFind(videoID); found != state->images.constEnd())
            co_return *found;
        state->images.insert(videoID, cover);
        state->order.append(videoID);
        if (state->order.size() > maximumEntries)
            state->images.remove(state->order.takeFirst());
        co_return cover;
    }
    state->failedIDs.insert(videoID);
    co_return std::nullopt;
}

namespace {

QCoro::Task<std::optional<QByteArray>> awaitBody(QFuture<std::optional<QByteArray>> future)
{
    co_return co_await future;
}

} // namespace

BrowserTabVideoCoverStore::Fetch BrowserTabVideoCoverStore::networkFetch(QNetworkAccessManager* manager,
                                                                         std::function<bool()> allowed)
{
    return [manager = QPointer<QNetworkAccessManager>(manager), allowed = std::move(allowed)](QUrl url) {
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        QFuture<std::optional<QByteArray>> future = promise->future();
        promise->start();
        const auto finish = [promise](std::optional<QByteArray> body) {
            if (promise->future().isFinished())
                return;
            promise->addResult(std::move(body));
            promise->finish();
        };
        if (!manager || !allowed || !allowed()) {
            finish(std::nullopt);
            return awaitBody(future);
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(requestTimeoutMilliseconds);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = manager->get(request);
        QTimer::singleShot(resourceTimeoutMilliseconds, reply, [reply] { reply->abort(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maximumBodyBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                finish(std::nullopt);
                return;
            }
            QByteArray body = reply->read(maximumBodyBytes + 1);
            finish(body.size() > maximumBodyBytes ? std::nullopt : std::optional(std::move(body)));
        });
        // A reply destroyed before it finished (its manager went) answers nothing.
        QObject::connect(reply, &QObject::destroyed, reply, [finish] { finish(std::nullopt); });
        return awaitBody(future);
    };
}

} // namespace quaymark
