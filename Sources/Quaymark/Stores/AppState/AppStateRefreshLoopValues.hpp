#pragma once

#include <QtGlobal>

namespace quaymark {

// The central state's once-a-second refresh loop.
struct AppStateRefreshLoopValues {
    qint64 refreshTick = 0;
    bool isStarted = false;
    bool hasEventMonitor = false;
};

} // namespace quaymark
