#pragma once

#include "Foundation/RecentRecords.hpp"

namespace quaymark::platform {

// How many of the newest requests and posted events the simulated desktop keeps for tests to read:
// the program runs on it for weeks, so its records must not grow with use.
inline constexpr qsizetype simulatedRecordLimit = 256;
// And at most this many bytes of the script text those requests carry (a page-reading script is a
// few kilobytes, and the now-playing probe sends some every few seconds).
inline constexpr qsizetype simulatedRecordBytes = 256 * 1024;

} // namespace quaymark::platform
