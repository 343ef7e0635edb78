#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include "Platform/System/InMemorySystemLog.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <memory>
#include <thread>

using namespace quaymark;
using platform::InMemorySystemLog;
using platform::SystemLogType;

namespace {

class QuaymarkDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { QuaymarkDiagnostics::installSystemLog(&systemLog); }
    void TearDown() override { QuaymarkDiagnostics::installSystemLog(nullptr); }

    quaymark::testing::LogSince store;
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

namespace {

// System logs installed and destroyed while another thread logs: once an install returns no line
// goes to the log it replaced (the sanitizer build sees a write to a freed log otherwise).
TEST(QuaymarkDiagnosticsInstalling, ASystemLogReplacedWhileAnotherThreadLogsIsNoLongerWrittenTo)
{
    std::atomic<bool> done{false};
    std::atomic<int> lines{0};
    std::thread writer([&] {
        while (!done.load()) {
            QuaymarkDiagnostics::debug(QStringLiteral("a line from a pooled job"));
            lines.fetch_add(1);
        }
    });
    // Until the writer has written a good many lines while stores came and went.
    for (int i = 0; (i < 200 || lines.load() < 500) && i < 200000; ++i) {
        auto systemLog = std::make_unique<InMemorySystemLog>();
        QuaymarkDiagnostics::installSystemLog(systemLog.get());
        QuaymarkDiagnostics::installSystemLog(nullptr);
        systemLog.reset();
    }
    done = true;
    writer.join();
    EXPECT_GT(lines.load(), 0);
}

} // namespace
