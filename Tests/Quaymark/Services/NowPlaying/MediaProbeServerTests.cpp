#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/NowPlaying/MediaProbeServer.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QFuture>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using quaymark::ManualClock;
using quaymark::MediaProbeServer;
using quaymark::SerialQueue;

// A child made of a shell script; the cold and warm time-outs are short because these children
// either answer at once or never.
class ProbeServerFixture : public ::testing::Test {
protected:
    std::shared_ptr<MediaProbeServer> makeServer(const QString& script, double cold = 0.3, double warm = 0.3)
    {
        MediaProbeServer::Options options;
        options.executable = QStringLiteral("/bin/sh");
        options.arguments = {QStringLiteral("-c"), script};
        options.coldResponseTimeout = cold;
        options.warmResponseTimeout = warm;
        options.maximumLineLength = 1024 * 1024;
        options.onEvent = [this] {
            std::lock_guard lock(mutex);
            ++events;
            eventArrived.notify_all();
        };
        server = std::make_shared<MediaProbeServer>(std::move(options), queue, clock);
        return server;
    }
    std::optional<QByteArray> ask(const QString& line)
    {
        QFuture<std::optional<QByteArray>> answer = queue->submit([this, line] { return server->request(line); });
        return answer.result();
    }
    template <typename F>
    auto onQueue(F job)
    {
        return queue->submit(std::move(job)).result();
    }
    void onQueueDo(std::function<void()> job) { queue->submit(std::move(job)).waitForFinished(); }
    pid_t child() { return onQueue([this] { return server->isRunning() ? server->childProcess() : pid_t(-1); }); }
    bool waitForEvents(int count)
    {
        std::unique_lock lock(mutex);
        // A bound only against a hang; the result does not depend on time.
        return eventArrived.wait_for(lock, std::chrono::seconds(20), [&] { return events >= count; });
    }
    void TearDown() override
    {
        if (server)
            onQueueDo([this] { server.reset(); });
    }

    ManualClock clock;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(QStringLiteral("test.probe"));
    std::shared_ptr<MediaProbeServer> server;
    std::mutex mutex;
    std::condition_variable eventArrived;
    int events = 0;
};

