#include "Services/Apps/AppLifecycleRefreshCoordinator.hpp"

namespace quaymark {

void AppLifecycleRefreshCoordinator::schedule(Duration after, std::function<void()> action)
{
    // Replacing the handle cancels the request still waiting.
    const Scheduler::TaskId id = m_scheduler.after(std::max(after, Duration(0)), &m_context, [this, action = std::move(action)] {
        // The task has fired: forget it before the action may schedule the next one.
        m_pending = ScheduledTask();
        action();
    });
    m_pending = ScheduledTask(&m_scheduler, id);
}

} // namespace quaymark
