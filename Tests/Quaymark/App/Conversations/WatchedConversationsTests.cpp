#include "App/Conversations/WatchedConversations.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/FakeFileEvents.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quaymark {
namespace {

class WatchedConversationsReader final : public ConversationsSeam {
public:
    void read(Assistant assistant, const ReadInputs&, Done done) override
    {
        reads.append(assistant);
        DivedSidebarProjectInfo project;
        project.id = QStringLiteral("dsh:p");
        done({project});
    }
    bool hasChanged(const QString&) const override { return false; }
    void clearChanged(const QString&) override {}
    bool isWatched(const QString&) const override { return false; }
    void watch(const QSet<QString>&) override {}
    QList<Assistant> reads;
};

TEST(WatchedConversations, ReadsThroughTheReaderAndReportsChangesOfTheWatchedFolders)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".dsh/storages")));
    auto reader = std::make_shared<WatchedConversationsReader>();
    auto events = std::make_shared<FakeFileEvents>();
    ManualScheduler scheduler;
    WatchedConversations conversations(reader, home.path(), events, scheduler);
    QStringList reported;
    conversations.setChangeHandler([&](const QString& id) {
        // The change is in the set by the time the handler runs.
        EXPECT_TRUE(conversations.hasChanged(id));
        reported.append(id);
    });

    QList<DivedSidebarProjectInfo> read;
    conversations.read(ConversationsSeam::Assistant::DSH, {}, [&](QList<DivedSidebarProjectInfo> projects) { read = projects; });
    EXPECT_EQ(reader->reads, QList<ConversationsSeam::Assistant>{ConversationsSeam::Assistant::DSH});
    ASSERT_EQ(read.size(), 1);

    const QString dsh = QDir::cleanPath(home.path()) + QStringLiteral("/.dsh/storages");
    conversations.watch({QStringLiteral("com.deepseek.dsh")});
    EXPECT_TRUE(conversations.isWatched(QStringLiteral("com.deepseek.dsh")));
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    QFile file(dsh + QStringLiteral("/workspace.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    events->fire(dsh);
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    QCoreApplication::processEvents();
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(reported, QStringList{QStringLiteral("com.deepseek.dsh")});
    conversations.clearChanged(QStringLiteral("com.deepseek.dsh"));
    EXPECT_FALSE(conversations.hasChanged(QStringLiteral("com.deepseek.dsh")));

    conversations.watch({});
    EXPECT_FALSE(conversations.isWatched(QStringLiteral("com.deepseek.dsh")));
}

} // namespace
} // namespace quaymark
