#include "Services/Apps/AppRelauncher.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"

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

ProcessRequest AppRelauncher::waiterRequest(qint64 processId, const QString& executablePath, const QStringList& arguments,
                                            const QString& shell)
{
    ProcessRequest request;
    request.program = shell;
    request.arguments = QStringList{QStringLiteral("-c"), QLatin1String(waiterScript), QLatin1String(waiterName),
                                    QString::number(processId), executablePath}
        + arguments;
    return request;
}

bool AppRelauncher::startWaiter(qint64 processId, const QString& executablePath, const QStringList& arguments,
                                const QString& shell)
{
    return ProcessRunner::startDetached(waiterRequest(processId, executablePath, arguments, shell)).has_value();
}

QString AppRelauncher::failureDescription()
{
    return QuaymarkL10n::string(QStringLiteral("restart.failed"),
                                QStringLiteral("Quaymark could not restart. Quit and reopen Quaymark to finish."));
}

void AppRelauncher::logFailure(const QString& after)
{
    QuaymarkDiagnostics::error(QStringLiteral("Restart after %1 could not start").arg(after));
}

bool AppRelauncher::restart()
{
    if (!startWaiter(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath(),
                     QCoreApplication::arguments().mid(1))) {
        QApplication::beep();
        return false;
    }
    runBeforeQuit();
    QCoreApplication::quit();
    return true;
}

} // namespace quaymark
