#include "DivedFixture.hpp"

#include <unistd.h>

namespace quaymark {
namespace {

using dived::DivedRolloutTaskStateCache;
using dived::ProcessLiveness;
using dived::RolloutTaskEvent;
using dived::RolloutTaskEventKind;
using dived::ThreadRow;
using dived_fixture::DivedFixture;

QDateTime epochPlus(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000), QTimeZone::utc());
}

class DivedProcessRegistryTest : public DivedFixture {
protected:
    void writeRegistry(const QJsonArray& records) { writeFile(divedPath("process_manager/chat_processes.json"), json(records)); }
};

TEST_F(DivedProcessRegistryTest, ActiveRecordsOfTheLastDayCount)
{
    processes = {{100, ProcessLiveness::alive}, {200, ProcessLiveness::aliveOtherUser}, {300, ProcessLiveness::alive},
                 {301, ProcessLiveness::alive}, {1, ProcessLiveness::alive}};
    const qint64 hour = 3600;
    writeRegistry(QJsonArray{
        QJsonObject{{"conversationId", "alive-3h"}, {"osPid", 100}, {"updatedAtMs", msAgo(3 * hour)}},
        QJsonObject{{"conversationId", "alive-25h"}, {"osPid", 100}, {"updatedAtMs", msAgo(25 * hour)}},
        QJsonObject{{"conversationId", "gone-5min"}, {"osPid", 999}, {"updatedAtMs", msAgo(300)}},
        QJsonObject{{"conversationId", "gone-11min"}, {"osPid", 999}, {"updatedAtMs", msAgo(660)}},
        QJsonObject{{"conversationId", "text-pid"}, {"processId", "300"}, {"startedAtMs", msAgo(hour)}},
        QJsonObject{{"conversationId", "signed-pid"}, {"processId", "+300"}, {"startedAtMs", msAgo(hour)}},
        QJsonObject{{"conversationId", "blank-pid"}, {"processId", " 300"}, {"startedAtMs", msAgo(hour)}},
        QJsonObject{{"conversationId", "letter-pid"}, {"processId", "30a"}, {"startedAtMs", msAgo(hour)}},
        QJsonObject{{"conversationId", "other-user"}, {"osPid", 200}, {"startedAtMs", msAgo(hour)}},
        QJsonObject{{"conversationId", ""}, {"osPid", 100}, {"updatedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "no-times"}, {"osPid", 100}},
        QJsonObject{{"conversationId", "future"}, {"osPid", 999}, {"updatedAtMs", msAgo(-3600)}},
        QJsonObject{{"conversationId", "nulls"}, {"osPid", QJsonValue::Null}, {"processId", "300"}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "fallthrough"}, {"osPid", 999}, {"processId", "100"}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"extra", "ignored"}},
    });
    EXPECT_EQ(makeService().readRunningProcessThreadIDs(),
              (QSet<QString>{"alive-3h", "gone-5min", "text-pid", "signed-pid", "other-user", "future", "nulls", "fallthrough"}));
}

TEST_F(DivedProcessRegistryTest, ProcessIdsOutsideThePositive32BitRangeAreNeverSignalled)
{
    // 2^32 + 301 narrows to 301, and -1 or 0 would address process groups.
    processes = {{301, ProcessLiveness::alive}, {1, ProcessLiveness::alive}, {static_cast<pid_t>(-1), ProcessLiveness::alive}};
    writeRegistry(QJsonArray{
        QJsonObject{{"conversationId", "wide"}, {"osPid", qint64(4294967597LL)}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "just-above"}, {"osPid", qint64(2147483648LL)}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "zero"}, {"osPid", 0}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "minus-one"}, {"osPid", -1}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "text-minus-one"}, {"processId", "-1"}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "text-wide"}, {"processId", "4294967597"}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "overflow"}, {"processId", "99999999999999999999"}, {"startedAtMs", msAgo(60)}},
        QJsonObject{{"conversationId", "max"}, {"osPid", qint64(2147483647)}, {"startedAtMs", msAgo(60)}},
    });
    EXPECT_TRUE(makeService().readRunningProcessThreadIDs().isEmpty());
    EXPECT_EQ(probed, QList<pid_t>{2147483647});
}

