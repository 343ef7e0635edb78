#include "Foundation/ProcessRunner.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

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
