#include "Services/Shortcuts/ShortcutDragAppearance.hpp"

#include <QPainter>

#include <algorithm>

namespace quaymark {

QImage ShortcutDragAppearance::renderedBitmap(const QImage& image, int canvasSize)
{
    if (image.isNull() || canvasSize <= 0)
        return {};
    QImage bitmap(canvasSize, canvasSize, QImage::Format_ARGB32);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(0, 0, canvasSize, canvasSize), image);
    return bitmap;
}

std::optional<QRect> ShortcutDragAppearance::alphaBounds(const QImage& bitmap, int alphaThreshold)
{
    if (bitmap.isNull())
        return std::nullopt;
    const QImage pixels = bitmap.format() == QImage::Format_ARGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(row[x]) > alphaThreshold) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return std::nullopt;
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

ShortcutDragAppearance ShortcutDragAppearance::of(const QImage& image, int canvasSize, int alphaThreshold)
{
    const QImage bitmap = renderedBitmap(image, canvasSize);
    const std::optional<QRect> bounds = alphaBounds(bitmap, alphaThreshold);
    if (!bounds)
        return {image, QRectF(0, 0, 1, 1)};
    const QImage cropped = bitmap.copy(*bounds);
    const double n = canvasSize;
    const double scale = std::min(n / bounds->width(), n / bounds->height());
    const QSizeF drawn(bounds->width() * scale, bounds->height() * scale);
    QImage result(canvasSize, canvasSize, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((n - drawn.width()) / 2, (n - drawn.height()) / 2), drawn), cropped);
    }
    return {result, QRectF(bounds->x() / n, bounds->y() / n, bounds->width() / n, bounds->height() / n)};
}

} // namespace quaymark
