#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"

#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark::NotionSidebarIconThumbnail {

namespace {

// The image on the square, its longer side filling it, the other centred on transparency.
std::optional<QByteArray> iconThumbnailPlaced(const QImage& image, double width, double height)
{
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

} // namespace

std::optional<QByteArray> make(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > maximumBytes)
        return std::nullopt;
    // A PNG is averaged down row by row as it is decoded; interlaced ones go through the reader.
    double pngWidth = 0;
    double pngHeight = 0;
    const NotionSidebarIconPng::Decoded decoded = NotionSidebarIconPng::decode(
        data, maximumSourceEdge, qint64(allocationLimitMB) * 1024 * 1024, [&](QSize source) {
            const double scale = double(edge) / double(std::max(source.width(), source.height()));
            pngWidth = source.width() * scale;
            pngHeight = source.height() * scale;
            return QSize(int(std::ceil(pngWidth)), int(std::ceil(pngHeight)));
        });
    if (decoded.kind == NotionSidebarIconPng::Decoded::Kind::refused)
        return std::nullopt;
    if (decoded.kind == NotionSidebarIconPng::Decoded::Kind::image)
        return iconThumbnailPlaced(decoded.image, pngWidth, pngHeight);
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
    return iconThumbnailPlaced(image, width, height);
}

} // namespace quaymark::NotionSidebarIconThumbnail
