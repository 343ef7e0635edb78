#include "Files/ProcFileProcessRecords.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quaymark::platform {
namespace proc_records_tests {

using Stat = ProcFileProcessRecords::StatFields;

struct StatCase {
    const char* name;
    QByteArray text;
    std::optional<Stat> expected;
};

class ProcStatParsing : public ::testing::TestWithParam<StatCase> {};

TEST_P(ProcStatParsing, ReadsParentAndStartAfterTheLastParenthesis)
{
    EXPECT_EQ(ProcFileProcessRecords::parseStat(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcStatParsing,
    ::testing::Values(
        StatCase{"plain", "4242 (bash) S 17 4242 4242 34816 4242 4194560 1 2 3 4 5 6 7 8 20 0 1 0 987654 1000 200 18446744073709551615\n",
                 Stat{17, 987654}},
        StatCase{"nameWithParenthesesAndSpaces", "77 (a) b) S 1 2 (x) S 99 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5555 1 1\n",
                 Stat{99, 5555}},
        StatCase{"truncatedBeforeTheStart", "4242 (bash) S 17 4242 4242 34816", std::nullopt},
        StatCase{"noParenthesis", "4242 bash S 17 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", std::nullopt},
        StatCase{"parentNotANumber", "1 (x) S zz 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 5 1", std::nullopt},
        StatCase{"negativeStart", "1 (x) S 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -5 1", std::nullopt},
        StatCase{"empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<StatCase>& info) { return std::string(info.param.name); });

using Status = ProcFileProcessRecords::StatusFields;

struct StatusCase {
    const char* name;
    QByteArray text;
    std::optional<Status> expected;
};

class ProcStatusParsing : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProcStatusParsing, TakesTheParentAndTheEffectiveUserOfTheirOwnLines)
{
    EXPECT_EQ(ProcFileProcessRecords::parseStatus(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcStatusParsing,
    ::testing::Values(
        StatusCase{"plain", "Name:\tx\nUmask:\t0022\nPPid:\t17\nUid:\t1000\t1001\t1002\t1003\nGid:\t5\t5\t5\t5\n", Status{17, 1001}},
        StatusCase{"root", "PPid:\t0\nUid:\t0\t0\t0\t0\n", Status{0, 0}},
        StatusCase{"keysInsideTheName", "Name:\tUid: 5 6 PPid: 9\nPPid:\t3\nUid:\t7\t8\t8\t8\n", Status{3, 8}},
        // A name that carries a line break would bring a second parent or user: neither is believed.
        StatusCase{"smuggledParentLine", "Name:\tx\nPPid:\t1\nPPid:\t4242\nUid:\t1000\t1000\t1000\t1000\n", std::nullopt},
        StatusCase{"smuggledUserLine", "Name:\tx\nUid:\t0\t0\t0\t0\nPPid:\t5\nUid:\t1000\t1000\t1000\t1000\n", std::nullopt},
        StatusCase{"noParent", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n", std::nullopt},
        StatusCase{"noUser", "PPid:\t5\n", std::nullopt},
        StatusCase{"onlyTheRealUser", "PPid:\t5\nUid:\t1000\n", std::nullopt},
        StatusCase{"negativeUser", "PPid:\t5\nUid:\t1000\t-3\t0\t0\n", std::nullopt},
        StatusCase{"negativeParent", "PPid:\t-5\nUid:\t1\t1\t1\t1\n", std::nullopt},
        StatusCase{"parentPastThirtyTwoBits", "PPid:\t4294967297\nUid:\t1\t1\t1\t1\n", std::nullopt},
        StatusCase{"userPastThirtyTwoBits", "PPid:\t2\nUid:\t1\t4294967296\t1\t1\n", std::nullopt},
        StatusCase{"twoParents", "PPid:\t2 3\nUid:\t1\t1\t1\t1\n", std::nullopt},
        StatusCase{"parentNotANumber", "PPid:\t0x10\nUid:\t1\t1\t1\t1\n", std::nullopt},
        StatusCase{"truncatedBeforeTheUser", "Name:\tx\nPPid:\t2\nUi", std::nullopt},
        StatusCase{"empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(ProcBootTimeParsing, ReadsTheBtimeLine)
{
    EXPECT_EQ(ProcFileProcessRecords::parseBootTime("cpu  1 2 3\nintr 5\nbtime 1766100000\nprocesses 9\n"),
              std::optional<qint64>(1766100000));
    EXPECT_EQ(ProcFileProcessRecords::parseBootTime("cpu 1\nbtimes 5\n"), std::nullopt);
    EXPECT_EQ(ProcFileProcessRecords::parseBootTime("btime 0\n"), std::nullopt);
    // Past the year 9999: its milliseconds would overflow.
    EXPECT_EQ(ProcFileProcessRecords::parseBootTime("btime 176100040737091615\n"), std::nullopt);
}

TEST(ProcStartTime, AddsTheTicksToTheBootTime)
{
    const auto start = ProcFileProcessRecords::startTime(1'700'000'000, 12'345, 100);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->toMSecsSinceEpoch(), 1'700'000'000'000LL + 123'450);
    EXPECT_EQ(ProcFileProcessRecords::startTime(1'700'000'000, 5, 0), std::nullopt);
    EXPECT_EQ(ProcFileProcessRecords::startTime(176100040737091615, 5, 100), std::nullopt);
    EXPECT_EQ(ProcFileProcessRecords::startTime(1'700'000'000, std::numeric_limits<quint64>::max(), 100), std::nullopt);
}

void writeProcFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ProcFileProcessRecords, ReadsAProcessOfATableTree)
{
    QTemporaryDir root;
    writeProcFile(root.filePath("stat"), "cpu 1 2\nbtime 1700000000\n");
    writeProcFile(root.filePath("321/stat"),
                  "321 (tool) S 45 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(qint64(::sysconf(_SC_CLK_TCK)) * 60) + " 1 1\n");
    writeProcFile(root.filePath("321/status"), "Name:\ttool\nPPid:\t45\nUid:\t501\t502\t502\t502\n");
    // A broken stat costs the start time only; a broken status the whole record.
    writeProcFile(root.filePath("322/stat"), "322 (broken");
    writeProcFile(root.filePath("322/status"), "PPid:\t9\nUid:\t1\t1\t1\t1\n");
    writeProcFile(root.filePath("324/stat"), "324 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 1 1\n");
    writeProcFile(root.filePath("324/status"), "Name:\tx\nPPid:\t1\nPPid:\t321\nUid:\t0\t0\t0\t0\n");
    // Past the bound the rest of the file is never read: the user line stays out of reach.
    writeProcFile(root.filePath("325/status"), "PPid:\t2\nName:\t" + QByteArray(ProcFileProcessRecords::maximumProcessFileBytes, 'n')
                                                + "\nUid:\t1\t1\t1\t1\n");
    const ProcFileProcessRecords records(root.path());

    const auto record = records.record(321);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parentPid, 45);
    EXPECT_EQ(record->userId, 502u);
    ASSERT_TRUE(record->startTime);
    EXPECT_EQ(record->startTime->toSecsSinceEpoch(), 1'700'000'060);
    EXPECT_EQ(records.record(322), (ProcessRecord{9, 1, std::nullopt}));
    EXPECT_EQ(records.stat(321), (Stat{45, quint64(qint64(::sysconf(_SC_CLK_TCK)) * 60)}));
    EXPECT_EQ(records.stat(322), std::nullopt);
    EXPECT_EQ(records.record(323), std::nullopt);
    EXPECT_EQ(records.record(324), std::nullopt) << "a smuggled parent line";
    EXPECT_EQ(records.record(325), std::nullopt) << "read past the bound";
    EXPECT_EQ(records.record(-4), std::nullopt);
    EXPECT_EQ(records.record(0), std::nullopt);
}

TEST(ProcFileProcessRecords, ReadsThisProcessFromTheKernel)
{
    const ProcFileProcessRecords records;
    const auto record = records.record(qint32(::getpid()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parentPid, qint32(::getppid()));
    EXPECT_EQ(record->userId, quint32(::geteuid()));
    ASSERT_TRUE(record->startTime);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Started before now, and (with a generous margin for tick rounding) not in the future.
    EXPECT_LE(*record->startTime, now.addSecs(2));
    EXPECT_GT(*record->startTime, now.addDays(-30));
}

TEST(ProcFileProcessRecords, AChildDescendsFromItsParentAndNotTheOtherWay)
{
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleeper.isEmpty());
    QProcess child;
    child.start(sleeper, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const qint32 childPid = qint32(child.processId());
    const qint32 self = qint32(::getpid());
    const ProcFileProcessRecords records;

    EXPECT_EQ(records.record(childPid).value_or(ProcessRecord{}).parentPid, self);
    EXPECT_TRUE(descendsFrom(records, childPid, self));
    EXPECT_TRUE(descendsFrom(records, self, self));
    EXPECT_FALSE(descendsFrom(records, self, childPid));
    EXPECT_FALSE(descendsFrom(records, 0, self));
    child.kill();
    child.waitForFinished(10000);
    // Gone: it has no record, and descends from nothing.
    EXPECT_EQ(records.record(childPid), std::nullopt);
}

} // namespace proc_records_tests
} // namespace quaymark::platform
