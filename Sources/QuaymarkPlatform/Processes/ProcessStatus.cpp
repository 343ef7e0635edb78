#include "Processes/ProcessStatus.hpp"

#include <QFile>
#include <QList>

namespace quaymark::platform::process_status {

std::optional<ProcessStatus> parse(const QByteArray& line)
{
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || line.indexOf('(') < 0 || line.indexOf('(') > close)
        return std::nullopt;
    // After the name: state (3), ppid (4), ..., starttime (22).
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    constexpr qsizetype parentIndex = 1;
    constexpr qsizetype startTimeIndex = 19;
    if (fields.size() <= startTimeIndex)
        return std::nullopt;
    bool parentOK = false;
    bool startOK = false;
    ProcessStatus status;
    status.parentPid = fields.at(parentIndex).toInt(&parentOK);
    status.startTimeTicks = fields.at(startTimeIndex).toULongLong(&startOK);
    if (!parentOK || !startOK || status.parentPid < 0)
        return std::nullopt;
    return status;
}

std::optional<ProcessStatus> read(qint32 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.read(kMaximumStatBytes));
}

bool descendsFrom(qint32 pid, qint32 ancestor)
{
    if (pid <= 0 || ancestor <= 0)
        return false;
    qint32 current = pid;
    for (int step = 0; step <= kMaximumAncestry; ++step) {
        if (current == ancestor)
            return true;
        if (current <= 1)
            return false;
        const std::optional<ProcessStatus> status = read(current);
        if (!status)
            return false;
        current = status->parentPid;
    }
    return false;
}

} // namespace quaymark::platform::process_status
