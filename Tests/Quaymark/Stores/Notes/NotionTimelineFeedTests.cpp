#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Stores/Notes/NotionTimelineFeed.hpp"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quaymark;

namespace notion_timeline_feed_test {

// Answers every read with the snapshot it is given, for the process it reads.
class ScriptedNotesReader final : public NotionSidebarReading {
public:
    QCoro::Task<NotionSidebarReadResult> read(qint32 pid, QSet<QUuid>, std::shared_ptr<NotionSidebarCancellation>) override
    {
        ++reads;
        if (!groups)
            co_return NotionSidebarReadResult::of(NotionSidebarReadResult::Kind::Unavailable);
        co_return NotionSidebarReadResult::of(NotionSidebarSnapshot{source(pid), *groups, false});
    }
    QCoro::Task<NotionSidebarOpenResult> open(NotionSidebarEntry entry, std::function<void()> prepare) override
    {
        opened.append(entry.id);
        if (prepare)
            prepare();
        co_return NotionSidebarOpenResult::TargetStale;
    }
    bool loadsFullTree() const override { return false; }
    std::optional<NotionSidebarChangeWatch> changeWatch(const NotionSidebarSource&) const override { return std::nullopt; }

    static NotionSidebarSource source(qint32 pid) { return {pid, QDateTime::fromSecsSinceEpoch(1000), "obsidian", "/v"}; }

    std::optional<QList<NotionSidebarGroup>> groups;
    int reads = 0;
    QList<QUuid> opened;
};

NotionSidebarEntry noteEntry(qint32 pid, const char* title, QList<QUuid> ancestors = {}, bool dated = true, bool children = false)
{
    NotionSidebarEntry entry;
    entry.id = QUuid::createUuidV5(QUuid(), QByteArray(title));
    entry.source = ScriptedNotesReader::source(pid);
    entry.title = QString::fromLatin1(title);
    entry.ancestors = std::move(ancestors);
    entry.hasChildren = children;
    if (dated)
        entry.editedAt = QDateTime::fromSecsSinceEpoch(5000);
    return entry;
}

class NotionTimelineFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reader->groups = QList<NotionSidebarGroup>{recents(101)};
        NotionTimelineFeed::Environment environment;
        environment.scheduler = &scheduler;
        environment.makeReader = [this] {
            ++readersMade;
            return reader;
        };
        environment.openResult = [this](NotionSidebarOpenResult result, bool obsidian) { reactions.append({result, obsidian}); };
        feed = std::make_unique<NotionTimelineFeed>(true, std::move(environment));
    }

    static NotionSidebarGroup recents(qint32 pid)
    {
        const NotionSidebarEntry parent = noteEntry(pid, "Parent", {}, true, true);
        return {NotionSidebarGroupKind::Recents, "Recents",
                {parent, noteEntry(pid, "Child", {parent.id}), noteEntry(pid, "Undated", {}, false), noteEntry(pid, "Plain")}};
    }

    void tick() { scheduler.advance(NotionSidebarStore::tickInterval); }

    QStringList titles() const
    {
        QStringList result;
        for (const NotionSidebarEntry& entry : feed->entries())
            result.append(entry.title);
        return result;
    }

    ManualScheduler scheduler;
    std::shared_ptr<ScriptedNotesReader> reader = std::make_shared<ScriptedNotesReader>();
    int readersMade = 0;
    QList<std::pair<NotionSidebarOpenResult, bool>> reactions;
    std::unique_ptr<NotionTimelineFeed> feed;
    NotionSidebarStore::BusyTest idle = [] { return false; };
};

