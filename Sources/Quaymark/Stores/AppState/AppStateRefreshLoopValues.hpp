#pragma once

#include "Foundation/Clock.hpp"

#include <QtGlobal>

#include <optional>

namespace quaymark {

// The central state's once-a-second refresh loop.
struct AppStateRefreshLoopValues {
    qint64 refreshTick = 0;
    // Ticks that ran: fewer than refreshTick once the hidden panel's tick rests.
    qint64 ticksRun = 0;
    // While the tick rests (hidden, or shown with nothing to read): the tick it wakes for; zero otherwise.
    qint64 restsUntilTick = 0;
    // The rest ends at the next read of the frontmost browser's tabs, or waits for a change of its
    // tabs: a change of the window list (another of its windows raised) ends it at the next tick.
    bool restsForTabPreviews = false;
    // Window-list changes seen so far, and their count when the hidden panel's tick last read the
    // tabs of the browser in front (and that browser's process): where the window server reports
    // every change of a browser's tabs, the hidden tick reads them again only after another change.
    quint64 windowListChanges = 0;
    struct BackgroundTabRead {
        qint32 pid = 0;
        quint64 windowListChanges = 0;
    };
    std::optional<BackgroundTabRead> lastBackgroundTabRead;
    // Monotonic time of the last tick: the rest keeps its one-second phase.
    Duration lastTickAt{0};
    bool isStarted = false;
    bool hasEventMonitor = false;
};

} // namespace quaymark
