#include "Services/Permissions/PermissionGrantWatcher.hpp"


namespace quaymark {

PermissionGrantWatcher::PermissionGrantWatcher(Scheduler& scheduler, Duration pollInterval, std::function<bool()> isGranted,
                                               QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_pollInterval(pollInterval), m_isGranted(std::move(isGranted))
{
}

PermissionGrantWatcher::~PermissionGrantWatcher() = default;

void PermissionGrantWatcher::start(std::function<void()> onGranted)
{
    if (m_watching)
        return;
    m_watching = true;
    m_onGranted = std::move(onGranted);
    check();
}

void PermissionGrantWatcher::cancel()
{
    m_watching = false;
    m_onGranted = nullptr;
    m_next.cancel();
}

void PermissionGrantWatcher::check()
{
    if (!m_watching)
        return;
    if (m_isGranted && m_isGranted()) {
        m_watching = false;
        m_next.cancel();
        if (auto done = std::exchange(m_onGranted, nullptr))
            done();
        return;
    }
    m_next = ScheduledTask(&m_scheduler, m_scheduler.after(m_pollInterval, this, [this] { check(); }));
}

} // namespace quaymark
