// libFuzzer target of the note icon's PNG row decoder: any bytes give a refusal, a hand-over, or
// an image of exactly the size asked for, within the decoder's size and pixel limits.

#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    if (size < 1)
        return 0;
    // The first byte picks the target's size, so that one input reaches both small and large ones,
    // and with its high bit the row-at-a-time inflating.
    const int side = 1 + data[0] % 64;
    const qint64 wholeInflateLimit = (data[0] & 0x80) != 0 ? 0 : NotionSidebarIconPng::wholeInflateBytes;
    const QByteArrayView png(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    constexpr int maximumEdge = 2048;
    constexpr qint64 maximumPixelBytes = 4LL * 1024 * 1024;
    struct Asking {
        int side;
        QSize asked;
    } asking{side, {}};
    const NotionSidebarIconPng::Decoded decoded = NotionSidebarIconPng::decodeTo(
        png, maximumEdge, maximumPixelBytes,
        [](QSize source, void* context) {
            if (source.width() > maximumEdge || source.height() > maximumEdge
                || qint64(source.width()) * source.height() * 4 > maximumPixelBytes)
                __builtin_trap(); // asked only once the limits hold
            auto* a = static_cast<Asking*>(context);
            a->asked = QSize(std::min(a->side, source.width()), std::min(a->side, source.height()));
            return a->asked;
        },
        &asking, wholeInflateLimit);
    const QSize asked = asking.asked;
    if (decoded.kind == NotionSidebarIconPng::Decoded::Kind::image && decoded.image.size() != asked)
        __builtin_trap();
    return 0;
}
