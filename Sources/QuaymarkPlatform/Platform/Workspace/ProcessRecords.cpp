#include "Platform/Workspace/ProcessRecords.hpp"

namespace quaymark::platform {

bool descendsFrom(const ProcessRecords& records, qint32 pid, qint32 ancestor)
{
    if (pid <= 0 || ancestor <= 0)
        return false;
    qint32 current = pid;
    for (int step = 0; step <= maximumProcessAncestry; ++step) {
        if (current == ancestor)
            return true;
        if (current <= 1)
            return false;
        const std::optional<ProcessRecord> record = records.record(current);
        if (!record || record->parentPid == current)
            return false;
        current = record->parentPid;
    }
    return false;
}

} // namespace quaymark::platform
