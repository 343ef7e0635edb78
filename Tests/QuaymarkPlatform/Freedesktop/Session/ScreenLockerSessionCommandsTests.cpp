// Locking without logind: the desktop's own locker or a running screen saver's client, found in
// a folder of fake tools beside a fake process table; none there: Lock Screen is not offered.
#include "Freedesktop/Session/LogindSessionCommands.hpp"
#include "Freedesktop/Session/ScreenLockerSessionCommands.hpp"

#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

class ScreenLockersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(processes.isValid());
    }
    // A tool that records its name and arguments, then ends with `exitCode`.
    void writeTool(const QString& name, int exitCode = 0)
    {
        const QString path = tools.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '%1'\necho 'raw complaint of %2' >&2\nexit %3\n")
                       .arg(tools.filePath(QStringLiteral("ran")), name)
                       .arg(exitCode)
                       .toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // A process of the test's user on display ":3", as the kernel lists it.
    void startProcess(const QByteArray& name, const QByteArray& display = ":3")
    {
        const QString folder = processes.filePath(QString::number(pid++));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile comm(folder + QStringLiteral("/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        comm.write(name.left(15) + '\n'); // the kernel keeps 15 bytes of a name
        QFile environment(folder + QStringLiteral("/environ"));
        ASSERT_TRUE(environment.open(QIODevice::WriteOnly));
        environment.write("DISPLAY=" + display + '\0');
    }
    ScreenLockerSessionCommands::Options options(const QStringList& desktops) const
    {
        ScreenLockerSessionCommands::Options made;
        made.desktops = desktops;
        made.searchPath = {tools.path()};
        made.processRoot = processes.path();
        made.display = ":3";
        made.timeout = seconds(30);
        return made;
    }
    QStringList ran() const
    {
        QFile file(tools.filePath(QStringLiteral("ran")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList{};
    }

    QTemporaryDir tools;
    QTemporaryDir processes;
    int pid = 200;
};

TEST_F(ScreenLockersTest, LockScreenIsOfferedOnlyWhereSomethingCanLock)
{
    struct Case {
        const char* what;
        QStringList desktops;
        QStringList installed;
        QList<QByteArray> running;
        QStringList ready; // the programs, in the order tried
    };
    const QList<Case> cases{
        {"nothing installed", {"openbox"}, {}, {}, {}},
        {"xdg-screensaver alone can't lock", {"openbox"}, {"xdg-screensaver"}, {}, {}},
        {"xdg-screensaver beside xautolock", {"openbox"}, {"xdg-screensaver"}, {"xautolock"}, {"xdg-screensaver"}},
        {"Xfce's own locker with nothing it drives running can only fail", {"XFCE"}, {"xflock4"}, {}, {}},
        {"Xfce's own locker beside a running locker it drives", {"XFCE"}, {"xflock4"}, {"light-locker"}, {"xflock4"}},
        {"xflock4 is Xfce's only", {"openbox"}, {"xflock4"}, {}, {}},
        {"a screen saver's client without its screen saver", {"openbox"}, {"xscreensaver-command", "light-locker-command"}, {}, {}},
        {"the running screen saver's client", {"openbox"}, {"xscreensaver-command", "light-locker-command"}, {"light-locker"},
         {"light-locker-command"}},
        {"Xfce's locker first, then the screen saver", {"XFCE"}, {"xflock4", "xfce4-screensaver-command"}, {"xfce4-screensaver"},
         {"xflock4", "xfce4-screensaver-command"}},
        {"a screen saver on another display", {"openbox"}, {"xscreensaver-command"}, {"xscreensaver@:9"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tools.path()).removeRecursively();
        QDir(processes.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(tools.path()));
        ASSERT_TRUE(QDir().mkpath(processes.path()));
        for (const QString& tool : c.installed)
            ASSERT_NO_FATAL_FAILURE(writeTool(tool));
        for (const QByteArray& process : c.running) {
            const QList<QByteArray> parts = process.split('@');
            ASSERT_NO_FATAL_FAILURE(startProcess(parts.first(), parts.size() > 1 ? parts.last() : QByteArray(":3")));
        }
        QStringList ready;
        for (const ScreenLocker& locker : ScreenLockerSessionCommands::readyLockers(options(c.desktops)))
            ready << QFileInfo(locker.program).fileName();
        EXPECT_EQ(ready, c.ready);
        const ScreenLockerSessionCommands commands(options(c.desktops));
        EXPECT_EQ(commands.offers(SessionCommand::lockScreen), !c.ready.isEmpty());
        for (const SessionCommand machine : {SessionCommand::sleep, SessionCommand::restart, SessionCommand::shutDown})
            EXPECT_FALSE(commands.offers(machine)) << "without logind the machine's commands are not offered";
    }
}

TEST_F(ScreenLockersTest, TheFirstLockerThatLocksEndsItAndFailuresAreSaidPlainly)
{
    ASSERT_NO_FATAL_FAILURE(writeTool(QStringLiteral("xflock4")));
    ASSERT_NO_FATAL_FAILURE(writeTool(QStringLiteral("xscreensaver-command")));
    ASSERT_NO_FATAL_FAILURE(startProcess("xscreensaver"));
    ScreenLockerSessionCommands commands(options({QStringLiteral("XFCE")}));
    EXPECT_EQ(QCoro::waitFor(commands.run(SessionCommand::lockScreen)), std::nullopt);
    EXPECT_EQ(ran(), QStringList{QStringLiteral("xflock4 ")});

    // xflock4 finds nothing to lock with: the screen saver's client is asked next.
    ASSERT_NO_FATAL_FAILURE(writeTool(QStringLiteral("xflock4"), 1));
    EXPECT_EQ(QCoro::waitFor(commands.run(SessionCommand::lockScreen)), std::nullopt);
    EXPECT_EQ(ran().mid(1), (QStringList{QStringLiteral("xflock4 "), QStringLiteral("xscreensaver-command -lock")}));

    // All fail: said in plain words, never by the tools' own output.
    ASSERT_NO_FATAL_FAILURE(writeTool(QStringLiteral("xscreensaver-command"), 1));
    const std::optional<SessionCommandFailure> failed = QCoro::waitFor(commands.run(SessionCommand::lockScreen));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, SessionCommandFailure::Kind::failed);
    EXPECT_EQ(failed->message, QStringLiteral("The screen could not be locked: xflock4, xscreensaver-command did not lock it."));

    // The screen saver quit, and xflock4 went: nothing is run, and that is said.
    QDir(processes.path()).removeRecursively();
    QFile::remove(tools.filePath(QStringLiteral("xflock4")));
    const qsizetype before = ran().size();
    const std::optional<SessionCommandFailure> none = QCoro::waitFor(commands.run(SessionCommand::lockScreen));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->kind, SessionCommandFailure::Kind::notStarted);
    EXPECT_TRUE(none->message.contains(QStringLiteral("No screen locker runs"))) << qPrintable(none->message);
    EXPECT_EQ(ran().size(), before);
}

// logind answering on the system bus takes every command; without it the lockers do.
TEST(ScreenLockersChoice, LogindWhereItAnswersElseTheLockers)
{
    platform::testing::PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection client = bus.connect(QStringLiteral("locker-choice-client"));
    const std::shared_ptr<SessionCommands> without = ScreenLockerSessionCommands::forSession(client, 1, {}, QStringLiteral("XFCE"));
    EXPECT_NE(std::dynamic_pointer_cast<ScreenLockerSessionCommands>(without), nullptr);
    EXPECT_FALSE(without->offers(SessionCommand::lockScreen)) << "no locker in an empty search path";
    QDBusConnection server = bus.connect(QStringLiteral("locker-choice-server"));
    ASSERT_TRUE(server.registerService(LogindSessionCommands::logindService));
    const std::shared_ptr<SessionCommands> with = ScreenLockerSessionCommands::forSession(client, 1, {}, QStringLiteral("XFCE"));
    EXPECT_NE(std::dynamic_pointer_cast<LogindSessionCommands>(with), nullptr);
    EXPECT_TRUE(with->offers(SessionCommand::lockScreen));
    EXPECT_NE(std::dynamic_pointer_cast<ScreenLockerSessionCommands>(
                  ScreenLockerSessionCommands::forSession(QDBusConnection(QString()), 1, {}, QString())),
              nullptr);
}

} // namespace
