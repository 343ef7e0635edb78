#pragma once

#include <QString>

namespace quaymark {

namespace Formatting {
// Elapsed-time text of the player: "0:59", "1:02:05"; "0:00" for zero, negative or non-finite.
QString time(double seconds);
} // namespace Formatting

} // namespace quaymark
