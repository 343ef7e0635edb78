#include "Services/Conversations/AIConversationFileMonitor.hpp"

#include "Quaymark/Services/FakeFileEvents.hpp"
#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quaymark {
namespace {

const QString monitorDived = QStringLiteral("com.openai.dived");
const QString monitorClaude = QStringLiteral("com.anthropic.claudefordesktop");
const QString monitorWorkBuddy = QStringLiteral("com.tencent.workbuddy.mac");
const QString monitorDSH = QStringLiteral("com.deepseek.dsh");

struct MonitorRelevanceCase {
    const char* bundleIdentifier;
    const char* relativePath; // below the home folder
    bool isRelevant;
};

class AIConversationMonitorRelevance : public ::testing::TestWithParam<MonitorRelevanceCase> {};

TEST_P(AIConversationMonitorRelevance, TellsWhichChangedPathsMatterPerAssistant)
{
    const MonitorRelevanceCase& c = GetParam();
    const QString home = QStringLiteral("/home/someone");
    const auto sources = AIConversationFileMonitor::sources(home);
    const auto source = sources.find(QString::fromLatin1(c.bundleIdentifier));
    ASSERT_NE(source, sources.end());
    EXPECT_EQ(source->second.isRelevant(home + u'/' + QString::fromUtf8(c.relativePath)), c.isRelevant) << c.relativePath;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AIConversationMonitorRelevance,
    ::testing::Values(
        MonitorRelevanceCase{"com.openai.dived", ".dived/state_5.sqlite", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/sqlite/state_5.sqlite-wal", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/.dived-global-state.json", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/session_index.jsonl", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/process_manager/chat_processes.json", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/sessions/2026/11/12/rollout-x.jsonl", true},
        MonitorRelevanceCase{"com.openai.dived", ".dived/log/dived-tui.log", false},
        MonitorRelevanceCase{"com.openai.dived", ".dived/old_state_5.sqlite", false},
        MonitorRelevanceCase{"com.openai.dived", ".dived/chat_processes.json.tmp", false},
        MonitorRelevanceCase{"com.anthropic.claudefordesktop",
                             ".config/Claude/Local Storage/leveldb/000003.log", true},
        MonitorRelevanceCase{"com.anthropic.claudefordesktop",
                             ".config/Claude/claude-code-sessions/a/local_1.json", true},
        MonitorRelevanceCase{"com.anthropic.claudefordesktop", ".config/Claude/claude_desktop_config.json",
                             true},
        MonitorRelevanceCase{"com.anthropic.claudefordesktop", ".config/Claude/Cache/data_0", false},
        MonitorRelevanceCase{"com.anthropic.claudefordesktop", ".config/Claude/Local Storage/other",
                             false},
        MonitorRelevanceCase{"com.tencent.workbuddy.mac", ".workbuddy/workbuddy.db-wal", true},
        MonitorRelevanceCase{"com.tencent.workbuddy.mac", ".workbuddy/storage/u/global/conversations.json", true},
        MonitorRelevanceCase{"com.tencent.workbuddy.mac", ".workbuddy/storage/skeleton/account-snapshot.json", true},
        MonitorRelevanceCase{"com.tencent.workbuddy.mac", ".workbuddy/logs/main.log", false},
        MonitorRelevanceCase{"com.deepseek.dsh", ".dsh/storages/anything/at/all", true}));

struct AIConversationMonitorFixture : ::testing::Test {
    QTemporaryDir temporary;
    QString home = QDir::cleanPath(temporary.path());
    std::shared_ptr<FakeFileEvents> events = std::make_shared<FakeFileEvents>();
    ManualScheduler scheduler;
    QStringList reported;
    AIConversationFileMonitor monitor{home, events, scheduler, [this](const QString& id) { reported.append(id); }};

    QString folder(const QString& relative)
    {
        QDir(home).mkpath(relative);
        return home + u'/' + relative;
    }
    static void settle()
    {
        FileChangeWatcher::sharedQueue().waitUntilIdle();
        QCoreApplication::processEvents();
    }
    static void write(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("x");
    }
};

TEST_F(AIConversationMonitorFixture, WatchesOnlyKnownAssistantsWhoseFolderExists)
{
    monitor.watch({monitorDSH, QStringLiteral("com.google.Chrome")});
    EXPECT_FALSE(monitor.isWatching(monitorDSH));
    EXPECT_FALSE(monitor.isWatching(QStringLiteral("com.google.Chrome")));
    EXPECT_EQ(events->createdCount(), 0);

    folder(QStringLiteral(".dsh/storages"));
    monitor.watch({monitorDSH, QStringLiteral("com.google.Chrome")});
    EXPECT_TRUE(monitor.isWatching(monitorDSH));
    settle();
    EXPECT_EQ(events->watchedPaths(), QStringList{home + QStringLiteral("/.dsh/storages")});
}

TEST_F(AIConversationMonitorFixture, ReportsTheAssistantWhoseRelevantFilesChangedOncePerBatch)
{
    const QString dived = folder(QStringLiteral(".dived"));
    const QString claude = folder(QStringLiteral(".config/Claude/Local Storage/leveldb"));
    monitor.watch({monitorDived, monitorClaude});
    settle();

    // Outside the Dived tests: nothing.
    write(dived + QStringLiteral("/notes.txt"));
    events->fire(dived);
    settle();
    scheduler.advance(seconds(1));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(monitor.changed.isEmpty());

    write(dived + QStringLiteral("/state_5.sqlite"));
    write(dived + QStringLiteral("/state_5.sqlite-wal"));
    events->fire(dived);
    settle();
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(reported, QStringList{monitorDived});

    write(claude + QStringLiteral("/000003.log"));
    events->fire(claude);
    settle();
    write(dived + QStringLiteral("/state_5.sqlite"));
    events->fire(dived);
    settle();
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(reported, (QStringList{monitorDived, monitorClaude, monitorDived}));
    EXPECT_EQ(monitor.changed, (QSet<QString>{monitorDived, monitorClaude}));
}

TEST_F(AIConversationMonitorFixture, TheEmptySetStopsEveryWatchAndKeepsWhatChanged)
{
    const QString dsh = folder(QStringLiteral(".dsh/storages/sessions"));
    folder(QStringLiteral(".workbuddy"));
    monitor.watch({monitorDSH, monitorWorkBuddy});
    settle();
    const int created = events->createdCount();
    // The same set again neither stops nor restarts a watcher.
    monitor.watch({monitorWorkBuddy, monitorDSH});
    settle();
    EXPECT_EQ(events->createdCount(), created);

    write(dsh + QStringLiteral("/s1.json"));
    events->fire(dsh);
    settle();
    scheduler.advance(FileChangeWatcher::latency);
    ASSERT_EQ(monitor.changed, QSet<QString>{monitorDSH});

    monitor.watch({});
    settle();
    EXPECT_FALSE(monitor.isWatching(monitorDSH));
    EXPECT_FALSE(monitor.isWatching(monitorWorkBuddy));
    EXPECT_TRUE(events->watchedPaths().isEmpty());
    EXPECT_EQ(monitor.changed, QSet<QString>{monitorDSH});
}

TEST_F(AIConversationMonitorFixture, AnOwnerMayStopWatchingFromItsCallback)
{
    const QString dsh = folder(QStringLiteral(".dsh/storages"));
    AIConversationFileMonitor* self = nullptr;
    AIConversationFileMonitor stopping{home, events, scheduler, [&](const QString&) { self->watch({}); }};
    self = &stopping;
    stopping.watch({monitorDSH});
    settle();
    write(dsh + QStringLiteral("/s.json"));
    events->fire(dsh);
    settle();
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_FALSE(stopping.isWatching(monitorDSH));
    EXPECT_EQ(stopping.changed, QSet<QString>{monitorDSH});
}

} // namespace
} // namespace quaymark
