#include "Services/Apps/AppRelauncher.hpp"


#include <QApplication>

namespace quaymark {

namespace {

std::function<void()>& beforeQuit()
{
    static std::function<void()> step;
    return step;
}

} // namespace

void AppRelauncher::setBeforeQuit(std::function<void()> step)
{
    beforeQuit() = std::move(step);
}

void AppRelauncher::runBeforeQuit()
{
    if (const auto& step = beforeQuit())
        step();
}

ProcessRequest AppRelauncher::waiterRequest(qint64 processId, const QString& executablePath, const QString& shell)
{
    ProcessRequest request;
    request.program = shell;
    request.arguments = {QStringLiteral("-c"), QLatin1String(waiterScript), QLatin1String(waiterName),
                         QString::number(processId), executablePath};
    return request;
}

bool AppRelauncher::startWaiter(qint64 processId, const QString& executablePath, const QString& shell)
{
    return ProcessRunner::startDetached(waiterRequest(processId, executablePath, shell)).has_value();
}

bool AppRelauncher::restart()
{
    if (!startWaiter(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath())) {
        QApplication::beep();
        return false;
    }
    runBeforeQuit();
    QCoreApplication::quit();
    return true;
}

} // namespace quaymark
