#pragma once

#include "Platform/Workspace/ProcessRecords.hpp"

#include <QHash>
#include <QList>

namespace quaymark {

// The records of some processes and of their parents, read from a process table at one moment
// (off the main thread) and then looked up on the main thread without reading the kernel.
class ApplicationDrawerProcessTable final : public platform::ProcessRecords {
public:
    // The most processes it is read for; with their parents it holds at most twice as many.
    static constexpr qsizetype maximumProcesses = 4096;

    ApplicationDrawerProcessTable() = default;
    explicit ApplicationDrawerProcessTable(QHash<qint32, platform::ProcessRecord> records) : m_records(std::move(records)) {}

    // Reads each pid (the first maximumProcesses of them) and its parent from `source`; a
    // process the source cannot describe is left out. Any thread.
    static ApplicationDrawerProcessTable read(const platform::ProcessRecords& source, const QList<qint32>& pids);

    std::optional<platform::ProcessRecord> record(qint32 pid) const override;
    const QHash<qint32, platform::ProcessRecord>& records() const { return m_records; }
    // Whether this table says of every process of `other` what `other` says.
    bool agreesWith(const ApplicationDrawerProcessTable& other) const;

private:
    QHash<qint32, platform::ProcessRecord> m_records;
};

} // namespace quaymark
