// The Notion cache opens in place read-only, runs its statements inside a budget and a
// cancellation that reach into a running statement, and names every failure as a read result.
#include "Quaymark/Services/Notes/NotionTestCache.hpp"

#include <QFileInfo>

#include <sqlite3.h>

using namespace quaymark;

namespace notion_cache_database_test {

using namespace quaymark::notion_test;

using CacheResultKind = NotionSidebarReadResult::Kind;

// A statement that runs until something interrupts it (or, far later, ends by itself).
const QString endlessStatement = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<200000000) SELECT count(*) FROM n");

TEST(NotionCacheDatabase, FailureCodesMapCancellationFirstThenDenialThenLocks)
{
    struct Case {
        int code;
        bool cancelled;
        int systemErrno;
        CacheResultKind expected;
    };
    const Case cases[] = {
        {SQLITE_INTERRUPT, true, 0, CacheResultKind::Cancelled},    {SQLITE_BUSY, true, 13, CacheResultKind::Cancelled},
        {SQLITE_CANTOPEN, false, 13, CacheResultKind::PermissionRequired}, {SQLITE_IOERR, false, 1, CacheResultKind::PermissionRequired},
        {SQLITE_BUSY, false, 0, CacheResultKind::Busy},             {SQLITE_LOCKED, false, 0, CacheResultKind::Busy},
        {SQLITE_INTERRUPT, false, 0, CacheResultKind::Busy},        {SQLITE_ERROR, false, 0, CacheResultKind::SchemaUnavailable},
        {SQLITE_OK, false, 0, CacheResultKind::SchemaUnavailable},  {SQLITE_CORRUPT, false, 2, CacheResultKind::SchemaUnavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotionCacheDatabase::failureFor(c.code, c.cancelled, c.systemErrno).result, c.expected)
            << "code " << c.code << " cancelled " << c.cancelled << " errno " << c.systemErrno;
    }
}

TEST(NotionCacheDatabase, OpeningFailsWithoutTouchingAMissingOrCancelledCache)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("notion.db");
    auto absent = NotionCacheDatabase::open(missing, std::make_shared<NotionSidebarCancellation>());
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().result, CacheResultKind::CacheUnavailable);
    // Read-only: no empty cache appears where there was none.
    EXPECT_FALSE(QFileInfo::exists(missing));

    NotionTestFolder folder;
    folder.write();
    auto cancellation = std::make_shared<NotionSidebarCancellation>();
    cancellation->cancel();
    auto cancelled = NotionCacheDatabase::open(folder.databasePath(), cancellation);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().result, CacheResultKind::Cancelled);

    auto spent = NotionCacheDatabase::open(folder.databasePath(), std::make_shared<NotionSidebarCancellation>(), 0.0);
    ASSERT_FALSE(spent.has_value());
    EXPECT_EQ(spent.error().result, CacheResultKind::Busy);
}

TEST(NotionCacheDatabase, StatementsGiveRowsOfOptionalTextsOrTheirFailure)
{
    NotionTestFolder folder;
    NotionCacheBuilder::Block untitled = page(1, QStringLiteral("x"));
    untitled.properties = std::nullopt;
    folder.cache.blocks << untitled;
    folder.write();
    auto database = folder.open();
    ASSERT_TRUE(database);

    auto rows = database->query(QStringLiteral("SELECT id, properties, alive FROM block WHERE id=?"), {pageID(1)});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first(), (NotionCacheRow{pageID(1), std::nullopt, QStringLiteral("1")}));

    auto none = database->query(QStringLiteral("SELECT id FROM block WHERE id=?"), {pageID(9)});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    auto noPage = database->page(pageID(9), NotionSidebarSource{1, std::nullopt, user, space});
    ASSERT_TRUE(noPage.has_value());
    EXPECT_FALSE(noPage->has_value());

    // A value never becomes part of the statement: a quote in it is just a character.
    auto injected = database->query(QStringLiteral("SELECT id FROM block WHERE id=?"), {QStringLiteral("x' OR '1'='1")});
    ASSERT_TRUE(injected.has_value());
    EXPECT_TRUE(injected->isEmpty());

    for (const QString& bad : {QString(), QStringLiteral("SELECT nothing FROM block"), QStringLiteral("SELECT * FROM absent")}) {
        auto failed = database->query(bad);
        ASSERT_FALSE(failed.has_value()) << qPrintable(bad);
        EXPECT_EQ(failed.error().result, CacheResultKind::SchemaUnavailable) << qPrintable(bad);
    }
    // Nothing is written: the connection is read-only.
    auto write = database->query(QStringLiteral("DELETE FROM block"));
    EXPECT_FALSE(write.has_value());
}