TEST_F(DivedProcessRegistryTest, OneWronglyTypedMemberEmptiesTheWholeRegistry)
{
    processes = {{100, ProcessLiveness::alive}};
    const QJsonObject good{{"conversationId", "good"}, {"osPid", 100}, {"updatedAtMs", msAgo(60)}};
    const QList<QJsonValue> bad{
        QJsonObject{{"conversationId", "x"}, {"processId", 100}},
        QJsonObject{{"conversationId", "x"}, {"osPid", 1.5}},
        QJsonObject{{"conversationId", 7}},
        QJsonObject{{"conversationId", "x"}, {"updatedAtMs", "1"}},
        QJsonValue("not an object"),
    };
    writeRegistry(QJsonArray{good});
    EXPECT_EQ(makeService().readRunningProcessThreadIDs(), QSet<QString>{"good"});
    for (const QJsonValue& record : bad) {
        writeRegistry(QJsonArray{good, record});
        EXPECT_TRUE(makeService().readRunningProcessThreadIDs().isEmpty()) << json(QJsonArray{record}).constData();
    }
    writeFile(divedPath("process_manager/chat_processes.json"), json(good));
    EXPECT_TRUE(makeService().readRunningProcessThreadIDs().isEmpty()) << "not an array";
}

TEST(DivedProcessProbe, SignalZeroTellsLivingProcesses)
{
    EXPECT_EQ(dived::probeProcess(getpid()), ProcessLiveness::alive);
    EXPECT_EQ(dived::probeProcess(0), ProcessLiveness::gone);
    EXPECT_EQ(dived::probeProcess(-1), ProcessLiveness::gone);
}

