#include "Processes/SelfProbeProcess.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QThread>

#include <mutex>

namespace quaymark::platform {

namespace {

struct Settings {
    std::mutex mutex;
    QString executable = QStringLiteral("/proc/self/exe");
    QString stateFile;
};

Settings& settings()
{
    static Settings shared;
    return shared;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

QString SelfProbeProcess::executable()
{
    const std::lock_guard guard(settings().mutex);
    return settings().executable;
}

void SelfProbeProcess::setExecutable(QString path)
{
    const std::lock_guard guard(settings().mutex);
    settings().executable = std::move(path);
}

QString SelfProbeProcess::stateFile()
{
    const std::lock_guard guard(settings().mutex);
    return settings().stateFile;
}

void SelfProbeProcess::setStateFile(QString path)
{
    const std::lock_guard guard(settings().mutex);
    settings().stateFile = std::move(path);
}

std::optional<SelfProbeProcess::Ending> SelfProbeProcess::run(const QStringList& arguments, Duration timeout,
                                                              Duration terminateGrace)
{
    const QString program = executable();
    if (program.isEmpty() || onMainThread())
        return std::nullopt;
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeout = timeout;
    request.terminateGrace = terminateGrace;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const QString file = stateFile(); !file.isEmpty())
        environment.insert(QLatin1String(stateFileVariable), file);
    else
        environment.remove(QLatin1String(stateFileVariable));
    request.environment = environment.toStringList();
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (result)
        return Ending{true, result->exitCode, result->standardOutput};
    if (result.error().kind == ProcessErrorKind::Crashed)
        return Ending{false, 0, result.error().standardOutput};
    return std::nullopt;
}

} // namespace quaymark::platform