// A statement is prepared once per connection and run again: each run binds only its own
// arguments, whatever the last run left (rows not read, a failure, other statements between).
TEST(NotionCacheDatabase, AStatementRunAgainAnswersForItsOwnArgumentsOnly)
{
    NotionTestFolder folder;
    for (int i = 1; i <= 3; ++i)
        folder.cache.blocks << page(i, QStringLiteral("Page %1").arg(i));
    folder.write();
    auto database = folder.open();
    ASSERT_TRUE(database);
    const QString byID = QStringLiteral("SELECT id FROM block WHERE id=? OR id=?");
    const auto ids = [&](const QStringList& arguments) {
        QStringList found;
        if (auto rows = database->query(byID, arguments))
            for (const NotionCacheRow& row : *rows)
                found << row.value(0).value_or(QString());
        found.sort();
        return found;
    };
    EXPECT_EQ(ids({pageID(1), pageID(2)}), (QStringList{pageID(1), pageID(2)}));
    // One argument of two: the second "?" is no longer the last run's value.
    EXPECT_EQ(ids({pageID(3)}), QStringList{pageID(3)});
    // A failed statement and more other statements than the connection keeps, in between.
    EXPECT_FALSE(database->query(QStringLiteral("SELECT * FROM absent")).has_value());
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(database->query(QStringLiteral("SELECT %1").arg(i)).has_value());
    EXPECT_EQ(ids({pageID(2), pageID(9)}), QStringList{pageID(2)});
    for (int i = 1; i <= 3; ++i) {
        auto row = database->page(pageID(i), NotionSidebarSource{1, std::nullopt, user, space});
        ASSERT_TRUE(row.has_value() && row->has_value()) << i;
        EXPECT_EQ((**row).value(0), NotionCacheBuilder::richText(QStringLiteral("Page %1").arg(i)));
    }
}

