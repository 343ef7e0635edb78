#pragma once

#include "Platform/Workspace/ProcessRecords.hpp"

#include <QHash>

#include <mutex>

namespace quaymark::platform {

// A process table kept in memory: the demo desktop's processes, and the tests'.
class SimulatedProcessRecords final : public ProcessRecords {
public:
    // The most processes it keeps; a set beyond it is refused.
    static constexpr qsizetype maximumRecords = 4096;

    std::optional<ProcessRecord> record(qint32 pid) const override;

    // False when the table is full and the pid is new.
    bool set(qint32 pid, ProcessRecord record);
    void remove(qint32 pid);

private:
    mutable std::mutex m_mutex;
    QHash<qint32, ProcessRecord> m_records;
};

} // namespace quaymark::platform
