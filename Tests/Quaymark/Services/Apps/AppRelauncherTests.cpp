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

TEST(AppRelauncher, WaiterRunsTheScriptWithPidAndPathAsArguments)
{
    const ProcessRequest request = AppRelauncher::waiterRequest(4242, QStringLiteral("/opt/q/Quaymark"));
    EXPECT_EQ(request.program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(request.arguments,
              (QStringList{"-c", R"(while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; exec "$2")", "restart-quaymark",
                           "4242", "/opt/q/Quaymark"}));
}

TEST(AppRelauncher, StartsTheProgramOnlyAfterTheOldProcessHasGone)
{
    QTemporaryDir dir;
    // A folder name a shell would expand if it were spliced into the script.
    const QString folder = dir.filePath(QStringLiteral("odd $(touch spliced) name"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = dir.filePath(QStringLiteral("marker"));

    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.6")});
    ASSERT_TRUE(old.waitForStarted());
    const qint64 oldPid = old.processId();

    const QString program = folder + QStringLiteral("/Quaymark");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nif kill -0 %1 2>/dev/null; then echo early; else echo after; fi > '%2'\n")
                         .arg(oldPid)
                         .arg(marker)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ASSERT_TRUE(AppRelauncher::startWaiter(oldPid, program));
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker)); // the old process still runs
    ASSERT_TRUE(old.waitForFinished(3000)); // reaped here, so the pid is gone for the waiter
    EXPECT_EQ(waitForFile(marker, 3000), QStringLiteral("after"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("spliced"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("spliced"))));
}

TEST(AppRelauncher, WaiterThatCannotStartReportsFailure)
{
    EXPECT_FALSE(AppRelauncher::startWaiter(1, QStringLiteral("/bin/true"), QStringLiteral("/nonexistent/sh")));
}

} // namespace
