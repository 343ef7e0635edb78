#pragma once

#include "Foundation/Scheduler.hpp"
#include "Ordering/ReorderDragZone.hpp"

#include <QObject>
#include <QPointF>

#include <algorithm>
#include <functional>
#include <optional>

namespace quaymark {

// A swap that a reorder session's guard held back, tried again once the guard ends: the zone
// moves to the element found anew under the pointer where it rests then (the elements may have
// moved beneath it). A new schedule or cancel() drops the retry before. Main thread only.
class ReorderHeldSwapRetry {
public:
    // `until` on the scheduler's clock; none: nothing is held back. `zone` outlives `context`.
    template <class Id>
    void schedule(Scheduler& scheduler, QObject* context, std::optional<Duration> until, const ReorderDragZone<Id>& zone,
                  std::function<QPointF()> pointer)
    {
        m_task.cancel();
        if (!until || !pointer)
            return;
        const Duration delay = std::max(*until - scheduler.clock().monotonic(), Duration(0));
        m_task = ScheduledTask(&scheduler, scheduler.after(delay, context, [&zone, pointer = std::move(pointer)] {
            if (zone.isDragging())
                zone.move(zone.target(pointer()));
        }));
    }
    void cancel() { m_task.cancel(); }
    bool isPending() const { return m_task.isPending(); }

private:
    ScheduledTask m_task;
};

} // namespace quaymark
