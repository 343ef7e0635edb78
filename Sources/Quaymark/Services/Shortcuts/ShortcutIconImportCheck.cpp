#include "Services/Shortcuts/ShortcutIconImportCheck.hpp"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace quaymark::ShortcutIconImportCheck {

bool acceptsBytes(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.isEmpty() || bytes.size() > limits.maximumFileBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    // The size comes from the header; a picture that declares none or too large a one is
    // never decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > limits.maximumPixelSide || size.height() > limits.maximumPixelSide)
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    return decoded.width() <= limits.maximumPixelSide && decoded.height() <= limits.maximumPixelSide;
}

std::optional<QByteArray> readImportable(const QString& path, const Limits& limits)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > limits.maximumFileBytes)
        return std::nullopt;
    QByteArray bytes = file.read(limits.maximumFileBytes + 1);
    if (!acceptsBytes(bytes, limits))
        return std::nullopt;
    return bytes;
}

} // namespace quaymark::ShortcutIconImportCheck
