#pragma once

#include "Foundation/Clock.hpp"

#include <functional>
#include <optional>

namespace quaymark {

// Moving from one quick drawer to another: when a quick drawer starts its closing animation and
// another quick drawer opens within 0.1 s, the closing one leaves at once and the new one shows
// without its opening animation. Process-wide, main thread.
class QuickDrawerSwitch {
public:
    static constexpr Duration kWindow{100};

    // A quick drawer started an animated close now (on `clock`); `finish` orders its window out
    // (it checks the drawer's generation itself). Replaces a stored action without running it.
    static void recordClose(const Clock& clock, const void* drawer, std::function<void()> finish);
    // The drawer goes away: a close it recorded is no switch any more.
    static void forget(const void* drawer);
    // A quick drawer is about to show: within 0.1 s after the last recorded close on the same
    // clock the stored action runs (once) and the answer is true; otherwise false and the action
    // stays.
    static bool consumeSwitch(const Clock& clock);

    static std::optional<Duration> lastCloseStartedAt();
    static bool hasPendingFinish();
    // Forgets everything (tests that start a new clock).
    static void reset();
};

} // namespace quaymark
