#include "App/Conversations/AssistantConversationReaders.hpp"
#include "App/Conversations/DemoAssistantHome.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <unistd.h>

namespace quaymark {
namespace {

using Assistant = ConversationsSeam::Assistant;

// "project id: thread id, thread id" per project, in display order.
QStringList describeProjects(const QList<DivedSidebarProjectInfo>& projects)
{
    QStringList lines;
    for (const DivedSidebarProjectInfo& project : projects) {
        QStringList threads;
        for (const DivedSidebarThreadInfo& thread : project.threads)
            threads << thread.id;
        lines << project.id + QStringLiteral(": ") + threads.join(QStringLiteral(", "));
    }
    return lines;
}

class DemoAssistantHomeTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 30), QTimeZone::utc())};

    AssistantConversationReaders readers()
    {
        AssistantConversationReaders::Options options;
        options.home = folder.filePath(QStringLiteral("home"));
        options.cacheFolder = folder.filePath(QStringLiteral("caches"));
        options.clock = &clock;
        return AssistantConversationReaders(std::move(options));
    }
    const DivedSidebarThreadInfo* find(const QList<DivedSidebarProjectInfo>& projects, const QString& id)
    {
        for (const DivedSidebarProjectInfo& project : projects)
            for (const DivedSidebarThreadInfo& thread : project.threads)
                if (thread.id == id)
                    return &thread;
        return nullptr;
    }
};

TEST_F(DemoAssistantHomeTest, TheRealReadersListTheDemoConversationsOfEveryAssistant)
{
    ASSERT_TRUE(DemoAssistantHome::write(folder.filePath(QStringLiteral("home")), clock.now(), getpid()));
    AssistantConversationReaders reader = readers();

    const auto dived = reader.snapshot(Assistant::Dived, {});
    EXPECT_EQ(describeProjects(dived), QStringList({"custom-section:travel: thread-lisbon",
                                                    "path:/home/demo/Projects/Quaymark: thread-refresh-loop, "
                                                    "thread-release-checklist, thread-icon-grid"}));
    ASSERT_TRUE(find(dived, QStringLiteral("thread-refresh-loop")));
    EXPECT_TRUE(find(dived, QStringLiteral("thread-refresh-loop"))->isRunning) << "its process is this one";
    EXPECT_TRUE(find(dived, QStringLiteral("thread-release-checklist"))->isMarkedUnreadInApp);
    EXPECT_EQ(find(dived, QStringLiteral("thread-icon-grid"))->updatedAt, clock.now().addSecs(-190 * 60));

    ConversationsSeam::ReadInputs claudeInputs;
    claudeInputs.viewedUntil = clock.now().addSecs(-3600);
    const auto claude = reader.snapshot(Assistant::Claude, claudeInputs);
    EXPECT_EQ(describeProjects(claude).join('\n').count(QStringLiteral("claude-session-")), 3) << describeProjects(claude).join('\n').toStdString();
    ASSERT_TRUE(find(claude, QStringLiteral("claude-session-tests")));
    EXPECT_EQ(find(claude, QStringLiteral("claude-session-tests"))->title, QStringLiteral("Table tests for the gates"));

    const auto dsh = reader.snapshot(Assistant::DSH, {});
    EXPECT_EQ(describeProjects(dsh).join('\n').count(QStringLiteral("dsh-")), 3) << describeProjects(dsh).join('\n').toStdString();
    ASSERT_TRUE(find(dsh, QStringLiteral("dsh-trip-budget")));
    EXPECT_EQ(find(dsh, QStringLiteral("dsh-trip-budget"))->title, QStringLiteral("Trip budget"));

    const auto workBuddy = reader.snapshot(Assistant::WorkBuddy, {});
    ASSERT_TRUE(find(workBuddy, QStringLiteral("workbuddy-weekly-report")));
    EXPECT_TRUE(find(workBuddy, QStringLiteral("workbuddy-weekly-report"))->isUnread);
    EXPECT_TRUE(find(workBuddy, QStringLiteral("workbuddy-slides")));
}

TEST_F(DemoAssistantHomeTest, WritingAgainRedatesTheDemoAndKeepsTheUsersOwnFiles)
{
    const QString home = folder.filePath(QStringLiteral("home"));
    ASSERT_TRUE(DemoAssistantHome::write(home, clock.now(), getpid()));
    const QString added = QDir(home).filePath(QStringLiteral(".config/Claude/claude-code-sessions/local_added.json"));
    {
        QFile file(added);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"sessionId": "added", "title": "Added by hand", "cwd": "/home/demo/Projects/Quaymark", "lastActivityAt": )"
                   + QByteArray::number(clock.now().toMSecsSinceEpoch()) + "}");
    }
    clock.advance(std::chrono::hours(5));
    ASSERT_TRUE(DemoAssistantHome::write(home, clock.now(), getpid()));
    AssistantConversationReaders reader = readers();
    const auto claude = reader.snapshot(Assistant::Claude, {});
    ASSERT_TRUE(find(claude, QStringLiteral("added")));
    ASSERT_TRUE(find(claude, QStringLiteral("claude-session-tests")));
    EXPECT_EQ(find(claude, QStringLiteral("claude-session-tests"))->updatedAt, clock.now().addSecs(-12 * 60));
}

TEST_F(DemoAssistantHomeTest, AReadAnswersOnTheMainThreadAfterThePreparationRanOnce)
{
    int prepared = 0;
    AssistantConversationReaders::Options options;
    options.home = folder.filePath(QStringLiteral("home"));
    options.cacheFolder = folder.filePath(QStringLiteral("caches"));
    options.clock = &clock;
    options.prepare = [&] {
        ++prepared;
        (void)DemoAssistantHome::write(folder.filePath(QStringLiteral("home")), clock.now(), getpid());
    };
    AssistantConversationReaders reader(std::move(options));
    QList<QList<DivedSidebarProjectInfo>> answers;
    QList<bool> onMainThread;
    for (const Assistant assistant : {Assistant::Dived, Assistant::DSH, Assistant::WorkBuddy, Assistant::Dived})
        reader.read(assistant, {}, [&](QList<DivedSidebarProjectInfo> projects) {
            onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
            answers << projects;
        });
    ASSERT_TRUE(::waitUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(onMainThread, QList<bool>({true, true, true, true}));
    for (const auto& projects : answers)
        EXPECT_FALSE(projects.isEmpty());
}

} // namespace
} // namespace quaymark
