#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace quaymark {

// The decoding of favicon bytes, checked before anything is allocated: the header's size must be
// known-sane (at most maximumSide on a side, maximumPixels in all) and the reader may allocate no
// more than allocationLimitMegabytes. A box (device pixels) scales a larger image down to fit it,
// its aspect ratio kept; a smaller one is kept as it is.
namespace FaviconDecoding {
inline constexpr qsizetype maximumDataBytes = 4 * 1024 * 1024;
inline constexpr qint64 maximumSide = 2048;
inline constexpr qint64 maximumPixels = maximumSide * maximumSide;
inline constexpr int allocationLimitMegabytes = 32;
std::optional<QImage> decode(const QByteArray& data, QSize box = {});
} // namespace FaviconDecoding

} // namespace quaymark