TEST(NotionCacheDatabase, PageRowsComeOnlyForVisiblePagesOfTheSourcesUserAndSpace)
{
    NotionTestFolder folder;
    NotionCacheBuilder::Block withChild = page(1, QStringLiteral("Parent"), std::nullopt, {2});
    withChild.format = QStringLiteral("{\"page_icon\":\"🚀\"}");
    NotionCacheBuilder::Block child = page(2, QStringLiteral("Child"), 1);
    NotionCacheBuilder::Block hidden = page(3, QStringLiteral("Hidden"));
    hidden.role = QStringLiteral("none");
    NotionCacheBuilder::Block gone = page(4, QStringLiteral("Gone"));
    gone.alive = 0;
    NotionCacheBuilder::Block text = page(5, QStringLiteral("Paragraph"));
    text.type = QStringLiteral("text");
    NotionCacheBuilder::Block inCollection = page(6, QStringLiteral("x"));
    inCollection.type = QStringLiteral("collection_view_page");
    inCollection.properties = std::nullopt;
    inCollection.format = QStringLiteral("{\"collection_pointer\":{\"id\":\"eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee\"}}");
    folder.cache.blocks << withChild << child << hidden << gone << text << inCollection;
    folder.cache.collections.append({QStringLiteral("eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee"),
                                     NotionCacheBuilder::richText(QStringLiteral("Tasks")), QStringLiteral("📋"), user, 1});
    folder.write();
    auto database = folder.open();
    ASSERT_TRUE(database);
    const NotionSidebarSource source{1, std::nullopt, user, space};

    auto parent = database->page(pageID(1), source);
    ASSERT_TRUE(parent.has_value() && parent->has_value());
    EXPECT_EQ((**parent).value(0), NotionCacheBuilder::richText(QStringLiteral("Parent")));
    EXPECT_EQ((**parent).value(1), QStringLiteral("🚀"));
    EXPECT_EQ((**parent).value(2), QStringLiteral("1"));
    EXPECT_EQ((**parent).value(3), NotionCacheBuilder::idList({pageID(2)}));
    auto leaf = database->page(pageID(2), source);
    ASSERT_TRUE(leaf.has_value() && leaf->has_value());
    EXPECT_EQ((**leaf).value(2), QStringLiteral("0"));
    auto collection = database->page(pageID(6), source);
    ASSERT_TRUE(collection.has_value() && collection->has_value());
    EXPECT_EQ((**collection).value(0), NotionCacheBuilder::richText(QStringLiteral("Tasks")));
    EXPECT_EQ((**collection).value(1), QStringLiteral("📋"));

    for (int invisible : {3, 4, 5}) {
        auto row = database->page(pageID(invisible), source);
        ASSERT_TRUE(row.has_value());
        EXPECT_FALSE(row->has_value()) << invisible;
    }
    for (const NotionSidebarSource& other : {NotionSidebarSource{1, std::nullopt, otherUser, space},
                                             NotionSidebarSource{1, std::nullopt, user, otherSpace}}) {
        auto row = database->page(pageID(1), other);
        ASSERT_TRUE(row.has_value());
        EXPECT_FALSE(row->has_value());
    }
}

// A cancellation set while a statement runs stops it inside SQLite, and reads as cancelled.
void cancelFromInside(sqlite3_context* context, int, sqlite3_value**)
{
    static_cast<NotionSidebarCancellation*>(sqlite3_user_data(context))->cancel();
    sqlite3_result_int(context, 1);
}

TEST(NotionCacheDatabase, ARunningStatementEndsWhenCancelledOrWhenTheBudgetIsSpent)
{
    NotionTestFolder folder;
    folder.write();
    auto cancellation = std::make_shared<NotionSidebarCancellation>();
    auto database = folder.open(cancellation, 600.0);
    ASSERT_TRUE(database);
    ASSERT_EQ(sqlite3_create_function(database->handle(), "cancel_now", 0, SQLITE_UTF8, cancellation.get(), cancelFromInside,
                                      nullptr, nullptr),
              SQLITE_OK);
    auto cancelled = database->query(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<200000000) "
        "SELECT count(*) FROM n WHERE x=1000 AND cancel_now()=1 OR x=200000000"));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().result, CacheResultKind::Cancelled);

    auto shortBudget = folder.open(nullptr, 0.05);
    ASSERT_TRUE(shortBudget);
    auto spent = shortBudget->query(endlessStatement);
    ASSERT_FALSE(spent.has_value());
    EXPECT_EQ(spent.error().result, CacheResultKind::Busy);
    // Once spent, later statements fail before they start.
    auto after = shortBudget->query(QStringLiteral("SELECT 1"));
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error().result, CacheResultKind::Busy);
}

TEST(NotionCacheDatabase, ACacheLockedByItsWriterReadsAsBusy)
{
    NotionTestFolder folder;
    folder.write();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.databasePath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto database = NotionCacheDatabase::open(folder.databasePath(), std::make_shared<NotionSidebarCancellation>(), 30.0);
    if (database) {
        auto rows = (*database)->query(QStringLiteral("SELECT count(*) FROM block"));
        ASSERT_FALSE(rows.has_value());
        EXPECT_EQ(rows.error().result, CacheResultKind::Busy);
    } else {
        EXPECT_EQ(database.error().result, CacheResultKind::Busy);
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

} // namespace notion_cache_database_test
