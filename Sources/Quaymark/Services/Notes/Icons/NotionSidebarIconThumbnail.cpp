#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark::NotionSidebarIconThumbnail {

std::optional<QByteArray> make(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > maximumBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maximumSourceEdge || size.height() > maximumSourceEdge)
        return std::nullopt;
    const double scale = double(edge) / double(std::max(size.width(), size.height()));
    // Formats that scale while decoding (JPEG) give fewer pixels to begin with.
    if (scale < 0.5 && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(QSize(std::max(1, int(size.width() * scale * 2)), std::max(1, int(size.height() * scale * 2))));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const double width = size.width() * scale;
    const double height = size.height() * scale;
    // Sampled down to four times the drawn size, area-averaged the rest of the way, then placed on
    // the square: smoothing a full-size image would cost as much as decoding it.
    const QSize drawn(std::max(1, int(std::ceil(width))), std::max(1, int(std::ceil(height))));
    if (image.width() > 4 * drawn.width() && image.height() > 4 * drawn.height())
        image = image.scaled(drawn * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage canvas(edge, edge, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF((edge - width) / 2, (edge - height) / 2, width, height), image);
    }
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly) || !canvas.save(&out, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace quaymark::NotionSidebarIconThumbnail
