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

// How many parents an ancestry walk follows at most.
inline constexpr int maximumProcessAncestry = 16;

// Whether `pid` is `ancestor` or descends from it, within maximumProcessAncestry parents; a
// process the table cannot read ends the walk.
bool descendsFrom(const ProcessRecords& records, qint32 pid, qint32 ancestor);

} // namespace quaymark::platform
