#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

namespace quaymark {

// PNG images box-filtered into a small target as their rows are unfiltered: the full-size image
// is never held as pixels. The compressed rows are inflated in one call when they take at most
// `wholeInflateBytes`, else a row at a time. Interlaced images are left to another decoder.
// Any thread.
namespace NotionSidebarIconPng {

// What a decode gave: the target image, a refusal (damage, a size over the limits), or a PNG this
// decoder leaves to another (interlaced rows arrive in passes) or data that is no PNG at all.
struct Decoded {
    enum class Kind { image, refused, notHandled };
    Kind kind = Kind::notHandled;
    QImage image; // ARGB32 premultiplied, of the size `target` gave for the source's size
};

bool hasSignature(QByteArrayView data);

inline constexpr qint64 wholeInflateBytes = 16 * 1024 * 1024;

// The image of `data` averaged down to `target(sourceSize)` (at most the source's size, at least
// one pixel a side). Refused before any row is decoded when a side exceeds `maximumEdge` or the
// source's 32-bit pixels would need more than `maximumPixelBytes`.
template <typename Target>
Decoded decode(QByteArrayView data, int maximumEdge, qint64 maximumPixelBytes, Target&& target);

Decoded decodeTo(QByteArrayView data, int maximumEdge, qint64 maximumPixelBytes, QSize (*target)(QSize, void*),
                 void* context, qint64 wholeInflateLimit = wholeInflateBytes);

template <typename Target>
Decoded decode(QByteArrayView data, int maximumEdge, qint64 maximumPixelBytes, Target&& target)
{
    return decodeTo(data, maximumEdge, maximumPixelBytes,
                    [](QSize source, void* context) { return (*static_cast<Target*>(context))(source); },
                    static_cast<void*>(&target));
}

} // namespace NotionSidebarIconPng

} // namespace quaymark
