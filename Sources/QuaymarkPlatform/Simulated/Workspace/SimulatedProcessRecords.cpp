#include "Simulated/Workspace/SimulatedProcessRecords.hpp"

namespace quaymark::platform {

std::optional<ProcessRecord> SimulatedProcessRecords::record(qint32 pid) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_records.constFind(pid);
    if (found == m_records.constEnd())
        return std::nullopt;
    return *found;
}

bool SimulatedProcessRecords::set(qint32 pid, ProcessRecord record)
{
    const std::lock_guard lock(m_mutex);
    if (!m_records.contains(pid) && m_records.size() >= maximumRecords)
        return false;
    m_records.insert(pid, std::move(record));
    return true;
}

void SimulatedProcessRecords::remove(qint32 pid)
{
    const std::lock_guard lock(m_mutex);
    m_records.remove(pid);
}

} // namespace quaymark::platform
