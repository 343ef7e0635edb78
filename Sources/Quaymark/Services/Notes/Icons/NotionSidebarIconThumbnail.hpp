#pragma once

#include <QByteArray>

#include <optional>

namespace quaymark {

// A note icon as the 36 x 36 pixel PNG the notes list draws: the longer side fills the square,
// the other is centred on transparency. The image's header is read first: data over 1 MiB, an
// image over 8192 pixels a side, or one whose pixels would need more than the reader's allocation
// limit is refused before it is decoded. Any thread.
namespace NotionSidebarIconThumbnail {
inline constexpr int edge = 36;
inline constexpr qint64 maximumBytes = 1'048'576;
inline constexpr int maximumSourceEdge = 8192;
inline constexpr int allocationLimitMB = 64;
std::optional<QByteArray> make(const QByteArray& data);
} // namespace NotionSidebarIconThumbnail

} // namespace quaymark
