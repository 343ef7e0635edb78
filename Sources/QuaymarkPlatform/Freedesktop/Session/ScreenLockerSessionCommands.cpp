#include "Freedesktop/Session/ScreenLockerSessionCommands.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Session/LogindSessionCommands.hpp"
#include "Freedesktop/Settings/DesktopShellSettings.hpp"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <unistd.h>

namespace quaymark::platform {

namespace {

SerialQueue& screenLockerQueue()
{
    static SerialQueue shared(QStringLiteral("com.quaymark.screenLocker"));
    return shared;
}

ScreenLocker locker(const char* program, QStringList arguments, QList<QByteArray> daemons = {})
{
    return {QString::fromLatin1(program), std::move(arguments), std::move(daemons)};
}

} // namespace

QList<ScreenLocker> ScreenLockerSessionCommands::candidates(const QStringList& desktops)
{
    QList<ScreenLocker> lockers;
    // Xfce's own locker, which asks the screen saver or locker that runs (their kernel names,
    // at most 15 bytes); with none it fails.
    if (desktops.contains(QStringLiteral("XFCE"), Qt::CaseInsensitive))
        lockers << locker("xflock4", {}, {"xfce4-screensaver", "xscreensaver", "light-locker", "gnome-screensaver", "mate-screensaver"});
    lockers << locker("xfce4-screensaver-command", {QStringLiteral("--lock")}, {"xfce4-screensaver"})
            << locker("cinnamon-screensaver-command", {QStringLiteral("--lock")}, {"cinnamon-screensaver"})
            << locker("mate-screensaver-command", {QStringLiteral("--lock")}, {"mate-screensaver"})
            << locker("gnome-screensaver-command", {QStringLiteral("--lock")}, {"gnome-screensaver"})
            << locker("light-locker-command", {QStringLiteral("--lock")}, {"light-locker"})
            << locker("xscreensaver-command", {QStringLiteral("-lock")}, {"xscreensaver"})
            << locker("xdg-screensaver", {QStringLiteral("lock")}, {"xautolock"});
    return lockers;
}

QList<ScreenLocker> ScreenLockerSessionCommands::readyLockers(const Options& options)
{
    QList<ScreenLocker> ready;
    if (options.searchPath.isEmpty())
        return ready;
    const unsigned uid = options.uid.value_or(unsigned(::getuid()));
    for (ScreenLocker candidate : candidates(options.desktops)) {
        const QString program = QStandardPaths::findExecutable(candidate.program, options.searchPath);
        if (program.isEmpty())
            continue;
        const bool daemonRuns = std::ranges::any_of(candidate.daemons, [&](const QByteArray& daemon) {
            return DesktopShellSettings::ownProcessRuns(options.processRoot, daemon, uid, options.display, options.waylandDisplay);
        });
        if (!candidate.daemons.isEmpty() && !daemonRuns)
            continue;
        candidate.program = program;
        ready << candidate;
    }
    return ready;
}

ScreenLockerSessionCommands::ScreenLockerSessionCommands(Options options)
    : m_options(std::move(options)), m_offersLock(!readyLockers(m_options).isEmpty())
{
}

ScreenLockerSessionCommands::ScreenLockerSessionCommands(QStringList searchPath, QStringList desktops)
    : ScreenLockerSessionCommands(Options{std::move(desktops), std::move(searchPath), QStringLiteral("/proc"), std::nullopt,
                                          qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), seconds(20)})
{
}

bool ScreenLockerSessionCommands::offers(SessionCommand command) const
{
    // Without logind nothing here sleeps, restarts or shuts the machine down.
    return command == SessionCommand::lockScreen && m_offersLock;
}

QCoro::Task<std::optional<SessionCommandFailure>> ScreenLockerSessionCommands::run(SessionCommand command)
{
    if (command != SessionCommand::lockScreen)
        co_return SessionCommandFailure{SessionCommandFailure::Kind::notStarted,
                                        QStringLiteral("No login manager (logind) answers on the system bus, so this computer can't "
                                                       "sleep, restart or shut down from here.")};
    const Options options = m_options;
    auto job = [options]() -> std::optional<SessionCommandFailure> {
        // Asked again: a screen saver may have quit since.
        const QList<ScreenLocker> lockers = readyLockers(options);
        if (lockers.isEmpty())
            return SessionCommandFailure{SessionCommandFailure::Kind::notStarted,
                                         QStringLiteral("No screen locker runs on this desktop now: no login manager (logind) answers, "
                                                        "and no screen saver (xscreensaver, light-locker or the desktop's own) is running.")};
        QStringList tried;
        for (const ScreenLocker& locker : lockers) {
            ProcessRequest request;
            request.program = locker.program;
            request.arguments = locker.arguments;
            request.timeout = options.timeout;
            const ProcessResult result = ProcessRunner::runBlocking(request);
            if (result && result->exitCode == 0)
                return std::nullopt;
            tried << QFileInfo(locker.program).fileName();
        }
        return SessionCommandFailure{SessionCommandFailure::Kind::failed,
                                     QStringLiteral("The screen could not be locked: %1 did not lock it.").arg(tried.join(QStringLiteral(", ")))};
    };
    co_return co_await screenLockerQueue().submit(std::move(job));
}

std::shared_ptr<SessionCommands> ScreenLockerSessionCommands::forSession(const QDBusConnection& systemBus, quint32 processID,
                                                                         QStringList searchPath, const QString& currentDesktop)
{
    if (systemBus.isConnected() && systemBus.interface()
        && systemBus.interface()->isServiceRegistered(LogindSessionCommands::logindService).value())
        return std::make_shared<LogindSessionCommands>(systemBus, processID);
    return std::make_shared<ScreenLockerSessionCommands>(std::move(searchPath), currentDesktop.split(u':', Qt::SkipEmptyParts));
}

} // namespace quaymark::platform
