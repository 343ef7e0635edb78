#include "Foundation/ProcessRunner.hpp"

#include "Foundation/NativePath.hpp"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "Support/NativeFileTree.hpp"

#include <sys/stat.h>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace std::chrono_literals;

TEST(ProcessRunner, CapturesOutputErrorAndExitCode)
{
    const auto result = ProcessRunner::runBlocking(
        {"/bin/sh", {"-c", "printf 'out:%s' \"$1\"; printf err >&2; exit 3", "sh", "a b;c"}, 5s});
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->standardOutput, "out:a b;c"); // the argument arrives as one word, unparsed
    EXPECT_EQ(result->standardError, "err");
    EXPECT_EQ(result->exitCode, 3);
}

TEST(ProcessRunner, FeedsStandardInput)
{
    ProcessRequest request{"cat", {}, 5s};
    request.standardInput = "hello\n";
    const auto result = ProcessRunner::runBlocking(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standardOutput, "hello\n");
}

TEST(ProcessRunner, DrainsLargeOutputWithoutStalling)
{
    const auto result = ProcessRunner::runBlocking({"/bin/sh", {"-c", "head -c 2000000 /dev/zero"}, 10s});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standardOutput.size(), 2000000);
}

TEST(ProcessRunner, TimeOutStopsTheChildAndKeepsPartialOutput)
{
    QElapsedTimer timer;
    timer.start();
    // The child ignores SIGTERM, so only the kill ends it.
    const auto result = ProcessRunner::runBlocking(
        {"/bin/sh", {"-c", "trap '' TERM; echo started; sleep 30"}, 300ms});
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ProcessErrorKind::TimedOut);
    EXPECT_EQ(result.error().standardOutput, "started\n");
}

TEST(ProcessRunner, MissingProgramIsAClearError)
{
    for (const QString& program : {QStringLiteral("/nonexistent/tool"), QStringLiteral("quaymark-no-such-tool")}) {
        const auto result = ProcessRunner::runBlocking({program, {}, 1s});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, ProcessErrorKind::ProgramMissing);
        EXPECT_TRUE(result.error().message.contains(program));
    }
}

TEST(ProcessRunner, AsyncRunMatchesBlockingRunAndTimesOut)
{
    const auto ok = QCoro::waitFor(ProcessRunner::run({"/bin/echo", {"hi"}, 5s}));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->standardOutput, "hi\n");

    const auto slow = QCoro::waitFor(ProcessRunner::run({"/bin/sleep", {"30"}, 200ms}));
    ASSERT_FALSE(slow.has_value());
    EXPECT_EQ(slow.error().kind, ProcessErrorKind::TimedOut);

    const auto missing = QCoro::waitFor(ProcessRunner::run({"/nonexistent/tool", {}, 1s}));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ProcessErrorKind::ProgramMissing);
}

TEST(ProcessRunner, ADetachedChildGetsThePathsBytesEvenWhenTheyAreNotUtf8)
{
    test_support::NativeTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray native = QFile::encodeName(folder.path());
    const QString latin = NativePath::fromNative(native + "/bad\xe9.txt");
    const QString utf8 = folder.filePath(QStringLiteral("caf\u00e9.txt"));
    for (const QString& path : {latin, utf8}) {
        const auto started = ProcessRunner::startDetached({"touch", {path}});
        ASSERT_TRUE(started.has_value()) << started.error().message.toStdString();
        EXPECT_GT(*started, 0);
    }
    const auto exists = [](const QByteArray& path) {
        struct stat status {};
        return ::lstat(path.constData(), &status) == 0;
    };
    QDeadlineTimer deadline(30000);
    while (!(exists(native + "/bad\xe9.txt") && exists(NativePath::toNative(utf8))) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(exists(native + "/bad\xe9.txt"));
    EXPECT_TRUE(exists(native + "/caf\xc3\xa9.txt"));
    EXPECT_FALSE(exists(native + "/bad\xef\xbf\xbd.txt")) << "not the name that decodes alike";
}
