#include "Stores/DelayedRefreshSchedule.hpp"

namespace quaymark {

DelayedRefreshPolicy DelayedRefreshPolicy::of(DelayedRefreshMember member)
{
    switch (member) {
    case DelayedRefreshMember::runningAppsSoon:
        return {seconds(0.35), false};
    case DelayedRefreshMember::mountedVolumesSoon:
        return {seconds(0.65), false};
    case DelayedRefreshMember::trashInfoSoon:
        return {seconds(0.12), true};
    case DelayedRefreshMember::volumeAfterDiskChange:
        return {seconds(0.15), true};
    }
    return {seconds(0.35), false};
}

void DelayedRefresh::request(std::function<void()> refresh)
{
    const Duration wait = m_policy.delay;
    if (m_policy.keepsTask) {
        m_kept = ScheduledTask(&m_scheduler, m_scheduler.after(wait, &m_context, std::move(refresh)));
        return;
    }
    // Finished tasks leave their handles; drop those before adding the new one.
    m_unkept.remove_if([](const ScheduledTask& task) { return !task.isPending(); });
    m_unkept.emplace_back(&m_scheduler, m_scheduler.after(wait, &m_context, std::move(refresh)));
}

bool DelayedRefresh::hasPendingRefresh() const
{
    if (m_kept.isPending())
        return true;
    for (const auto& task : m_unkept)
        if (task.isPending())
            return true;
    return false;
}

} // namespace quaymark
