#pragma once

#include "Foundation/Clock.hpp"

#include <QtGlobal>

namespace quaymark {

// The central state's once-a-second refresh loop.
struct AppStateRefreshLoopValues {
    qint64 refreshTick = 0;
    // Ticks that ran: fewer than refreshTick once the hidden panel's tick rests.
    qint64 ticksRun = 0;
    // While the hidden panel's tick rests: the tick it wakes for; zero otherwise.
    qint64 restsUntilTick = 0;
    // The rest ends at the next read of the frontmost browser's tabs: a change of the window list
    // (another of its windows raised) ends it at the next tick instead.
    bool restsForTabPreviews = false;
    // Monotonic time of the last tick: the rest keeps its one-second phase.
    Duration lastTickAt{0};
    bool isStarted = false;
    bool hasEventMonitor = false;
};

} // namespace quaymark
