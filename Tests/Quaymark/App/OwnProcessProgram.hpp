#pragma once

// The built program started as its own process on a test's X server, as a user's session starts
// it: a home of the test's own with a private runtime folder, the X11 desktop, the test's bus.
#include "Support/X11TestServer.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace quaymark::testing {

// The session's variables of a program run in `home` on the bus at `busAddress`.
inline void useOwnSession(QProcessEnvironment& environment, const QTemporaryDir& home, const QString& busAddress)
{
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
}

// xterm's desktop entry as the only one the program reads: the data folders are one of the home's.
inline bool useOnlyXtermsEntry(QProcessEnvironment& environment, const QTemporaryDir& home)
{
    const QString applications = home.filePath(QStringLiteral("system/applications"));
    QFile entry(applications + QStringLiteral("/xterm.desktop"));
    if (!QDir().mkpath(applications) || !entry.open(QIODevice::WriteOnly))
        return false;
    entry.write("[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nIcon=xterm-color\nStartupWMClass=XTerm\n");
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), home.filePath(QStringLiteral("system")));
    return true;
}

// The program started with that environment; whether it wrote that its services started and
// `shows` held before it ended (two minutes at most).
inline bool startOwnProgram(QProcess& program, const QProcessEnvironment& environment, const QTemporaryDir& home,
                            const std::function<bool()>& shows)
{
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
    if (!program.waitForStarted(20000))
        return false;
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    const auto started = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("[INFO] Application services started\n");
    };
    processEventsUntil([&] { return program.state() != QProcess::Running || (started() && shows()); }, 120000);
    return program.state() == QProcess::Running && started() && shows();
}

} // namespace quaymark::testing
