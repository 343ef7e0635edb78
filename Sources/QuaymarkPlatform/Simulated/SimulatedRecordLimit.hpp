#pragma once

#include "Foundation/RecentRecords.hpp"

namespace quaymark::platform {

// How many of the newest requests and posted events the simulated desktop keeps for tests to read:
// the program runs on it for weeks, so its records must not grow with use.
inline constexpr qsizetype simulatedRecordLimit = 256;

} // namespace quaymark::platform
