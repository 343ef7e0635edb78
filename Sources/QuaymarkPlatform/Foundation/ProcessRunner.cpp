#include "Foundation/ProcessRunner.hpp"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include <memory>

namespace quaymark {

namespace {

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
