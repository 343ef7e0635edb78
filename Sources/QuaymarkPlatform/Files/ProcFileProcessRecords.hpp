#pragma once

#include "Platform/Workspace/ProcessRecords.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <mutex>
#include <optional>

namespace quaymark::platform {

// The process table from /proc: "<pid>/status" gives the parent and the user, "<pid>/stat" the
// start time in clock ticks after boot, and "stat" the boot time ("btime"). The files live in the
// kernel's memory, so a read never waits on a disk; each read is bounded.
class ProcFileProcessRecords final : public ProcessRecords {
public:
    // The most read of one process file, and of the system's "stat" (one line per CPU).
    static constexpr qsizetype maximumProcessFileBytes = 8 * 1024;
    static constexpr qsizetype maximumSystemStatBytes = 256 * 1024;

    explicit ProcFileProcessRecords(QString root = QStringLiteral("/proc"));

    std::optional<ProcessRecord> record(qint32 pid) const override;

    struct StatFields {
        qint32 parentPid = 0;
        quint64 startTicks = 0; // clock ticks after boot
        bool operator==(const StatFields&) const = default;
    };
    // The fields of "<pid>/stat": the name sits in parentheses and may hold any byte, so the
    // fields are counted from its last ')'.
    static std::optional<StatFields> parseStat(QByteArrayView text);
    // The raw fields of "<pid>/stat" (the start in ticks identifies the process to polkit).
    std::optional<StatFields> stat(qint32 pid) const;
    struct StatusFields {
        qint32 parentPid = 0;
        quint32 userId = 0; // the effective user
        bool operator==(const StatusFields&) const = default;
    };
    // The "PPid:" line and the effective user (the second number of the "Uid:" line) of
    // "<pid>/status". Each key must start exactly one line: a text that repeats one (a name that
    // smuggles a line in) gives none.
    static std::optional<StatusFields> parseStatus(QByteArrayView text);
    // Seconds since 1970 at boot, from the "btime" line of the system's "stat".
    static std::optional<qint64> parseBootTime(QByteArrayView text);
    // The start of a process from its ticks after boot.
    static std::optional<QDateTime> startTime(qint64 bootTime, quint64 startTicks, qint64 ticksPerSecond);

private:
    static std::optional<QByteArray> readBounded(const QString& path, qsizetype limit);
    std::optional<qint64> bootTime() const;

    QString m_root;
    qint64 m_ticksPerSecond;
    mutable std::once_flag m_bootTimeOnce;
    mutable std::optional<qint64> m_bootTime;
};

} // namespace quaymark::platform
