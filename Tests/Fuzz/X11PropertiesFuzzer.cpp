// libFuzzer target of the X11 property decoders: the first byte picks the decoder; a small header
// gives the property's format, length and type (or the image layout), the rest is its value.

#include "X11/X11PropertyDecoders.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace quaymark::platform;

constexpr size_t kHeader = 7;
constexpr quint32 kUtf8 = 300;
constexpr quint32 kCompound = 301;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    quint32 length = 0;
    std::memcpy(&length, data + 2, 4);
    const quint32 types[] = {31, kUtf8, kCompound, 6};
    X11PropertyValue value{types[data[6] % 4], data[1], length,
                           QByteArrayView(reinterpret_cast<const char*>(data + kHeader), qsizetype(size - kHeader))};
    const qint64 held = qint64(size - kHeader);
    namespace p = x11_properties;
    switch (data[0] % 12) {
    case 0:
        if (const auto list = p::words(value, 64))
            check(list->size() <= 64 && qint64(list->size()) * 4 <= held);
        break;
    case 1:
        if (const auto pid = p::processId(value))
            check(*pid > 0);
        (void)p::word(value);
        (void)p::transientFor(value);
        break;
    case 2:
        if (const auto index = p::desktop(value))
            check(*index >= -1);
        if (const auto count = p::numberOfDesktops(value))
            check(*count >= 1 && quint32(*count) <= p::maximumDesktops);
        if (const auto current = p::currentDesktop(value))
            check(*current >= 0 && quint32(*current) < p::maximumDesktops);
        break;
    case 3:
        if (const auto extents = p::frameExtents(value))
            check(extents->left >= 0 && extents->bottom <= int(p::maximumFrameExtent));
        break;
    case 4:
        if (const auto shown = p::text(value, {kUtf8, kCompound}))
            check(shown->size() <= p::maximumTextBytes);
        break;
    case 5:
        if (const auto id = p::identifier(value))
            check(id->size() <= p::maximumIdentifierBytes);
        break;
    case 6:
        if (const auto names = p::windowClass(value))
            check(names->instanceName.size() + names->className.size() <= p::maximumIdentifierBytes);
        break;
    case 7:
        (void)p::iconHints(value);
        break;
    case 8:
        if (const auto image = p::icon(value, int(data[6]) + 1)) {
            check(image->width() <= p::maximumIconSide && image->height() <= p::maximumIconSide);
            check(qint64(image->width()) * image->height() * 4 + 8 <= held);
        }
        break;
    case 9:
        if (const auto pid = p::clientProcessId(value.bytes, length))
            check(*pid > 0);
        break;
    default: {
        // The layout: width, height, depth, bits a pixel, pad; the orders in the last header byte.
        const X11ImageLayout layout{data[1], data[2], data[3], data[4], data[5], (data[6] & 1) != 0, (data[6] & 2) != 0};
        if (const auto image = p::pixmapImage(value.bytes, layout)) {
            check(image->width() == layout.width && image->height() == layout.height);
            X11ImageLayout mask = layout;
            mask.depth = mask.bitsPerPixel = 1;
            const QImage shown = p::masked(*image, value.bytes, mask);
            check(shown.size() == image->size());
        }
        break;
    }
    }
    return 0;
}
