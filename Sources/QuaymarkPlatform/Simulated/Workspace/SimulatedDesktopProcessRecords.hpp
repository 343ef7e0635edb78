#pragma once

#include "Platform/Workspace/ProcessRecords.hpp"
#include "Simulated/Workspace/SimulatedProcessRecords.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

// The process table of a simulated desktop: each running application of the desktop is a process
// of the user that started it (its parent the session's first process, pid 1), started at its
// launch date. Records set on `table()` come first (a helper's own parent). Any thread.
class SimulatedDesktopProcessRecords final : public ProcessRecords {
public:
    SimulatedDesktopProcessRecords(const SimulatedDesktop& desktop, quint32 userId);

    std::optional<ProcessRecord> record(qint32 pid) const override;
    SimulatedProcessRecords& table() { return m_table; }

private:
    const SimulatedDesktop& m_desktop;
    quint32 m_userId;
    SimulatedProcessRecords m_table;
};

} // namespace quaymark::platform
