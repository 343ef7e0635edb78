#pragma once

#include <QtGlobal>

#include <optional>

namespace quaymark::testing {

// Sets the program's reduce-motion override as a user does, through its environment variable:
// true reduced motion, false full motion, none the desktop's setting.
inline void forceReduceMotion(std::optional<bool> forced)
{
    if (forced)
        qputenv("QUAYMARK_REDUCE_MOTION", *forced ? "1" : "0");
    else
        qunsetenv("QUAYMARK_REDUCE_MOTION");
}

} // namespace quaymark::testing
