#include "Freedesktop/Session/ScreenLockerSessionCommands.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

namespace quaymark::platform {

namespace {

SerialQueue& screenLockerQueue()
{
    static SerialQueue shared(QStringLiteral("com.quaymark.screenLocker"));
    return shared;
}

} // namespace

ScreenLockerSessionCommands::ScreenLockerSessionCommands(QStringList searchPath) : m_searchPath(std::move(searchPath))
{
}

QCoro::Task<std::optional<SessionCommandFailure>> ScreenLockerSessionCommands::run(SessionCommand command)
{
    if (command != SessionCommand::lockScreen)
        co_return SessionCommandFailure{SessionCommandFailure::Kind::notStarted,
                                        QStringLiteral("No login manager (logind) answers on the system bus, so this computer can't "
                                                       "sleep, restart or shut down from here.")};
    const QStringList searchPath = m_searchPath;
    auto job = [searchPath]() -> std::optional<SessionCommandFailure> {
        const QString program = searchPath.isEmpty() ? QString() : QStandardPaths::findExecutable(lockProgram, searchPath);
        if (program.isEmpty())
            return SessionCommandFailure{SessionCommandFailure::Kind::notStarted,
                                         QStringLiteral("No login manager (logind) answers on the system bus and xdg-screensaver is "
                                                        "not installed, so nothing can lock the screen.")};
        ProcessRequest request;
        request.program = program;
        request.arguments = {QStringLiteral("lock")};
        request.timeout = seconds(20);
        const ProcessResult result = ProcessRunner::runBlocking(request);
        if (!result)
            return SessionCommandFailure{SessionCommandFailure::Kind::failed, result.error().message};
        if (result->exitCode != 0) {
            const QString said = QString::fromLocal8Bit(result->standardError.left(512)).trimmed();
            return SessionCommandFailure{SessionCommandFailure::Kind::failed,
                                         said.isEmpty() ? QStringLiteral("xdg-screensaver could not lock the screen.") : said};
        }
        return std::nullopt;
    };
    co_return co_await screenLockerQueue().submit(std::move(job));
}

} // namespace quaymark::platform
