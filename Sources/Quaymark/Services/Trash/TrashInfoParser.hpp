#pragma once

#include "Models/Trash/TrashInfo.hpp"

#include <QString>

#include <optional>

namespace quaymark::TrashInfoParser {

// The file manager's Trash summary: exactly two non-empty lines once split at any line break and
// trimmed, a whole item count and a byte total; none when either is missing or negative.
std::optional<TrashInfo> parse(const QString& output);

// A byte total as the script language writes it: a whole number in 64 bits, else a finite,
// non-negative decimal (also in exponent form) rounded half away from zero below 2^63.
std::optional<qint64> parseBytes(const QString& line);

} // namespace quaymark::TrashInfoParser