TEST(DivedRolloutEvents, ParsesTaskEventsOfOneLine)
{
    const QDateTime stamp(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
    const struct {
        const char* line;
        std::optional<RolloutTaskEvent> event;
    } cases[] = {
        {R"({"type":"event_msg","payload":{"type":"task_started","started_at":1000}})",
         RolloutTaskEvent{RolloutTaskEventKind::started, epochPlus(1000)}},
        {R"({"timestamp":"2026-03-01T10:00:00.000Z","type":"event_msg","payload":{"type":"task_started","started_at":0}})",
         RolloutTaskEvent{RolloutTaskEventKind::started, stamp}},
        {R"({"timestamp":"soon","type":"event_msg","payload":{"type":"task_started","started_at":"1000"}})",
         RolloutTaskEvent{RolloutTaskEventKind::started, std::nullopt}},
        {R"({"type":"event_msg","payload":{"type":"task_complete","completed_at":1.5}})",
         RolloutTaskEvent{RolloutTaskEventKind::completed, epochPlus(1.5)}},
        {R"({"timestamp":"2026-03-01T10:00:00Z","type":"event_msg","payload":{"type":"turn_aborted"}})",
         RolloutTaskEvent{RolloutTaskEventKind::completed, stamp}},
        {R"({"type": "event_msg","payload":{"type":"task_started"}})", std::nullopt},
        {R"({"type":"event_msg","payload":{"type":"task_progress"}})", std::nullopt},
        {R"({"type":"event_msg","payload":{"type":"agent_message"}})", std::nullopt},
        {R"({"type":"event_msg","payload":"task_started"})", std::nullopt},
        {R"({"type":"event_msg","payload":{"type":7},"x":"task_"})", std::nullopt},
        {R"({"type":"event_msg","payload":{"type":"task_started"})", std::nullopt},
        {R"(["type":"event_msg","task_started"])", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DivedSidebarService::rolloutTaskEvent(c.line), c.event) << c.line;
}

TEST(DivedRolloutEvents, UnixDatesArePositiveSeconds)
{
    EXPECT_EQ(DivedSidebarService::unixDate(QJsonValue(1)), epochPlus(1));
    EXPECT_EQ(DivedSidebarService::unixDate(QJsonValue(1.25)), epochPlus(1.25));
    EXPECT_EQ(DivedSidebarService::unixDate(QJsonValue(qint64(1772366400))), epochPlus(1772366400));
    for (const QJsonValue& none : {QJsonValue(0), QJsonValue(-5), QJsonValue(-0.5), QJsonValue("5"), QJsonValue(true),
                                   QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)})
        EXPECT_FALSE(DivedSidebarService::unixDate(none).has_value());
}

QByteArray startedLine(const QString& stamp)
{
    return R"({"timestamp":")" + stamp.toUtf8() + R"(","type":"event_msg","payload":{"type":"task_started"}})" "\n";
}
const QByteArray completedLine = R"({"type":"event_msg","payload":{"type":"task_complete"}})" "\n";
const QByteArray undatedStartLine = R"({"type":"event_msg","payload":{"type":"task_started"}})" "\n";
const QByteArray otherLine = R"({"type":"response_item","payload":{"role":"assistant","text":"task_started"}})" "\n";

class DivedRolloutScanTest : public DivedFixture {
protected:
    QString rollout(const QString& name) const { return QDir(home.path()).filePath("rollouts/" + name + ".jsonl"); }
    DivedRolloutTaskStateCache cache;
    std::optional<RolloutTaskEvent> last(const QString& path)
    {
        return cache.lastTaskEvent(path, &DivedSidebarService::rolloutTaskEvent);
    }
    static std::optional<RolloutTaskEventKind> kind(const std::optional<RolloutTaskEvent>& event)
    {
        return event ? std::optional(event->kind) : std::nullopt;
    }
    quint64 scanned(const QString& path) const { return cache.entry(path) ? cache.entry(path)->scannedBytes : 0; }
};

TEST_F(DivedRolloutScanTest, FollowsGrowthHalfWrittenLinesAndTruncation)
{
    const QString path = rollout("a");
    writeFile(path, otherLine + undatedStartLine + otherLine);
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::started);
    EXPECT_EQ(scanned(path), quint64(QFileInfo(path).size()));

    appendFile(path, completedLine + otherLine);
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::completed);

    // A half-written line waits for its line feed.
    const qint64 before = QFileInfo(path).size();
    appendFile(path, R"({"type":"event_msg","payload":{"type":)");
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::completed);
    EXPECT_EQ(scanned(path), quint64(before));
    appendFile(path, R"("task_started"}})" "\n");
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::started);
    EXPECT_EQ(scanned(path), quint64(QFileInfo(path).size()));

    // Shorter than what was scanned: a full scan from the end.
    writeFile(path, completedLine);
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::completed);
    EXPECT_EQ(scanned(path), quint64(completedLine.size()));

    // The file size is the only sign of change.
    const QByteArray sameSize = R"({"type":"event_msg","payload":{"type":"task_started" }})" "\n";
    ASSERT_EQ(sameSize.size(), completedLine.size());
    writeFile(path, sameSize);
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::completed);
}

TEST_F(DivedRolloutScanTest, FirstScanLeavesAnUnfinishedLastLineForLater)
{
    const QString path = rollout("b");
    writeFile(path, undatedStartLine + R"({"type":"event_msg","payload":{"type":"task_complete"})");
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::started);
    EXPECT_EQ(scanned(path), quint64(undatedStartLine.size()));
    appendFile(path, "}\n");
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::completed);

    // Without any line feed in the last 4 KiB the file counts as complete up to its size.
    const QString longTail = rollout("c");
    writeFile(longTail, undatedStartLine + QByteArray(5000, 'x'));
    EXPECT_EQ(kind(last(longTail)), RolloutTaskEventKind::started);
    EXPECT_EQ(scanned(longTail), quint64(QFileInfo(longTail).size()));
}

TEST_F(DivedRolloutScanTest, BackwardScanCrossesLongLinesAndStopsAfter16MiB)
{
    const QString longLine = rollout("long");
    writeFile(longLine, undatedStartLine + QByteArray(600 * 1024, 'y') + "\n" + otherLine);
    EXPECT_EQ(kind(last(longLine)), RolloutTaskEventKind::started);

    const QByteArray filler = QByteArray(1023, 'f') + '\n';
    const auto withFiller = [&](const QString& path, qint64 fillerBytes) {
        QByteArray content = undatedStartLine;
        content.reserve(fillerBytes + 1024);
        while (content.size() - undatedStartLine.size() < fillerBytes)
            content += filler;
        writeFile(path, content);
    };
    const QString near = rollout("near");
    withFiller(near, 15 * 1024 * 1024);
    EXPECT_EQ(kind(last(near)), RolloutTaskEventKind::started);

    const QString far = rollout("far");
    withFiller(far, 16 * 1024 * 1024 + 300 * 1024);
    EXPECT_FALSE(last(far).has_value());
    ASSERT_TRUE(cache.entry(far).has_value()) << "a scan that found nothing is remembered";
    EXPECT_FALSE(cache.entry(far)->lastEvent.has_value());
}

