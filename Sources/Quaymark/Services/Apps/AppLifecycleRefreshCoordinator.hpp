#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

// Coalesces the refreshes that other applications' launches and quits cause: a new request
// replaces the one still waiting, so a burst ends in one refresh after the last request.
// Main thread only.
class AppLifecycleRefreshCoordinator {
public:
    // The delays the central state uses for the two workspace events.
    static constexpr Duration afterLaunch{350};
    static constexpr Duration afterTermination{80};

    explicit AppLifecycleRefreshCoordinator(Scheduler& scheduler) : m_scheduler(scheduler) {}

    // Runs the action once the delay has passed without a newer request; always later, never
    // inside this call, even for a zero delay. A request still waiting when the coordinator goes
    // away is dropped.
    void schedule(Duration after, std::function<void()> action);
    bool isWaiting() const { return m_pending.isPending(); }

private:
    Scheduler& m_scheduler;
    QObject m_context;
    ScheduledTask m_pending;
};

} // namespace quaymark
