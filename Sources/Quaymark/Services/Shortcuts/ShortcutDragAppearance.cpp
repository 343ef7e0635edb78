#include "Services/Shortcuts/ShortcutDragAppearance.hpp"

#include <QPainter>

#include <algorithm>

namespace quaymark {

QImage ShortcutDragAppearance::renderedBitmap(const QImage& image, int canvasSize)
{
    if (image.isNull() || canvasSize <= 0)
        return {};
    // A picture that is the canvas already is taken as it is.
    if (image.size() == QSize(canvasSize, canvasSize) && image.devicePixelRatio() == 1.0
        && (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied))
        return image;
    QImage bitmap(canvasSize, canvasSize, QImage::Format_ARGB32_Premultiplied);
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
    // The alpha byte is the same whether the colours are premultiplied or not.
    const QImage pixels = bitmap.format() == QImage::Format_ARGB32 || bitmap.format() == QImage::Format_ARGB32_Premultiplied
                              ? bitmap
                              : bitmap.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    auto row = [&](int y) { return reinterpret_cast<const QRgb*>(pixels.constScanLine(y)); };
    auto visible = [&](const QRgb* line, int x) { return qAlpha(line[x]) > alphaThreshold; };
    auto rowHasVisible = [&](int y) {
        const QRgb* line = row(y);
        for (int x = 0; x < width; ++x)
            if (visible(line, x))
                return true;
        return false;
    };
    int top = 0;
    while (top < height && !rowHasVisible(top))
        ++top;
    if (top == height)
        return std::nullopt;
    int bottom = height - 1;
    while (bottom > top && !rowHasVisible(bottom))
        --bottom;
    // Between them, each row is looked at only outside the columns already known to be inside.
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb* line = row(y);
        for (int x = 0; x < left; ++x)
            if (visible(line, x)) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (visible(line, x)) {
                right = x;
                break;
            }
    }
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

ShortcutDragAppearance ShortcutDragAppearance::of(const QImage& image, int canvasSize, int alphaThreshold, int outputSide)
{
    const QImage bitmap = renderedBitmap(image, canvasSize);
    const std::optional<QRect> bounds = alphaBounds(bitmap, alphaThreshold);
    if (!bounds)
        return {image, QRectF(0, 0, 1, 1)};
    const double n = canvasSize;
    const double side = outputSide > 0 ? outputSide : canvasSize;
    const double scale = std::min(side / bounds->width(), side / bounds->height());
    const QSizeF drawn(bounds->width() * scale, bounds->height() * scale);
    QImage result(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), bitmap, QRectF(*bounds));
    }
    return {result, QRectF(bounds->x() / n, bounds->y() / n, bounds->width() / n, bounds->height() / n)};
}

} // namespace quaymark