TEST_F(NotionTimelineFeedTest, ListsTheTopLevelDatedRecentsWhileThePanelIsVisible)
{
    feed->update(std::nullopt, true, idle);
    EXPECT_EQ(feed->store(), nullptr) << "no process, no store";
    EXPECT_EQ(readersMade, 0);

    feed->update(101, true, idle);
    tick();
    EXPECT_EQ(titles(), QStringList({"Parent", "Plain"}));
    EXPECT_FALSE(feed->entries().first().hasChildren) << "the timeline never unfolds a note";

    NotionSidebarStore* store = feed->store();
    feed->update(101, false, idle);
    EXPECT_EQ(feed->store(), store) << "the same process keeps its store";
    const int reads = reader->reads;
    scheduler.advance(Duration(60000));
    EXPECT_EQ(reader->reads, reads) << "nothing is read while the panel is hidden";
    EXPECT_EQ(titles(), QStringList({"Parent", "Plain"})) << "the last list stays";
}

TEST_F(NotionTimelineFeedTest, PublishesOnlyChangedLists)
{
    QSignalSpy changes(feed.get(), &NotionTimelineFeed::entriesChanged);
    feed->update(101, true, idle);
    tick();
    ASSERT_EQ(changes.count(), 1);
    scheduler.advance(Duration(10000));
    EXPECT_GT(reader->reads, 1);
    EXPECT_EQ(changes.count(), 1) << "an equal list is not assigned again";

    reader->groups = QList<NotionSidebarGroup>{{NotionSidebarGroupKind::Files, "Files", {noteEntry(101, "File")}}};
    scheduler.advance(Duration(10000));
    EXPECT_TRUE(feed->entries().isEmpty()) << "a snapshot without recents lists nothing";
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(NotionTimelineFeedTest, FollowsARelaunchAndLetsGoWhenTheAppQuits)
{
    feed->update(101, true, idle);
    tick();
    ASSERT_FALSE(feed->entries().isEmpty());

    reader->groups = QList<NotionSidebarGroup>{recents(202)};
    feed->update(202, true, idle);
    EXPECT_EQ(readersMade, 2);
    EXPECT_EQ(feed->store()->pid(), 202);
    EXPECT_TRUE(feed->entries().isEmpty()) << "the new process has no notes until its first read";
    tick();
    ASSERT_EQ(feed->entries().size(), 2);
    EXPECT_EQ(feed->entries().first().source.pid, 202);

    feed->update(std::nullopt, true, idle);
    EXPECT_EQ(feed->store(), nullptr);
    EXPECT_TRUE(feed->entries().isEmpty());
}

TEST_F(NotionTimelineFeedTest, OpensOnlyNotesOfTheProcessFollowed)
{
    feed->update(101, true, idle);
    tick();
    const NotionSidebarEntry note = feed->entries().last();
    NotionSidebarEntry earlier = note;
    earlier.source.pid = 55;
    feed->open(earlier, {});
    EXPECT_TRUE(reader->opened.isEmpty());
    EXPECT_TRUE(reactions.isEmpty()) << "an open for another process calls nothing";

    int prepared = 0;
    feed->open(note.id, 101, [&] { ++prepared; });
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->opened, QList<QUuid>{note.id});
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions.first(), std::pair(NotionSidebarOpenResult::TargetStale, true));
}

TEST_F(NotionTimelineFeedTest, TheActivationFollowsThePanelAndTheProcess)
{
    std::optional<qint32> pid = 101;
    bool panelShown = true;
    NotionTimelineActivation activation(*feed, {[&] { return pid; }, [&] { return panelShown; }, idle});
    activation.appear();
    tick();
    ASSERT_NE(feed->store(), nullptr);
    EXPECT_TRUE(feed->store()->isActive());

    NotificationCenter::shared().post(QStringLiteral("Quaymark.panelDidHide"));
    EXPECT_FALSE(feed->store()->isActive());
    NotificationCenter::shared().post(QStringLiteral("Quaymark.panelDidShow"));
    EXPECT_TRUE(feed->store()->isActive());

    activation.disappear();
    EXPECT_FALSE(feed->store()->isActive());
    EXPECT_FALSE(feed->entries().isEmpty()) << "a view gone keeps the list";
    activation.appear();
    EXPECT_TRUE(feed->store()->isActive());

    pid.reset();
    activation.processMayHaveChanged();
    EXPECT_EQ(feed->store(), nullptr);
}

} // namespace notion_timeline_feed_test
