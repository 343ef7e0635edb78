#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace quaymark::platform {

// The fields of a process's "/proc/<pid>/stat" line the program reads.
struct ProcessStatus {
    qint32 parentPid = 0;
    quint64 startTimeTicks = 0; // clock ticks after boot

    bool operator==(const ProcessStatus&) const = default;
};

namespace process_status {

// The longest stat line read; the kernel's is far shorter.
inline constexpr qsizetype kMaximumStatBytes = 4096;
// How many parents an ancestry walk follows at most.
inline constexpr int kMaximumAncestry = 16;

// One stat line: "pid (comm) state ppid ... starttime ...". The command name may hold spaces and
// parentheses, so the fields are counted after its last ")". None for anything else.
std::optional<ProcessStatus> parse(const QByteArray& line);
// The live process's fields; none when it is gone or unreadable.
std::optional<ProcessStatus> read(qint32 pid);
// Whether `pid` is `ancestor` or descends from it, within kMaximumAncestry parents.
bool descendsFrom(qint32 pid, qint32 ancestor);

} // namespace process_status

} // namespace quaymark::platform
