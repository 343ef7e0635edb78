#include "Support/Panel/DrawerSearchReset.hpp"

namespace quaymark {

DrawerSearchReset::DrawerSearchReset(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

void DrawerSearchReset::drawerDidClose(std::function<void()> clear)
{
    m_clearTask.cancel();
    m_pendingClear = std::move(clear);
    const Duration delay = m_didUseResult ? clearDelayAfterUse : clearDelayWithoutUse;
    // The task is bound to this object: once it is destroyed the clear never runs.
    const auto id = m_scheduler.after(delay, this, [this] { flush(); });
    m_clearTask = ScheduledTask(&m_scheduler, id);
}

void DrawerSearchReset::drawerDidShow()
{
    m_clearTask.cancel();
    if (m_didUseResult)
        flush();
    m_pendingClear = nullptr;
    m_didUseResult = false;
}

void DrawerSearchReset::markResultUsed()
{
    m_didUseResult = true;
}

void DrawerSearchReset::flush()
{
    m_clearTask.cancel();
    auto action = std::exchange(m_pendingClear, nullptr);
    m_didUseResult = false;
    if (action)
        action();
}

} // namespace quaymark
