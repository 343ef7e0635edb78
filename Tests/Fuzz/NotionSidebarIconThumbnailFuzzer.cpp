// libFuzzer target of the note icon decoder: any bytes give nothing or a 36 x 36 PNG, within the
// decoder's size and allocation limits.

#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"

#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QByteArray> png = NotionSidebarIconThumbnail::make(input);
    if (!png)
        return 0;
    if (input.size() > NotionSidebarIconThumbnail::maximumBytes)
        __builtin_trap();
    QImage thumbnail;
    if (!thumbnail.loadFromData(*png, "PNG") || thumbnail.size() != QSize(36, 36))
        __builtin_trap();
    return 0;
}
