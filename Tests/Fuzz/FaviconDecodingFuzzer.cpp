// libFuzzer target of the favicon decoder: any bytes give nothing or an image within the decoder's
// size limits, no larger than the box the first two bytes ask for.

#include "Views/Browsers/Favicons/FaviconDecoding.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    if (size < 2)
        return 0;
    const QSize box(1 + data[0] % 64, 1 + data[1] % 64);
    const QByteArray input(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const std::optional<QImage> image = FaviconDecoding::decode(input, box);
    if (!image)
        return 0;
    if (image->isNull() || image->width() > box.width() || image->height() > box.height())
        __builtin_trap();
    if (image->format() != QImage::Format_ARGB32_Premultiplied)
        __builtin_trap();
    return 0;
}
