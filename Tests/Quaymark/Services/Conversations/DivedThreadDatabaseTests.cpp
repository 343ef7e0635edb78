#include "DivedFixture.hpp"

namespace quaymark {
namespace {

using dived::ThreadRow;
using dived_fixture::DatabaseThread;
using dived_fixture::DivedFixture;

QStringList idsOf(const QList<ThreadRow>& rows)
{
    QStringList ids;
    for (const ThreadRow& row : rows)
        ids.append(row.id);
    return ids;
}

const ThreadRow* find(const QList<ThreadRow>& rows, const QString& id)
{
    for (const ThreadRow& row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

class DivedThreadIndexTest : public DivedFixture {};

TEST_F(DivedThreadIndexTest, LaterLinesReplaceEarlierOnesAndBadLinesAreSkipped)
{
    writeFile(divedPath("session_index.jsonl"),
              indexLine("a", "First name", "2026-02-01T10:00:00.000Z") + "not json\r"
                  + R"({"id":"b","thread_name":7,"updated_at":"2026-02-01T10:00:00Z"})" + "\xE2\x80\xA9"
                  + R"({"id":"c","thread_name":"no date"})" + "\r\n" + indexLine("a", "Second name", "2026-01-01T10:00:00.000Z")
                  + R"({"id":"d","thread_name":"","updated_at":"x","extra":[1]})");
    const auto index = makeService().readThreadIndex();
    EXPECT_EQ(index.keys().size(), 2);
    EXPECT_EQ(index.value("a").threadName, QStringLiteral("Second name"));
    EXPECT_EQ(index.value("a").updatedAt, QStringLiteral("2026-01-01T10:00:00.000Z"));
    EXPECT_TRUE(index.contains("d"));

    writeFile(divedPath("session_index.jsonl"), indexLine("a", "Name", "2026-02-01T10:00:00Z") + "\xFF\n");
    EXPECT_TRUE(makeService().readThreadIndex().isEmpty()) << "a file that is not UTF-8 gives no index";
}

TEST_F(DivedThreadIndexTest, FindsTheDatabasesInFixedOrder)
{
    EXPECT_TRUE(makeService().threadDatabaseURLs().isEmpty());
    writeThreadsDatabase(divedPath("sqlite/state_5.sqlite"), false, {});
    EXPECT_EQ(makeService().threadDatabaseURLs(), QStringList{divedPath("sqlite/state_5.sqlite")});
    writeThreadsDatabase(divedPath("state_5.sqlite"), false, {});
    EXPECT_EQ(makeService().threadDatabaseURLs(), (QStringList{divedPath("state_5.sqlite"), divedPath("sqlite/state_5.sqlite")}));
}

// Both table layouts: with and without thread_source and attached_thread_parent_id.
class DivedThreadDatabaseTest : public DivedFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool withSourceColumns() const { return GetParam(); }
    DatabaseThread thread(const QString& id, std::optional<qint64> updatedAtMs, std::optional<qint64> updatedAt = std::nullopt)
    {
        DatabaseThread t;
        t.id = id;
        t.title = QStringLiteral("DB ") + id;
        t.cwd = QStringLiteral("/p/") + id;
        t.updatedAtMs = updatedAtMs;
        t.updatedAt = updatedAt;
        return t;
    }
    QList<ThreadRow> read(const QList<DatabaseThread>& threads, const QStringList& paths = {}, const QSet<QString>& ids = {},
                          const DivedSidebarService::ThreadIndex& index = {})
    {
        writeThreadsDatabase(divedPath("state_5.sqlite"), withSourceColumns(), threads);
        const auto result = makeService().readThreads(divedPath("state_5.sqlite"), index, paths, ids);
        EXPECT_TRUE(result.isComplete);
        return result.rows;
    }
};

TEST_P(DivedThreadDatabaseTest, KeepsThreadsOfTheLast14DaysAndThoseTheSidebarNames)
{
    const qint64 day = 86400;
    QList<DatabaseThread> threads{
        thread("recent", msAgo(3600)),
        thread("old", msAgo(15 * day)),
        thread("old-project", msAgo(30 * day)),
        thread("old-id", msAgo(31 * day)),
        thread("edge", msAgo(14 * day)),
        thread("ms-wins", msAgo(day), ago(20 * day).toSecsSinceEpoch()),
        thread("seconds-only", std::nullopt, ago(2 * day).toSecsSinceEpoch()),
        thread("seconds-old", 0, ago(20 * day).toSecsSinceEpoch()),
        thread("undated-indexed", 0, 0),
        thread("undated", std::nullopt, 0),
        thread("undated-listed", std::nullopt, std::nullopt),
    };
    threads[2].cwd = "/projects/kept";
    DatabaseThread archived = thread("archived", msAgo(60));
    archived.archived = 1;
    DatabaseThread guardian = thread("guardian", msAgo(60));
    guardian.source = R"({"subagent":{"other":"guardian"}})";
    threads << archived << guardian;

    DivedSidebarService::ThreadIndex index;
    index.insert("undated-indexed", {"undated-indexed", "", stamp(ago(3 * day))});
    const auto rows = read(threads, {"/projects/kept", "/projects/kept"}, {"old-id", "undated-listed"}, index);
    EXPECT_EQ(idsOf(rows),
              (QStringList{"recent", "ms-wins", "edge", "old-project", "old-id", "undated-indexed", "seconds-only", "undated-listed"}));
    EXPECT_EQ(find(rows, "ms-wins")->updatedAt, ago(day));
    EXPECT_EQ(find(rows, "seconds-only")->updatedAt, ago(2 * day));
    EXPECT_EQ(find(rows, "undated-indexed")->updatedAt, ago(3 * day));
    EXPECT_EQ(find(rows, "undated-listed")->updatedAt, dived::distantPast());
}

TEST_P(DivedThreadDatabaseTest, StandaloneAndSubagentRules)
{
    DatabaseThread cli = thread("cli", msAgo(60));
    cli.source = "cli";
    DatabaseThread atlas = thread("atlas", msAgo(61));
    atlas.source = R"({"custom":"atlas"})";
    DatabaseThread other = thread("other", msAgo(62));
    other.source = "exec";
    DatabaseThread attached = thread("attached", msAgo(63));
    attached.attachedThreadParentID = "parent";
    DatabaseThread subagent = thread("subagent", msAgo(64));
    subagent.threadSource = "subagent";
    DatabaseThread user = thread("user", msAgo(65));
    user.threadSource = "user";
    const auto rows = read({cli, atlas, other, attached, subagent, user});

    const auto standalone = [&](const char* id) { return find(rows, id) ? find(rows, id)->isStandaloneConversation : std::nullopt; };
    EXPECT_EQ(standalone("cli"), true);
    EXPECT_EQ(standalone("atlas"), true);
    EXPECT_EQ(standalone("other"), false);
    EXPECT_EQ(standalone("user"), true);
    if (withSourceColumns()) {
        EXPECT_EQ(standalone("attached"), false);
        EXPECT_EQ(find(rows, "subagent"), nullptr);
    } else {
        EXPECT_EQ(standalone("attached"), true);
        EXPECT_EQ(standalone("subagent"), true);
    }
}

TEST_P(DivedThreadDatabaseTest, HostilePathsAndIdsAreValuesNotStatementText)
{
    const qint64 old = 40 * 86400;
    QList<DatabaseThread> threads{thread("obrien", msAgo(old)), thread("injected", msAgo(old)), thread("plain", msAgo(old)),
                                  thread("x' OR '1'='1", msAgo(old))};
    threads[0].cwd = "/Users/O'Brien/app";
    threads[1].cwd = "/a') OR 1=1 --";
    const auto rows = read(threads, {"/Users/O'Brien/app", "') OR 1=1 --", "/a') OR 1=1 --"}, {"x' OR '1'='1", "\"; DROP TABLE threads; --"});
    EXPECT_EQ(idsOf(rows), (QStringList{"obrien", "injected", "x' OR '1'='1"}));
    EXPECT_TRUE(read(threads).isEmpty()) << "empty sidebar lists match nothing";
}

TEST_P(DivedThreadDatabaseTest, IndexNamesReplaceTitlesWhenTheyHoldText)
{
    DivedSidebarService::ThreadIndex index;
    index.insert("blank", {"blank", " \n\t ", "2026-02-01T00:00:00Z"});
    index.insert("two-lines", {"two-lines", " Name\nsecond ", "2026-02-01T00:00:00Z"});
    DatabaseThread withFields = thread("fields", msAgo(60));
    withFields.preview = "preview";
    withFields.firstUserMessage = "hello";
    withFields.rolloutPath = "/r/fields.jsonl";
    const auto rows = read({thread("blank", msAgo(60)), thread("two-lines", msAgo(61)), withFields}, {}, {}, index);
    EXPECT_EQ(find(rows, "blank")->title, QStringLiteral("DB blank"));
    EXPECT_EQ(find(rows, "two-lines")->title, QStringLiteral(" Name\nsecond "));
    EXPECT_EQ(find(rows, "fields")->preview, QStringLiteral("preview"));
    EXPECT_EQ(find(rows, "fields")->firstUserMessage, QStringLiteral("hello"));
    EXPECT_EQ(find(rows, "fields")->rolloutPath, QStringLiteral("/r/fields.jsonl"));
    EXPECT_EQ(find(rows, "fields")->cwd, QStringLiteral("/p/fields"));
}

TEST_P(DivedThreadDatabaseTest, RecentRowsGetTheirReplyDate)
{
    const QString rollout = QDir(home.path()).filePath("rollout.jsonl");
    writeFile(rollout, R"({"timestamp":"2026-03-01T11:30:00.000Z","type":"response_item","payload":{"role":"assistant"}})" "\n");
    DatabaseThread recent = thread("recent", msAgo(600));
    recent.rolloutPath = rollout;
    DatabaseThread stale = thread("stale", msAgo(2 * 86400));
    stale.rolloutPath = rollout;
    const auto rows = read({recent, stale});
    EXPECT_EQ(find(rows, "recent")->lastAssistantResponseAt, QDateTime(QDate(2026, 3, 1), QTime(11, 30), QTimeZone::utc()));
    EXPECT_FALSE(find(rows, "stale")->lastAssistantResponseAt.has_value());
}

INSTANTIATE_TEST_SUITE_P(TableLayouts, DivedThreadDatabaseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithSourceColumns" : "WithoutSourceColumns"; });

class DivedThreadMergeTest : public DivedFixture {
protected:
    QString cachePath() const { return QDir(caches.path()).filePath("threads.json"); }
    DivedSidebarService service() { return makeService(5, cachePath()); }
    static DatabaseThread thread(const QString& id, qint64 ms, const QString& title = {})
    {
        DatabaseThread t;
        t.id = id;
        t.title = title.isEmpty() ? id : title;
        t.updatedAtMs = ms;
        return t;
    }
    ThreadRow cached(const QString& id, const QDateTime& updatedAt, const QString& title = QStringLiteral("cached"))
    {
        ThreadRow row;
        row.id = id;
        row.title = title;
        row.updatedAt = updatedAt;
        row.isStandaloneConversation = true;
        return row;
    }
};

TEST_F(DivedThreadMergeTest, WithoutDatabasesTheCacheIsReturnedAsStored)
{
    const QList<ThreadRow> stored{cached("old", ago(90 * 86400)), cached("new", ago(60))};
    writeFile(cachePath(), dived::encodeThreadRows(stored));
    const QByteArray before = readFile(cachePath());
    EXPECT_EQ(service().readThreads({}, {}, {}), stored);
    EXPECT_EQ(readFile(cachePath()), before);
}

TEST_F(DivedThreadMergeTest, LaterRowWinsAcrossDatabasesAndTiesKeepTheFirst)
{
    writeThreadsDatabase(divedPath("state_5.sqlite"), true,
                         {thread("both", msAgo(600), "home"), thread("tie", msAgo(300), "home"), thread("only-home", msAgo(100))});
    writeThreadsDatabase(divedPath("sqlite/state_5.sqlite"), false,
                         {thread("both", msAgo(60), "sqlite"), thread("tie", msAgo(300), "sqlite"), thread("only-sqlite", msAgo(300))});
    const auto rows = service().readThreads({}, {}, {});
    EXPECT_EQ(idsOf(rows), (QStringList{"both", "only-home", "only-sqlite", "tie"}));
    EXPECT_EQ(find(rows, "both")->title, QStringLiteral("sqlite"));
    EXPECT_EQ(find(rows, "tie")->title, QStringLiteral("home"));
    EXPECT_EQ(dived::decodeThreadRows(readFile(cachePath())), rows) << "a complete read is saved";
}

TEST_F(DivedThreadMergeTest, CompleteReadWithNoRowsReplacesTheCache)
{
    writeFile(cachePath(), dived::encodeThreadRows({cached("gone", ago(60))}));
    writeThreadsDatabase(divedPath("state_5.sqlite"), false, {thread("ancient", msAgo(100 * 86400))});
    EXPECT_TRUE(service().readThreads({}, {}, {}).isEmpty());
    EXPECT_EQ(readFile(cachePath()), "[]");
}

TEST_F(DivedThreadMergeTest, IncompleteReadsMergeWithTheCacheWithoutSavingIt)
{
    writeThreadsDatabase(divedPath("state_5.sqlite"), false, {thread("fresh", msAgo(60), "database"), thread("db-newer", msAgo(30))});
    writeFile(divedPath("sqlite/state_5.sqlite"), "this is no database");
    const QList<ThreadRow> stored{cached("fresh", ago(10)), cached("db-newer", ago(3600)), cached("cache-only", ago(50 * 86400))};
    writeFile(cachePath(), dived::encodeThreadRows(stored));
    const QByteArray before = readFile(cachePath());

    const auto rows = service().readThreads({}, {}, {});
    EXPECT_EQ(idsOf(rows), (QStringList{"fresh", "db-newer", "cache-only"}));
    EXPECT_EQ(find(rows, "fresh")->title, QStringLiteral("cached")) << "a strictly later cached row replaces the database row";
    EXPECT_EQ(find(rows, "db-newer")->title, QStringLiteral("db-newer"));
    EXPECT_EQ(readFile(cachePath()), before);
}

TEST_F(DivedThreadMergeTest, LockedDatabaseFallsBackOnTheCache)
{
    writeThreadsDatabase(divedPath("state_5.sqlite"), true, {thread("locked", msAgo(60))});
    const QList<ThreadRow> stored{cached("from-cache", ago(120))};
    writeFile(cachePath(), dived::encodeThreadRows(stored));
    const QByteArray before = readFile(cachePath());

    LockedDatabase lock(divedPath("state_5.sqlite"));
    ASSERT_TRUE(lock.isLocked());
    const DivedSidebarService reader = service();
    const auto result = reader.readThreads(divedPath("state_5.sqlite"), {}, {}, {});
    EXPECT_FALSE(result.isComplete);
    EXPECT_EQ(reader.readThreads({}, {}, {}), stored);
    EXPECT_EQ(readFile(cachePath()), before);
}

} // namespace
} // namespace quaymark
