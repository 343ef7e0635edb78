#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include "Platform/System/InMemorySystemLog.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;
using platform::InMemorySystemLog;
using platform::SystemLogType;

namespace {

class QuaymarkDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuaymarkDiagnostics::installStore(&store);
        QuaymarkDiagnostics::installSystemLog(&systemLog);
    }
    void TearDown() override
    {
        QuaymarkDiagnostics::installStore(nullptr);
        QuaymarkDiagnostics::installSystemLog(nullptr);
    }

    QTemporaryDir dir;
    ManualClock clock;
    DiagnosticLogStore store{dir.filePath("diagnostics.log"), clock, Duration(std::chrono::hours(1))};
    InMemorySystemLog systemLog;
};

TEST_F(QuaymarkDiagnosticsTest, RedactsBeforeStoringAndBeforeTheSystemLog)
{
    QuaymarkDiagnostics::info(QStringLiteral("open_url url=https://example.com/x?token=1 by ada@example.org"));
    const QString expected = QStringLiteral("open_url url=<redacted-url> by <redacted-email>");

    const auto snapshot = store.snapshot();
    ASSERT_EQ(snapshot.persistentEntries.size(), 1);
    EXPECT_TRUE(snapshot.persistentEntries[0].endsWith(QStringLiteral(" [INFO] ") + expected));
    ASSERT_EQ(systemLog.lines().size(), 1);
    EXPECT_EQ(systemLog.lines()[0], (InMemorySystemLog::Line{SystemLogType::Info, QStringLiteral("Diagnostics"), expected}));
}

TEST_F(QuaymarkDiagnosticsTest, LevelsGoToTheirListsAndSystemLogTypes)
{
    QuaymarkDiagnostics::debug(QStringLiteral("hover"));
    QuaymarkDiagnostics::error(QStringLiteral("Configuration save failed: disk full"));
    systemLog.setEnabled(SystemLogType::Info, false);
    QuaymarkDiagnostics::info(QStringLiteral("not in the system log"));

    const auto snapshot = store.snapshot();
    EXPECT_EQ(snapshot.ephemeralEntries.size(), 1);
    ASSERT_EQ(snapshot.persistentEntries.size(), 2);
    EXPECT_TRUE(snapshot.persistentEntries[0].contains(QLatin1String("[ERROR] Configuration save failed")));
    EXPECT_TRUE(snapshot.persistentEntries[1].contains(QLatin1String("[INFO] not in the system log")));
    const auto lines = systemLog.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].type, SystemLogType::Debug);
    EXPECT_EQ(lines[1].type, SystemLogType::Error);
}

TEST_F(QuaymarkDiagnosticsTest, FlushWritesWhatIsPending)
{
    QuaymarkDiagnostics::info(QStringLiteral("Application launch started"));
    QuaymarkDiagnostics::flush();
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("[INFO] Application launch started\n"));
}

} // namespace
