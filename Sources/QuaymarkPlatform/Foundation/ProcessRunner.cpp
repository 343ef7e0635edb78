#include "Foundation/ProcessRunner.hpp"

#include "Foundation/ExecStrings.hpp"
#include "Foundation/NativePath.hpp"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quaymark {

namespace {

bool hasUndecodableArgument(const ProcessRequest& request)
{
    return std::any_of(request.arguments.cbegin(), request.arguments.cend(),
                       [](const QString& argument) { return NativePath::hasUndecodableBytes(argument); })
        || NativePath::hasUndecodableBytes(request.workingDirectory);
}

// QProcess passes arguments as UTF-8 text: one holding a path that is not UTF-8 would name another
// file. This start passes their bytes: a middle child starts the grandchild in a session of its own
// and leaves at once, so nothing is left to reap. The grandchild's pid, else errno, comes back
// through a pipe.
std::expected<qint64, int> startDetachedWithBytes(const QString& path, const ProcessRequest& request)
{
    const ExecStrings argv(QStringList{path} + request.arguments);
    const std::optional<ExecStrings> envp = request.environment ? std::optional<ExecStrings>(std::in_place, *request.environment)
                                                                : std::nullopt;
    const QByteArray program = NativePath::toNative(path);
    const QByteArray folder = NativePath::toNative(request.workingDirectory);
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::unexpected(errno);
    const pid_t middle = ::fork();
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child != 0) {
            const qint64 answer = child;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &answer, sizeof answer);
            ::_exit(child < 0 ? 1 : 0);
        }
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(127);
        ::execve(program.constData(), argv.pointers.data(), envp ? envp->pointers.data() : environ);
        // The pid was told already: a failed exec shows as a child that ends at once.
        ::_exit(127);
    }
    ::close(report[1]);
    if (middle < 0) {
        const int error = errno;
        ::close(report[0]);
        return std::unexpected(error);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    qint64 pid = -1;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &pid, sizeof pid);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got != ssize_t(sizeof pid) || pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::unexpected(EAGAIN);
    return pid;
}

constexpr Duration startTimeout{5000};

ProcessError missingProgram(const QString& program)
{
    return {ProcessErrorKind::ProgramMissing,
            QStringLiteral("Program not found or not executable: %1").arg(program), {}, {}};
}

void configure(QProcess& process, const ProcessRequest& request, const QString& path)
{
    process.setProgram(path);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (request.environment)
        process.setEnvironment(*request.environment);
}

void feedInput(QProcess& process, const ProcessRequest& request)
{
    if (!request.standardInput.isEmpty())
        process.write(request.standardInput);
    process.closeWriteChannel();
}

ProcessResult finish(QProcess& process, bool timedOut, const ProcessRequest& request)
{
    QByteArray out = process.readAllStandardOutput();
    QByteArray err = process.readAllStandardError();
    if (timedOut) {
        return std::unexpected(ProcessError{
            ProcessErrorKind::TimedOut,
            QStringLiteral("%1 did not finish within %2 ms and was stopped")
                .arg(QFileInfo(request.program).fileName())
                .arg(request.timeout.count()),
            std::move(out), std::move(err)});
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        return std::unexpected(ProcessError{ProcessErrorKind::Crashed,
                                            QStringLiteral("%1 crashed").arg(QFileInfo(request.program).fileName()),
                                            std::move(out), std::move(err)});
    }
    return ProcessOutput{process.exitCode(), std::move(out), std::move(err)};
}

} // namespace

QString ProcessRunner::resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

ProcessResult ProcessRunner::runBlocking(const ProcessRequest& request)
{
    const QString path = resolveProgram(request.program);
    if (path.isEmpty())
        return std::unexpected(missingProgram(request.program));

    QProcess process;
    configure(process, request, path);
    process.start();
    if (!process.waitForStarted(static_cast<int>(startTimeout.count()))) {
        return std::unexpected(ProcessError{ProcessErrorKind::FailedToStart,
                                            QStringLiteral("%1 could not start: %2").arg(path, process.errorString()),
                                            {}, {}});
    }
    feedInput(process, request);
    // waitForFinished keeps reading both channels, so a chatty child never stalls on a full pipe.
    bool finished = process.waitForFinished(static_cast<int>(std::max<Duration::rep>(1, request.timeout.count())));
    if (!finished && process.state() != QProcess::NotRunning) {
        // Always reaped: a killed child leaves no zombie behind.
        if (request.terminateGrace.count() > 0) {
            process.terminate();
            finished = process.waitForFinished(static_cast<int>(request.terminateGrace.count()));
        }
        if (!finished) {
            process.kill();
            process.waitForFinished(-1);
        }
        return finish(process, true, request);
    }
    return finish(process, false, request);
}

std::expected<qint64, ProcessError> ProcessRunner::startDetached(const ProcessRequest& request)
{
    const QString path = resolveProgram(request.program);
    if (path.isEmpty())
        return std::unexpected(missingProgram(request.program));
    if (hasUndecodableArgument(request)) {
        const std::expected<qint64, int> started = startDetachedWithBytes(path, request);
        if (!started)
            return std::unexpected(ProcessError{ProcessErrorKind::FailedToStart,
                                                QStringLiteral("%1 could not start: %2").arg(path, QString::fromLocal8Bit(std::strerror(started.error()))),
                                                {}, {}});
        return *started;
    }
    QProcess process;
    configure(process, request, path);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return std::unexpected(ProcessError{ProcessErrorKind::FailedToStart,
                                            QStringLiteral("%1 could not start: %2").arg(path, process.errorString()),
                                            {}, {}});
    }
    return pid;
}

QCoro::Task<ProcessResult> ProcessRunner::run(ProcessRequest request)
{
    const QString path = resolveProgram(request.program);
    if (path.isEmpty())
        co_return std::unexpected(missingProgram(request.program));

    auto process = std::make_unique<QProcess>();
    configure(*process, request, path);
    const bool started = co_await qCoro(*process).start(QIODevice::ReadWrite, startTimeout);
    if (!started) {
        co_return std::unexpected(ProcessError{
            ProcessErrorKind::FailedToStart,
            QStringLiteral("%1 could not start: %2").arg(path, process->errorString()), {}, {}});
    }
    feedInput(*process, request);
    const bool finished =
        co_await qCoro(*process).waitForFinished(std::max(Duration(1), request.timeout));
    if (!finished && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!co_await qCoro(*process).waitForFinished(request.terminateGrace)) {
            process->kill();
            co_await qCoro(*process).waitForFinished(Duration(5000));
        }
        co_return finish(*process, true, request);
    }
    co_return finish(*process, false, request);
}

} // namespace quaymark