bool processExists(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

struct AnswerCase {
    const char* name;
    const char* script;
    std::optional<QByteArray> answer;
    int events;
};

class ProbeServerAnswers : public ProbeServerFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ProbeServerAnswers, TakesTheFirstNonEventLineAndCountsEvents)
{
    makeServer(QString::fromUtf8(GetParam().script));
    EXPECT_EQ(ask(QStringLiteral("snapshot")), GetParam().answer);
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProbeServerAnswers,
    ::testing::Values(
        AnswerCase{"EchoesRequest", "while read l; do echo \"got $l\"; done", QByteArray("got snapshot"), 0},
        AnswerCase{"EventsInOneWrite", "read l; printf '!changed\\n!x\\n{\"items\":[]}\\n'; read l",
                   QByteArray("{\"items\":[]}"), 2},
        AnswerCase{"EventThenPauseThenAnswer", "read l; echo '!changed'; sleep 0.05; echo answer; read l", QByteArray("answer"), 1},
        AnswerCase{"SplitOverReads", "read l; printf '{\"it'; sleep 0.05; printf 'ems\":[]}\\n'; read l",
                   QByteArray("{\"items\":[]}"), 0},
        AnswerCase{"EmptyLineIsAnAnswer", "read l; echo; read l", QByteArray(""), 0},
        AnswerCase{"NeverAnswers", "read l; exec sleep 60", std::nullopt, 0},
        AnswerCase{"EndsWithoutAnswer", "read l; echo '!changed'", std::nullopt, 1},
        AnswerCase{"OversizedLine", "read l; head -c 3000000 /dev/zero | tr '\\0' a; exec sleep 60", std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProbeServerFixture, FailedAnswerTerminatesTheChildAndTheNextRequestStartsColdAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pids = folder.filePath(QStringLiteral("pids"));
    makeServer(QStringLiteral("echo $$ >> '%1'; read l; exec sleep 60").arg(pids));
    EXPECT_FALSE(ask(QStringLiteral("snapshot")));
    EXPECT_EQ(child(), -1);
    EXPECT_FALSE(ask(QStringLiteral("snapshot")));
    onQueueDo([&] { EXPECT_FALSE(server->hasAnswered()); });
    QFile file(pids);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> started = file.readAll().trimmed().split('\n');
    ASSERT_EQ(started.size(), 2);
    EXPECT_NE(started[0], started[1]);
    for (const QByteArray& pid : started)
        EXPECT_FALSE(processExists(static_cast<pid_t>(pid.toInt()))) << pid.constData();
}

TEST_F(ProbeServerFixture, WarmRequestThatTakesTooLongStopsTheChild)
{
    // The first answer comes at once, the second never: the warm time-out ends it.
    makeServer(QStringLiteral("read l; echo one; read l; exec sleep 60"), 5.0, 0.3);
    ASSERT_EQ(ask(QStringLiteral("snapshot")), QByteArray("one"));
    const pid_t warm = child();
    ASSERT_TRUE(processExists(warm));
    EXPECT_FALSE(ask(QStringLiteral("snapshot")));
    EXPECT_EQ(child(), -1);
    EXPECT_FALSE(processExists(warm));
}

TEST_F(ProbeServerFixture, ChildThatExitsIsReplacedByTheNextRequest)
{
    makeServer(QStringLiteral("read l; echo \"$$\""));
    const auto first = ask(QStringLiteral("snapshot"));
    ASSERT_TRUE(first);
    // The end of its output stops the server without any request.
    bool stopped = false;
    for (int i = 0; i < 2000 && !stopped; ++i) {
        stopped = onQueue([this] { return server->childProcess() == -1; });
        if (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(stopped);
    const auto second = ask(QStringLiteral("snapshot"));
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
}

TEST_F(ProbeServerFixture, EventBetweenRequestsReachesTheCallback)
{
    // The event comes after the answer, while no request waits.
    makeServer(QStringLiteral("read l; echo answer; sleep 0.05; echo '!changed'; read l"));
    ASSERT_EQ(ask(QStringLiteral("snapshot")), QByteArray("answer"));
    EXPECT_TRUE(waitForEvents(1));
}

TEST_F(ProbeServerFixture, IdleChildIsStoppedAfterItsIdleTimeOnly)
{
    makeServer(QStringLiteral("while read l; do echo \"$$\"; done"));
    const auto first = ask(QStringLiteral("snapshot"));
    ASSERT_TRUE(first);
    const pid_t running = child();
    clock.advance(std::chrono::seconds(179));
    onQueueDo([&] { server->stopIfIdle(); });
    EXPECT_EQ(child(), running);
    // A request resets the idle time.
    EXPECT_EQ(ask(QStringLiteral("snapshot")), first);
    clock.advance(std::chrono::seconds(179));
    onQueueDo([&] { server->stopIfIdle(); });
    EXPECT_EQ(child(), running);
    clock.advance(std::chrono::seconds(1));
    onQueueDo([&] { server->stopIfIdle(); });
    EXPECT_EQ(child(), -1);
    const auto restarted = ask(QStringLiteral("snapshot"));
    ASSERT_TRUE(restarted);
    EXPECT_NE(*restarted, *first);
}

// A stopped child is waited for without a look every few milliseconds: at once, after a while, or
// killed when it outlasts its second.
struct StopCase {
    const char* name;
    const char* script;
};

class ProbeServerStops : public ProbeServerFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ProbeServerStops, TheChildIsReapedWithoutPolling)
{
    makeServer(QString::fromLatin1(GetParam().script));
    ASSERT_TRUE(ask(QStringLiteral("snapshot")));
    const pid_t running = child();
    ASSERT_GT(running, 0);
    onQueueDo([&] { server->stop(); });
    EXPECT_EQ(child(), -1);
    EXPECT_FALSE(processExists(running)) << "the child was neither reaped nor killed";
    EXPECT_LE(onQueue([&] { return server->exitLooks(); }), 2u) << "the child's end was polled for";
}

INSTANTIATE_TEST_SUITE_P(
    Children, ProbeServerStops,
    ::testing::Values(StopCase{"endsOnTheSignal", "while read l; do echo x; done"},
                      StopCase{"endsAWhileAfterItsInputCloses", "trap '' TERM; while read l; do echo x; done; sleep 0.3"},
                      StopCase{"outlastsItsSecond", "trap '' TERM; while read l; do echo x; done; sleep 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProbeServerFixture, MissingProgramGivesNoAnswer)
{
    MediaProbeServer::Options options;
    options.executable = QStringLiteral("/nonexistent/probe");
    server = std::make_shared<MediaProbeServer>(std::move(options), queue, clock);
    EXPECT_FALSE(ask(QStringLiteral("snapshot")));
    EXPECT_EQ(child(), -1);
}

TEST_F(ProbeServerFixture, EnvironmentIsSetAndRemoved)
{
    qputenv("QUAYMARK_PROBE_TEST_REMOVED", "present");
    MediaProbeServer::Options options;
    options.executable = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"),
                         QStringLiteral("read l; echo \"${QUAYMARK_PROBE_TEST_SET}|${QUAYMARK_PROBE_TEST_REMOVED-unset}\"")};
    options.environment = {{"QUAYMARK_PROBE_TEST_SET", "/a/b.json"}, {"QUAYMARK_PROBE_TEST_REMOVED", QByteArray()}};
    server = std::make_shared<MediaProbeServer>(std::move(options), queue, clock);
    EXPECT_EQ(ask(QStringLiteral("snapshot")), QByteArray("/a/b.json|unset"));
    qunsetenv("QUAYMARK_PROBE_TEST_REMOVED");
}

} // namespace
