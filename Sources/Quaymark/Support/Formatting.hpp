#pragma once

#include <QString>

namespace quaymark {

namespace Formatting {
// Elapsed-time text of the player: "0:59", "1:02:05"; "0:00" for zero, negative or non-finite.
QString time(double seconds);
// A file's or volume's byte count in decimal units with at most one decimal, a whole number
// without it ("12 kB", "3.5 kB", "1 GB"), in the system's locale.
QString byteCount(qint64 bytes);
} // namespace Formatting

} // namespace quaymark
