#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Foundation/Sleeper.hpp"

#include <QCoroTask>
#include <QList>

#include <functional>

namespace quaymark {

// A fixed list of pauses walked in order, each measured from the end of the previous step (the
// first may be zero). A step answers true to end the walk early.
using FixedSchedule = QList<Duration>;

enum class FixedScheduleEnd { finished, stopped, cancelled };

// Blocking form, for work that already runs off the main thread.
inline FixedScheduleEnd runFixedSchedule(const FixedSchedule& pauses, Sleeper& sleeper,
                                         const std::function<bool(int index)>& step,
                                         const std::function<bool()>& isCancelled = {})
{
    for (int i = 0; i < pauses.size(); ++i) {
        if (pauses[i] > Duration(0))
            sleeper.sleep(pauses[i]);
        if (isCancelled && isCancelled())
            return FixedScheduleEnd::cancelled;
        if (step(i))
            return FixedScheduleEnd::stopped;
    }
    return FixedScheduleEnd::finished;
}

// Main-thread form (GCC 12: pass a list built beforehand, a braced list in a coroutine call does
// not compile): pauses on the scheduler; the walk ends silently once the token is cancelled
// (its owner replaced or dropped the task). A step may itself suspend.
inline QCoro::Task<FixedScheduleEnd> runFixedSchedule(FixedSchedule pauses, Scheduler& scheduler, TaskSlot::Token token,
                                                      std::function<QCoro::Task<bool>(int index)> step)
{
    for (int i = 0; i < pauses.size(); ++i) {
        if (pauses[i] > Duration(0))
            co_await scheduler.delay(pauses[i]);
        if (token.isCancelled())
            co_return FixedScheduleEnd::cancelled;
        if (co_await step(i))
            co_return FixedScheduleEnd::stopped;
        if (token.isCancelled())
            co_return FixedScheduleEnd::cancelled;
    }
    co_return FixedScheduleEnd::finished;
}

} // namespace quaymark
