#include "Foundation/SerialQueue.hpp"
#include "Services/QuickSwitches/Shell.hpp"

#include "Support/OwnPreferenceFolder.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

using namespace quaymark;

namespace quick_switch_shell_test {

TEST(ShellParseBool, ReadsTheToolsBooleanWords)
{
    struct Case {
        QString text;
        std::optional<bool> value;
    };
    const std::vector<Case> cases{
        {"YES\n", true}, {"true", true}, {"1", true}, {" 0 ", false}, {"No", false}, {"FALSE\n", false},
        {"2", std::nullopt}, {"", std::nullopt}, {"yes please", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shell::parseBool(c.text), c.value) << qPrintable(c.text);
}

class ShellDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tool.ok);
        ASSERT_TRUE(QFile::exists(Shell::defaultsProgram())) << "the tool is built beside the test program";
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30)); }
    quaymark::testing::OwnPreferenceFolder tool;
};

// Readers give the fallback for a missing key, an unreadable answer and a blank text; a text is
// returned trimmed with its letter case.
TEST_F(ShellDefaultsTest, ReadersFallBackOnEveryFailure)
{
    const QString domain = QStringLiteral("com.example.test");
    EXPECT_TRUE(QCoro::waitFor(Shell::boolDefaults(domain, QStringLiteral("missing"), true)));
    EXPECT_EQ(Shell::readStringDefaults(domain, QStringLiteral("missing"), QStringLiteral("Light")), QStringLiteral("Light"));
    tool.setValue(domain, QStringLiteral("odd"), "maybe\n");
    EXPECT_FALSE(QCoro::waitFor(Shell::boolDefaults(domain, QStringLiteral("odd"), false)));
    tool.setValue(domain, QStringLiteral("blank"), " \n\t\n");
    EXPECT_EQ(Shell::readStringDefaults(domain, QStringLiteral("blank"), QStringLiteral("Light")), QStringLiteral("Light"));
    tool.setValue(domain, QStringLiteral("style"), "  Dark\n");
    EXPECT_EQ(Shell::readStringDefaults(domain, QStringLiteral("style"), QStringLiteral("Light")), QStringLiteral("Dark"));

    // A tool that can reach no store: the reader falls back, the write fails with its words.
    tool.refuseWrites();
    EXPECT_TRUE(QCoro::waitFor(Shell::boolDefaults(domain, QStringLiteral("odd"), true)));
    const auto write = QCoro::waitFor(Shell::writeBoolDefaults(domain, QStringLiteral("odd"), true));
    ASSERT_FALSE(write.has_value());
    EXPECT_FALSE(write.error().text.isEmpty());
}

TEST_F(ShellDefaultsTest, AWriteCarriesTheToolsArgumentsAndItsFailure)
{
    const QString domain = QStringLiteral("com.example.test");
    ASSERT_TRUE(QCoro::waitFor(Shell::writeBoolDefaults(domain, QStringLiteral("flag"), true)).has_value());
    EXPECT_EQ(tool.value(domain, QStringLiteral("flag")), QByteArray("1")) << "stored as a boolean";
    EXPECT_TRUE(QCoro::waitFor(Shell::boolDefaults(domain, QStringLiteral("flag"), false)));
    ASSERT_TRUE(QCoro::waitFor(Shell::writeBoolDefaults(domain, QStringLiteral("flag"), false)).has_value());
    EXPECT_EQ(tool.value(domain, QStringLiteral("flag")), QByteArray("0"));
    tool.refuseWrites();
    const auto refused = QCoro::waitFor(Shell::writeBoolDefaults(domain, QStringLiteral("flag"), true));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text.trimmed(), QStringLiteral("Cannot write (com.example.test, flag)"));
}

// A child that never ends is killed at its time-out; one that writes far more than a pipe holds
// is read to its end; one that cannot start gives status 1 and a reason.
TEST(ShellRun, ChildrenEndWithTheirWholeOutputOrAreKilled)
{
    const Shell::ProcessResult stuck = Shell::runBlocking(QStringLiteral("/bin/sleep"), {QStringLiteral("600")}, std::chrono::milliseconds(300));
    EXPECT_EQ(stuck.status, 1);
    EXPECT_FALSE(stuck.output.isEmpty());

    const Shell::ProcessResult big = Shell::runBlocking(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' x; echo err >&2")});
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.output.size(), 1048576 + 4);
    EXPECT_TRUE(big.output.endsWith(QLatin1String("err\n")));

    const Shell::ProcessResult missing = Shell::runBlocking(QStringLiteral("/nonexistent/tool"), {});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.output.isEmpty());

    const Shell::ProcessResult notText = Shell::runBlocking(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '\\377\\376'; exit 3")});
    EXPECT_EQ(notText.status, 3);
    EXPECT_TRUE(notText.output.isEmpty());
}

// A child that never answers is ended at the limit the caller gave, which the answer names.
TEST(ShellRun, AChildIsEndedAtTheLimitItWasGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int limit : {300, 700}) {
        SCOPED_TRACE(limit);
        const QString pidFile = dir.filePath(QString::number(limit));
        const Shell::ProcessResult stuck = Shell::runBlocking(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), pidFile},
            std::chrono::milliseconds(limit));
        EXPECT_EQ(stuck.status, 1);
        EXPECT_TRUE(stuck.output.contains(QStringLiteral("within %1 ms").arg(limit))) << qPrintable(stuck.output);
        // A child slow enough to start on a busy machine may be ended before it wrote its number.
        QFile written(pidFile);
        const QByteArray number = written.open(QIODevice::ReadOnly) ? written.readAll().trimmed() : QByteArray();
        if (!number.isEmpty()) {
            const pid_t child = number.toInt();
            ASSERT_GT(child, 0);
            EXPECT_NE(::kill(child, 0), 0) << "the child is gone, reaped";
        }
    }
}

} // namespace quick_switch_shell_test
