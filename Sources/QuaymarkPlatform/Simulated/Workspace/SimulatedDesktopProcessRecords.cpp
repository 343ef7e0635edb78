#include "Simulated/Workspace/SimulatedDesktopProcessRecords.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

SimulatedDesktopProcessRecords::SimulatedDesktopProcessRecords(const SimulatedDesktop& desktop, quint32 userId)
    : m_desktop(desktop), m_userId(userId)
{
}

std::optional<ProcessRecord> SimulatedDesktopProcessRecords::record(qint32 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    if (auto record = m_table.record(pid))
        return record;
    const auto guard = m_desktop.lock();
    const SimulatedApplication* application = m_desktop.runningApplication(pid);
    if (!application)
        return std::nullopt;
    return ProcessRecord{1, m_userId, application->info.launchDate};
}

} // namespace quaymark::platform
