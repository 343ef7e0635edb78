#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace quaymark {

struct ProcessRequest {
    QString program;          // absolute path or a name looked up on PATH
    QStringList arguments;    // passed as a list, never through a shell
    Duration timeout = seconds(10);
    QByteArray standardInput; // written, then the channel is closed
    QString workingDirectory;
    std::optional<QStringList> environment; // "NAME=value" entries; unset: inherit
    // After the time-out: how long a terminated child gets before it is killed; zero kills at once.
    Duration terminateGrace{500};
};

struct ProcessOutput {
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

enum class ProcessErrorKind { ProgramMissing, FailedToStart, TimedOut, Crashed };

struct ProcessError {
    ProcessErrorKind kind = ProcessErrorKind::FailedToStart;
    QString message;
    QByteArray standardOutput; // what arrived before the failure
    QByteArray standardError;
};

using ProcessResult = std::expected<ProcessOutput, ProcessError>;

// Runs child processes with a time-out. On expiry the child is terminated, then killed, and reaped.
class ProcessRunner {
public:
    // How long a terminated child gets before it is killed, unless the request says otherwise.
    static constexpr Duration terminateGrace{500};

    // Blocks the calling thread: for worker threads only, never the main thread.
    static ProcessResult runBlocking(const ProcessRequest& request);
    // Runs on the caller's event loop without blocking it.
    static QCoro::Task<ProcessResult> run(ProcessRequest request);

    // Starts a child that outlives this process: not waited for, no time-out, standard channels
    // inherited. Only for a child whose job is to outlast us (the relaunch waiter, an application
    // opened). Gives its pid. Arguments reach the child as their NativePath bytes, so a path that is
    // not UTF-8 is passed as it is.
    static std::expected<qint64, ProcessError> startDetached(const ProcessRequest& request);

    // The program's path, or an empty string when it does not exist or is not executable.
    static QString resolveProgram(const QString& program);
};

} // namespace quaymark
