#include "Processes/ProcessStatus.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace quaymark::platform;

namespace {

TEST(ProcessStatus, ReadsTheParentAndStartTimeAfterTheCommandName)
{
    const QByteArray tail = " S 77 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 123456 1000 50 18446744073709551615";
    struct Case {
        const char* what;
        QByteArray line;
        std::optional<ProcessStatus> expected;
    };
    const Case cases[] = {
        {"a plain name", "42 (editor)" + tail, ProcessStatus{77, 123456}},
        {"spaces and parentheses in the name", "42 (a) b (c) d)" + tail, ProcessStatus{77, 123456}},
        {"a name that fakes the fields", "42 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 999)" + tail, ProcessStatus{77, 123456}},
        {"no name", "42 editor" + tail, std::nullopt},
        {"too few fields", "42 (editor) S 77 1 1", std::nullopt},
        {"a parent that is no number", "42 (editor) S x 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 123456", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_status::parse(c.line), c.expected) << c.what;
}

TEST(ProcessStatus, AChildDescendsFromItsParentAndNotTheOtherWay)
{
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleeper.isEmpty());
    QProcess child;
    child.start(sleeper, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const qint32 childPid = qint32(child.processId());
    const qint32 self = qint32(::getpid());

    EXPECT_EQ(process_status::read(childPid).value_or(ProcessStatus{}).parentPid, self);
    EXPECT_TRUE(process_status::descendsFrom(childPid, self));
    EXPECT_TRUE(process_status::descendsFrom(self, self));
    EXPECT_FALSE(process_status::descendsFrom(self, childPid));
    EXPECT_FALSE(process_status::descendsFrom(0, self));
    child.kill();
    child.waitForFinished(10000);
}

} // namespace
