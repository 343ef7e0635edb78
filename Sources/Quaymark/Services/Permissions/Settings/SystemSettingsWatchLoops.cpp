#include "Services/Permissions/Settings/SystemSettingsWatchLoops.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

SystemSettingsWatchLoops::SystemSettingsWatchLoops(Scheduler& scheduler, Refreshes refreshes, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_refreshes(std::move(refreshes))
{
}

SystemSettingsWatchLoops::~SystemSettingsWatchLoops() = default;

Duration SystemSettingsWatchLoops::interval(Loop loop)
{
    switch (loop) {
    case Loop::fullDiskAccess:
        return fullDiskAccessInterval;
    case Loop::automation:
        return automationInterval;
    case Loop::screenRecording:
        return screenRecordingInterval;
    }
    return screenRecordingInterval;
}

const SystemSettingsWatchLoops::Refresh& SystemSettingsWatchLoops::refresh(Loop loop) const
{
    switch (loop) {
    case Loop::fullDiskAccess:
        return m_refreshes.fullDiskAccess;
    case Loop::automation:
        return m_refreshes.automation;
    case Loop::screenRecording:
        break;
    }
    return m_refreshes.screenRecording;
}

void SystemSettingsWatchLoops::start()
{
    if (m_running)
        return;
    m_running = true;
    for (Loop loop : {Loop::fullDiskAccess, Loop::automation, Loop::screenRecording})
        schedule(loop);
}

void SystemSettingsWatchLoops::stop()
{
    m_running = false;
    for (State& state : m_states)
        state.wait.cancel();
}

void SystemSettingsWatchLoops::setSystemSettingsFrontmost(bool frontmost)
{
    if (m_frontmost == frontmost)
        return;
    m_frontmost = frontmost;
    for (Loop loop : {Loop::fullDiskAccess, Loop::automation, Loop::screenRecording}) {
        if (frontmost)
            schedule(loop);
        else
            m_states[static_cast<int>(loop)].wait.cancel();
    }
}

bool SystemSettingsWatchLoops::isWaiting(Loop loop) const
{
    return m_states[static_cast<int>(loop)].wait.isPending();
}

bool SystemSettingsWatchLoops::isRefreshing(Loop loop) const
{
    return m_states[static_cast<int>(loop)].refreshing;
}

void SystemSettingsWatchLoops::schedule(Loop loop)
{
    State& state = m_states[static_cast<int>(loop)];
    if (!m_running || !m_frontmost || state.refreshing || state.wait.isPending() || !refresh(loop))
        return;
    state.wait = ScheduledTask(&m_scheduler, m_scheduler.after(interval(loop), this, [this, loop] { fire(loop); }));
}

void SystemSettingsWatchLoops::fire(Loop loop)
{
    State& state = m_states[static_cast<int>(loop)];
    state.wait = ScheduledTask();
    if (!m_running || !m_frontmost || state.refreshing)
        return;
    state.refreshing = true;
    run(loop);
}

QCoro::Task<void> SystemSettingsWatchLoops::run(Loop loop)
{
    QPointer<SystemSettingsWatchLoops> self(this);
    // A copy: the refresh may outlive a change of the loops.
    const Refresh work = refresh(loop);
    co_await work();
    if (!self)
        co_return;
    m_states[static_cast<int>(loop)].refreshing = false;
    schedule(loop);
}

} // namespace quaymark
