#include "Services/TabPreviews/BrowserTabPreviewCaptureGeometry.hpp"

#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quaymark::BrowserTabPreviewCaptureGeometry {

std::optional<QString> normalizedURL(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    const QString trimmed = url->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid())
        return trimmed;
    parsed.setScheme(parsed.scheme().toLower());
    parsed.setHost(parsed.host().toLower());
    parsed.setFragment(QString());
    const QString text = parsed.toString(QUrl::RemoveFragment);
    return text.isEmpty() ? trimmed : text;
}

std::optional<QRectF> preferredWebAreaFrame(const QList<WebAreaCandidate>& candidates,
                                            const std::optional<QString>& targetURL, const QRectF& windowFrame)
{
    struct Kept {
        QRectF frame;
        std::optional<QString> url;
    };
    QList<Kept> kept;
    if (windowFrame.isEmpty())
        return std::nullopt;
    for (const WebAreaCandidate& candidate : candidates) {
        if (candidate.frame.isEmpty())
            continue;
        const QRectF clipped = candidate.frame.intersected(windowFrame);
        if (clipped.isNull() || clipped.width() < minimumSide || clipped.height() < minimumSide)
            continue;
        kept.append({clipped, normalizedURL(candidate.url)});
    }
    if (kept.isEmpty())
        return std::nullopt;
    const std::optional<QString> target = normalizedURL(targetURL);
    const bool anyMatches =
        target && std::any_of(kept.cbegin(), kept.cend(), [&](const Kept& k) { return k.url == target; });
    std::optional<QRectF> best;
    for (const Kept& k : std::as_const(kept)) {
        if (anyMatches && k.url != target)
            continue;
        // Another address is another tab's page in front: its picture is not this tab's.
        if (target && k.url && k.url != target)
            continue;
        if (!best || k.frame.width() * k.frame.height() > best->width() * best->height())
            best = k.frame;
    }
    return best;
}

std::optional<QRect> cropRect(const QRectF& webAreaFrame, const QRectF& windowFrame, QSize imagePixelSize)
{
    if (webAreaFrame.isEmpty() || windowFrame.isEmpty())
        return std::nullopt;
    const QRectF overlap = webAreaFrame.intersected(windowFrame);
    if (overlap.isNull() || overlap.width() < minimumSide || overlap.height() < minimumSide)
        return std::nullopt;
    if (imagePixelSize.width() <= 1 || imagePixelSize.height() <= 1)
        return std::nullopt;
    const double scaleX = imagePixelSize.width() / windowFrame.width();
    const double scaleY = imagePixelSize.height() / windowFrame.height();
    const double left = std::floor(scaleX * (overlap.left() - windowFrame.left()));
    const double top = std::floor(scaleY * (overlap.top() - windowFrame.top()));
    const double right = std::ceil(scaleX * (overlap.right() - windowFrame.left()));
    const double bottom = std::ceil(scaleY * (overlap.bottom() - windowFrame.top()));
    const QRect outward(QPoint(static_cast<int>(left), static_cast<int>(top)),
                        QSize(static_cast<int>(right - left), static_cast<int>(bottom - top)));
    const QRect rect = outward.intersected(QRect(QPoint(0, 0), imagePixelSize));
    if (rect.isEmpty() || rect.width() < minimumSide || rect.height() < minimumSide)
        return std::nullopt;
    return rect;
}

std::optional<QImage> prepare(const QImage& image)
{
    if (image.width() < 2 || image.height() < 2)
        return std::nullopt;
    const int longer = std::max(image.width(), image.height());
    if (longer <= maximumPreviewSide)
        return image;
    // In whole numbers, so that the longer side is exactly the cap and the other one truncated.
    const int width = std::max(1, static_cast<int>(qint64(image.width()) * maximumPreviewSide / longer));
    const int height = std::max(1, static_cast<int>(qint64(image.height()) * maximumPreviewSide / longer));
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull())
        return image;
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
    painter.end();
    return scaled;
}

} // namespace quaymark::BrowserTabPreviewCaptureGeometry
