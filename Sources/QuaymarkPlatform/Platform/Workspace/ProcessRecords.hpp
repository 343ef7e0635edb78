#pragma once

#include <QDateTime>

#include <optional>

namespace quaymark::platform {

// What the kernel keeps of one process: its parent, its owner and when it started.
struct ProcessRecord {
    qint32 parentPid = 0;
    quint32 userId = 0;                  // the effective user
    std::optional<QDateTime> startTime;  // UTC; none when the kernel gives none
    bool operator==(const ProcessRecord&) const = default;
};

// The process table. Any thread; a process that ended or cannot be read gives none.
class ProcessRecords {
public:
    virtual ~ProcessRecords() = default;
    virtual std::optional<ProcessRecord> record(qint32 pid) const = 0;
};

} // namespace quaymark::platform
