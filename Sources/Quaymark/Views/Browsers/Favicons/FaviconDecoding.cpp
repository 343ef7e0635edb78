#include "Views/Browsers/Favicons/FaviconDecoding.hpp"

#include <QBuffer>
#include <QImageReader>

namespace quaymark {

namespace {

bool faviconSizeIsSane(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= FaviconDecoding::maximumSide && height <= FaviconDecoding::maximumSide
        && width * height <= FaviconDecoding::maximumPixels;
}

} // namespace

std::optional<QImage> FaviconDecoding::decode(const QByteArray& data, QSize box)
{
    if (data.isEmpty() || data.size() > maximumDataBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    // The header's size, where the format tells it, is checked before any pixel is allocated.
    const QSize declared = reader.size();
    if (declared.isValid() && !faviconSizeIsSane(declared.width(), declared.height()))
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull() || !faviconSizeIsSane(image.width(), image.height()))
        return std::nullopt;
    if (box.isValid() && !box.isEmpty() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace quaymark
