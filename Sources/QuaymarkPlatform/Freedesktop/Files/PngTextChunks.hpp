#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace quaymark::platform {

// The text chunks of a PNG file (keyword to text), read from its bytes without decoding the
// picture: tEXt and zTXt (Latin-1) and iTXt (UTF-8). Compressed text inflates to at most
// kMaximumTextBytes; longer or malformed text is skipped.
namespace PngTextChunks {

// Bounds on what is read from a file another program wrote.
inline constexpr int kMaximumChunks = 4096;
inline constexpr int kMaximumEntries = 64;
inline constexpr qsizetype kMaximumTextBytes = 64 * 1024;

// None when the bytes are not a PNG (signature, chunk lengths past the end, too many chunks).
// A later chunk with the same keyword does not replace the first.
std::optional<QHash<QString, QString>> read(QByteArrayView png);

} // namespace PngTextChunks

} // namespace quaymark::platform