TEST_F(DivedRolloutScanTest, AFailedReadIsNotRememberedAsNoEvent)
{
    const QString path = rollout("unreadable");
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be cannot be read
    EXPECT_FALSE(last(path).has_value());
    EXPECT_FALSE(cache.entry(path).has_value());

    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFile(path, undatedStartLine + QByteArray(8000, 'z') + "\n");
    EXPECT_EQ(kind(last(path)), RolloutTaskEventKind::started);
    EXPECT_FALSE(last(rollout("missing")).has_value());
    EXPECT_FALSE(cache.entry(rollout("missing")).has_value());
}

class DivedRolloutFallbackTest : public DivedFixture {
protected:
    ThreadRow thread(const QString& id, qint64 updatedSecondsAgo, const QByteArray& rolloutContent)
    {
        ThreadRow row;
        row.id = id;
        row.updatedAt = ago(updatedSecondsAgo);
        row.rolloutPath = QDir(home.path()).filePath("rollouts/" + id + ".jsonl");
        writeFile(row.rolloutPath, rolloutContent);
        return row;
    }
};

TEST_F(DivedRolloutFallbackTest, RecentThreadsWithAnOpenTaskAreRunning)
{
    const qint64 hour = 3600;
    const QList<ThreadRow> threads{
        thread("started-2h", 1800, startedLine(stamp(ago(2 * hour)))),
        thread("started-25h", 1800, startedLine(stamp(ago(25 * hour)))),
        thread("aborted", 1800, undatedStartLine + R"({"type":"event_msg","payload":{"type":"turn_aborted"}})" "\n"),
        thread("complete", 1800, undatedStartLine + completedLine),
        thread("undated", 1800, undatedStartLine + otherLine),
        thread("future", -600, startedLine(stamp(ago(-600)))),
        thread("stale-61min", 61 * 60, undatedStartLine),
    };
    const DivedSidebarService service = makeService();
    EXPECT_EQ(service.readRunningThreadIDs(threads, true), (QSet<QString>{"started-2h", "undated", "future"}));
    EXPECT_FALSE(service.rolloutTaskStateCache().entry(threads.last().rolloutPath).has_value()) << "not examined";
    EXPECT_TRUE(service.readRunningThreadIDs(threads, false).isEmpty());
}

TEST_F(DivedRolloutFallbackTest, ExaminesAtMostTwelveCandidatesAndCombinesWithTheRegistry)
{
    QList<ThreadRow> threads;
    for (int i = 0; i < 11; ++i)
        threads.append(thread(QStringLiteral("t%1").arg(i), 60, undatedStartLine));
    ThreadRow blank = thread("blank", 60, undatedStartLine);
    blank.rolloutPath = QStringLiteral("   ");
    threads.append(blank);
    ThreadRow noPath = thread("no-path", 60, undatedStartLine);
    noPath.rolloutPath.clear();
    threads.append(noPath);
    threads.append(thread("thirteenth", 60, undatedStartLine));
    writeFile(divedPath("process_manager/chat_processes.json"),
              json(QJsonArray{QJsonObject{{"conversationId", "registry"}, {"updatedAtMs", msAgo(60)}}}));

    const DivedSidebarService service = makeService();
    const QSet<QString> running = service.readRunningThreadIDs(threads, true);
    EXPECT_EQ(running.size(), 12);
    EXPECT_TRUE(running.contains("registry"));
    EXPECT_TRUE(running.contains("t10"));
    EXPECT_FALSE(running.contains("blank"));
    EXPECT_FALSE(running.contains("thirteenth"));
    EXPECT_FALSE(service.rolloutTaskStateCache().entry(threads.last().rolloutPath).has_value());
}

} // namespace
} // namespace quaymark
