#include "Services/AppLibrary/Runtime/ApplicationDrawerProcessTable.hpp"

namespace quaymark {

ApplicationDrawerProcessTable ApplicationDrawerProcessTable::read(const platform::ProcessRecords& source, const QList<qint32>& pids)
{
    QHash<qint32, platform::ProcessRecord> records;
    const qsizetype count = std::min(pids.size(), maximumProcesses);
    records.reserve(count * 2);
    const auto readOne = [&](qint32 pid) -> const platform::ProcessRecord* {
        if (pid <= 0)
            return nullptr;
        if (const auto found = records.constFind(pid); found != records.cend())
            return &found.value();
        const std::optional<platform::ProcessRecord> record = source.record(pid);
        return record ? &records.insert(pid, *record).value() : nullptr;
    };
    for (qsizetype i = 0; i < count; ++i)
        if (const platform::ProcessRecord* record = readOne(pids[i]))
            if (const qint32 parent = record->parentPid; parent > 1)
                readOne(parent);
    return ApplicationDrawerProcessTable(std::move(records));
}

std::optional<platform::ProcessRecord> ApplicationDrawerProcessTable::record(qint32 pid) const
{
    const auto found = m_records.constFind(pid);
    return found == m_records.cend() ? std::nullopt : std::optional(found.value());
}

bool ApplicationDrawerProcessTable::agreesWith(const ApplicationDrawerProcessTable& other) const
{
    for (auto it = other.m_records.cbegin(); it != other.m_records.cend(); ++it)
        if (record(it.key()) != it.value())
            return false;
    return true;
}

} // namespace quaymark
