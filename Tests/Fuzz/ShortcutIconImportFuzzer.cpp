// libFuzzer target of the check an icon file passes before it is imported into the shortcut icon
// folder: any bytes, decoded only when their header declares a picture within the limits.

#include "Services/Shortcuts/ShortcutIconImportCheck.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    // Small limits so the fuzzer reaches both sides of each within its inputs.
    constexpr ShortcutIconImportCheck::Limits limits{64 * 1024, 256};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!ShortcutIconImportCheck::acceptsBytes(bytes, limits))
        return 0;
    // What was accepted decodes again, within the limits.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull() || image.width() > limits.maximumPixelSide || image.height() > limits.maximumPixelSide
        || bytes.size() > limits.maximumFileBytes)
        std::abort();
    return 0;
}
