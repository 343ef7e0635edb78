#include "Storage/SqliteDatabase.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quaymark;

namespace {

// A database written with the plain C interface, as another application would.
sqlite3* createDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "create table t (name text, n integer);"
                               "insert into t values ('a', 1), ('b', 2), (null, 3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    return db;
}

TEST(SqliteDatabase, ReadsWithBoundParametersAndNeverWrites)
{
    QTemporaryDir dir;
    // A name with characters a URI would misread stays one literal file name.
    const QString path = dir.filePath("app data #1?x=y.db");
    sqlite3_close(createDatabase(path));

    auto db = SqliteDatabase::openReadOnly(path);
    ASSERT_TRUE(db.has_value()) << db.error().message.toStdString();
    auto select = db->prepare("select name, n from t where n >= ? order by n");
    ASSERT_TRUE(select);
    ASSERT_TRUE(select->bind(1, qint64(2)));
    ASSERT_EQ(select->step(), true);
    EXPECT_EQ(select->text(0), QString("b"));
    ASSERT_EQ(select->step(), true);
    EXPECT_EQ(select->text(0), std::nullopt);
    EXPECT_EQ(select->int64(1), 3);
    EXPECT_EQ(select->step(), false);

    auto write = db->prepare("insert into t values ('c', 4)");
    ASSERT_TRUE(write);
    EXPECT_EQ(write->step().error().code, SQLITE_READONLY);

    // A value with quotes binds as data, never as SQL.
    auto quoted = db->prepare("select count(*) from t where name = ?");
    ASSERT_TRUE(quoted->bind(1, QString("a' or '1'='1")));
    ASSERT_EQ(quoted->step(), true);
    EXPECT_EQ(quoted->int64(0), 0);

    // The library keeps no memory statistics in this process: its allocations take no lock
    // that two threads reading at once would wait on.
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST(SqliteDatabase, MissingFilesAreNotCreated)
{
    QTemporaryDir dir;
    EXPECT_FALSE(SqliteDatabase::openReadOnly(dir.filePath("absent.db")).has_value());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.db")));
}

TEST(SqliteDatabase, AWriterHoldingTheLockDelaysReadsByTheBusyTimeOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.db");
    sqlite3* writer = createDatabase(path);
    ASSERT_EQ(sqlite3_exec(writer, "begin exclusive; insert into t values ('c', 4);", nullptr, nullptr, nullptr), SQLITE_OK);

    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(300);
    auto db = SqliteDatabase::openReadOnly(path, options);
    ASSERT_TRUE(db);
    QElapsedTimer timer;
    timer.start();
    auto select = db->prepare("select count(*) from t");
    const bool failed = !select || !select->step();
    EXPECT_TRUE(failed);
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 5000);
    sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

TEST(SqliteDatabase, ACancelledFlagInterruptsRunningStatements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.db");
    sqlite3_close(createDatabase(path));
    std::atomic<bool> cancelled{true};
    SqliteDatabase::Options options;
    options.cancelled = &cancelled;
    auto db = SqliteDatabase::openReadOnly(path, options);
    ASSERT_TRUE(db);
    auto endless = db->prepare("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    ASSERT_TRUE(endless);
    const auto result = endless->step();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, SQLITE_INTERRUPT);
}

} // namespace
