#pragma once

#include <QString>
#include <QStringList>

namespace quaymark::platform {

// The processes that keep a mounted file system busy: those whose working folder or one of whose
// open files lies under the mount point, read from /proc/<pid>/cwd and /proc/<pid>/fd.
// Blocking (reads /proc): off the main thread.
class MountBlockers {
public:
    static constexpr int maximumProcesses = 32768;
    static constexpr int maximumDescriptorsPerProcess = 4096;
    static constexpr int maximumNames = 16;

    // The names (the process's command name) in process-id order, each once; processes this user
    // may not look into are not seen.
    static QStringList namesUsing(const QString& mountPoint, const QString& procRoot = QStringLiteral("/proc"));
    // True when the path is the mount point or lies below it.
    static bool isUnder(const QString& path, const QString& mountPoint);
};

} // namespace quaymark::platform
