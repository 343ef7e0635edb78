#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>

#include <functional>
#include <list>
#include <optional>

namespace quaymark {

// The central state's delayed refreshes: each request sleeps a fixed delay and then runs one
// refresh. A member that keeps its task cancels and replaces it on every request, so a burst
// ends in one refresh after the last request; a member that keeps none lets every request
// refresh, each its delay after its own request.
enum class DelayedRefreshMember {
    runningAppsSoon,                  // 0.35 s, every request refreshes
    mountedVolumesSoon,               // 0.65 s, every request refreshes
    trashInfoSoon,                    // 0.12 s, replaces the pending one
    volumeAfterDiskChange,            // 0.15 s, replaces the pending one
};
// (Launches and terminations debounce through AppLifecycleRefreshCoordinator.)

struct DelayedRefreshPolicy {
    Duration delay;
    bool keepsTask; // cancels and replaces the pending task on every request

    static DelayedRefreshPolicy of(DelayedRefreshMember member);
    bool operator==(const DelayedRefreshPolicy&) const = default;
};

// One member of the family. Main thread; the refresh runs on the scheduler's thread.
class DelayedRefresh {
public:
    DelayedRefresh(Scheduler& scheduler, DelayedRefreshPolicy policy) : m_scheduler(scheduler), m_policy(policy) {}
    DelayedRefresh(Scheduler& scheduler, DelayedRefreshMember member)
        : DelayedRefresh(scheduler, DelayedRefreshPolicy::of(member))
    {
    }

    // Returns at once; refresh runs after the policy's delay. A refresh still waiting when this
    // object goes away is dropped.
    void request(std::function<void()> refresh);
    bool hasPendingRefresh() const;
    const DelayedRefreshPolicy& policy() const { return m_policy; }

private:
    Scheduler& m_scheduler;
    DelayedRefreshPolicy m_policy;
    QObject m_context;
    ScheduledTask m_kept;
    std::list<ScheduledTask> m_unkept;
};

} // namespace quaymark
