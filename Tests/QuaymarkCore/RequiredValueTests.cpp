// A check a case stands on ends only that case: the test program reports the failure and goes on
// to the next case, where reading the missing value would have crashed it and lost the rest of
// the run. The failing cases run only in a program of their own, which the check starts.
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace {

using quaymark::test_checks::nonNull;
using quaymark::test_checks::required;

struct Counter {
    int count = 0;
};

constexpr char childVariable[] = "QUAYMARK_REQUIRED_VALUE_CHILD";

class RequiredValueChild : public testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(childVariable))
            GTEST_SKIP() << "runs in the program RequiredValue.AFailedCheckEndsOnlyItsCaseAndTheRunGoesOn starts";
    }
};

TEST_F(RequiredValueChild, AMissingValueEndsTheCase)
{
    const std::optional<int> none;
    const int value = required(none, "the count");
    ADD_FAILURE() << "went on past the missing value " << value;
}

TEST_F(RequiredValueChild, ANullPointerEndsTheCase)
{
    Counter* none = nullptr;
    Counter* counter = nonNull(none, "the counter");
    ++counter->count;
    ADD_FAILURE() << "went on past the null pointer";
}

TEST_F(RequiredValueChild, TheNextCaseRuns)
{
    SUCCEED();
}

TEST(RequiredValue, AFailedCheckEndsOnlyItsCaseAndTheRunGoesOn)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child runs every case named, whatever shard or output this run was given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_FILTER", "GTEST_OUTPUT",
                             "GTEST_REPEAT", "GTEST_SHUFFLE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=RequiredValueChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray said = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 1) << said.toStdString();
    for (const char* line : {"[  FAILED  ] RequiredValueChild.AMissingValueEndsTheCase",
                             "[  FAILED  ] RequiredValueChild.ANullPointerEndsTheCase",
                             "[       OK ] RequiredValueChild.TheNextCaseRuns", "the count is missing",
                             "the counter is missing"})
        EXPECT_TRUE(said.contains(line)) << line << "\n" << said.toStdString();
    EXPECT_FALSE(said.contains("went on past")) << said.toStdString();
}

} // namespace
