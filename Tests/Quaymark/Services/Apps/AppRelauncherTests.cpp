#include "Services/Apps/AppRelauncher.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace quaymark;

namespace {

QString waitForFile(const QString& path, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll()).trimmed();
            if (!text.isEmpty())
                return text;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(AppRelauncher, WaiterRunsTheScriptWithPidPathAndTheProgramsArgumentsAsArguments)
{
    const ProcessRequest request =
        AppRelauncher::waiterRequest(4242, QStringLiteral("/opt/q/Quaymark"), {QStringLiteral("--debug-keep-panels-open")});
    EXPECT_EQ(request.program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(request.arguments,
              (QStringList{"-c", R"(while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; program=$2; shift 2; exec "$program" "$@")",
                           "restart-quaymark", "4242", "/opt/q/Quaymark", "--debug-keep-panels-open"}));
}

TEST(AppRelauncher, StartsTheProgramOnlyAfterTheOldProcessHasGone)
{
    QTemporaryDir dir;
    // A folder name a shell would expand if it were spliced into the script.
    const QString folder = dir.filePath(QStringLiteral("odd $(touch spliced) name"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = dir.filePath(QStringLiteral("marker"));

    // The old process runs until the test ends it.
    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(old.waitForStarted());
    const qint64 oldPid = old.processId();

    const QString program = folder + QStringLiteral("/Quaymark");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes whether the old process was gone, then each argument on a line of its own.
        script.write(QStringLiteral("#!/bin/sh\n{ if kill -0 %1 2>/dev/null; then echo early; else echo after; fi;"
                                    " for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%2.part' && mv '%2.part' '%2'\n")
                         .arg(oldPid)
                         .arg(marker)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QStringList arguments{QStringLiteral("--debug-keep-panels-open"), QStringLiteral("two words"),
                                QStringLiteral("$(touch spliced)"), QString()};
    ASSERT_TRUE(AppRelauncher::startWaiter(oldPid, program, arguments));
    QThread::msleep(300); // the waiter's chance to start the program early, were it to
    EXPECT_FALSE(QFile::exists(marker)); // the old process still runs
    old.kill();
    ASSERT_TRUE(old.waitForFinished(60000)); // reaped here, so the pid is gone for the waiter
    // Generous: the waiter polls and the shell starts on a busy machine.
    const QString written = waitForFile(marker, 60000);
    EXPECT_EQ(written.section(u'\n', 0, 0), QStringLiteral("after"));
    EXPECT_EQ(written.split(u'\n').mid(1), arguments.mid(0, 3)) << "the arguments arrive as they were, one by one";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("spliced"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("spliced"))));
}

TEST(AppRelauncher, WaiterThatCannotStartReportsFailure)
{
    EXPECT_FALSE(AppRelauncher::startWaiter(1, QStringLiteral("/bin/true"), {}, QStringLiteral("/nonexistent/sh")));
}

} // namespace
