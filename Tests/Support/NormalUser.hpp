#pragma once
// The start-up tests' sessions and programs run as a normal user, as a user's session runs: from a
// test run as root (CI) they drop to uid and gid 65534 through setpriv; from a test run as anyone
// else they run as that user.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::testing {

inline constexpr uid_t kNormalUser = 65534;

inline bool dropsToNormalUser() { return ::geteuid() == 0; }

// The uid the sessions and programs run as.
inline uid_t sessionUser() { return dropsToNormalUser() ? kNormalUser : ::geteuid(); }

// Gives the file or folder, and all below it, to the session's user; whether all of it is theirs.
inline bool giveToSessionUser(const QString& path)
{
    if (!dropsToNormalUser())
        return true;
    const auto give = [](const QString& one) { return ::lchown(QFile::encodeName(one).constData(), kNormalUser, kNormalUser) == 0; };
    bool given = give(path);
    QDirIterator below(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (below.hasNext())
        given = give(below.next()) && given;
    return given;
}

// Starts the program as the session's user. `capabilities` (setpriv's names, as "sys_ptrace") stay
// with it and its children when it drops from root.
inline void startAsSessionUser(QProcess& process, const QString& program, const QStringList& arguments,
                               const QStringList& capabilities = {})
{
    if (!dropsToNormalUser()) {
        process.start(program, arguments);
        return;
    }
    // The user's names, as a login gives them.
    QProcessEnvironment environment = process.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment()
                                                                                 : process.processEnvironment();
    const passwd* user = ::getpwuid(kNormalUser);
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(kNormalUser);
    environment.insert(QStringLiteral("USER"), name);
    environment.insert(QStringLiteral("LOGNAME"), name);
    process.setProcessEnvironment(environment);
    QStringList drop{QStringLiteral("--reuid"), QString::number(kNormalUser), QStringLiteral("--regid"), QString::number(kNormalUser),
                     QStringLiteral("--clear-groups")};
    if (!capabilities.isEmpty()) {
        const QString kept = QLatin1Char('+') + capabilities.join(QStringLiteral(",+"));
        drop << QStringLiteral("--inh-caps=") + kept << QStringLiteral("--ambient-caps=") + kept;
    }
    process.start(QStringLiteral("setpriv"), drop << program << arguments);
}

// Why the session's user cannot run the program; empty when it can. A CI checkout may sit in a
// folder only root may enter: there, as as-normal-user.sh does, other users get leave to pass
// through the folders above the program (search only, not to list them).
inline QString whySessionUserCannotRun(const QString& program)
{
    if (!dropsToNormalUser())
        return {};
    const auto reaches = [&] {
        QProcess probe;
        startAsSessionUser(probe, QStringLiteral("test"), {QStringLiteral("-x"), program});
        return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    if (!reaches() && qEnvironmentVariable("CI") == QLatin1String("true")) {
        const QString canonical = QFileInfo(program).canonicalFilePath();
        for (QString folder = QFileInfo(canonical).path(); !canonical.isEmpty() && folder.size() > 1; folder = QFileInfo(folder).path()) {
            const QByteArray path = QFile::encodeName(folder);
            struct stat status {};
            if (::stat(path.constData(), &status) == 0 && (status.st_mode & S_IXOTH) == 0)
                (void)::chmod(path.constData(), (status.st_mode & 07777) | S_IXOTH);
        }
    }
    if (reaches())
        return {};
    return QStringLiteral("uid %1 cannot run %2 (or setpriv is missing): the folders above it must be open to other users")
        .arg(kNormalUser)
        .arg(program);
}

} // namespace quaymark::testing
