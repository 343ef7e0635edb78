#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <vector>

using namespace quaymark;

namespace {

const QString client = QStringLiteral("dev.quaymark.Quaymark");

struct Row {
    QString service = QStringLiteral("kTCCServiceAppleEvents");
    QString client = QStringLiteral("dev.quaymark.Quaymark");
    QString target;         // empty: NULL
    std::optional<int> value; // none: NULL
    qint64 modified = 0;
};

// A database of the desktop's shape holding `rows`.
QString writeDatabase(const QTemporaryDir& dir, const std::vector<Row>& rows, const char* schema = nullptr)
{
    const QString path = dir.filePath(QStringLiteral("TCC.db"));
    QFile::remove(path);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const char* table = schema ? schema
                               : "CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, auth_value INTEGER, "
                                 "indirect_object_identifier TEXT, last_modified INTEGER)";
    EXPECT_EQ(sqlite3_exec(db, table, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    if (!schema) {
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO access (service, client, client_type, auth_value, indirect_object_identifier, "
                                     "last_modified) VALUES (?, ?, 0, ?, ?, ?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        for (const Row& row : rows) {
            const QByteArray service = row.service.toUtf8(), owner = row.client.toUtf8(), target = row.target.toUtf8();
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, service.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, owner.constData(), -1, SQLITE_TRANSIENT);
            if (row.value)
                sqlite3_bind_int(insert, 3, *row.value);
            else
                sqlite3_bind_null(insert, 3);
            if (row.target.isEmpty())
                sqlite3_bind_null(insert, 4);
            else
                sqlite3_bind_text(insert, 4, target.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 5, row.modified);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
    return path;
}

using Statuses = QHash<QString, TCCPermissionStatus>;
constexpr auto allowed = TCCPermissionStatus::allowed;
constexpr auto denied = TCCPermissionStatus::denied;
const QString safari = QStringLiteral("com.apple.Safari");
const QString finder = QStringLiteral("com.apple.finder");

struct ReadCase {
    const char* name;
    std::vector<Row> rows;
    Statuses expected;
};

} // namespace

TEST(StoredAutomationPermissionReader, ReadsTheNewestDecidedGrantOfEachTargetOfTheClient)
{
    const ReadCase cases[] = {
        {"2 is allowed, 0 denied", {{.target = safari, .value = 2, .modified = 1}, {.target = finder, .value = 0, .modified = 1}},
         {{safari, allowed}, {finder, denied}}},
        {"the newest row wins over an older one", {{.target = safari, .value = 0, .modified = 10}, {.target = safari, .value = 2, .modified = 20}},
         {{safari, allowed}}},
        {"the newest row wins whatever the insertion order", {{.target = safari, .value = 0, .modified = 30}, {.target = safari, .value = 2, .modified = 20}},
         {{safari, denied}}},
        {"1 and 3 leave the target to the probe", {{.target = safari, .value = 1, .modified = 1}, {.target = finder, .value = 3, .modified = 1}}, {}},
        {"an undecided newest row hides an older grant", {{.target = safari, .value = 2, .modified = 1}, {.target = safari, .value = 3, .modified = 5}}, {}},
        {"a NULL value is not a refusal", {{.target = safari, .value = std::nullopt, .modified = 1}}, {}},
        {"a NULL target is skipped", {{.target = QString(), .value = 2, .modified = 9}, {.target = finder, .value = 2, .modified = 1}},
         {{finder, allowed}}},
        {"another client's grants are not read",
         {{.client = QStringLiteral("com.other.App"), .target = safari, .value = 2, .modified = 1}}, {}},
        {"another service's rows are not read",
         {{.service = QStringLiteral("kTCCServiceScreenCapture"), .target = safari, .value = 2, .modified = 1}}, {}},
        {"identifiers are kept exactly as stored", {{.target = QStringLiteral("com.apple.safari"), .value = 2, .modified = 1}},
         {{QStringLiteral("com.apple.safari"), allowed}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeDatabase(dir, c.rows);
        EXPECT_EQ(StoredAutomationPermissionReader::statuses(client, path), c.expected);
    }
}

TEST(StoredAutomationPermissionReader, BindsTheClientSoAQuoteInItMatchesOnlyItself)
{
    QTemporaryDir dir;
    const QString odd = QStringLiteral("x' OR '1'='1");
    const QString path = writeDatabase(dir, {{.client = odd, .target = safari, .value = 2, .modified = 1},
                                             {.target = finder, .value = 2, .modified = 1}});
    EXPECT_EQ(StoredAutomationPermissionReader::statuses(odd, path), (Statuses{{safari, allowed}}));
}

TEST(StoredAutomationPermissionReader, AnyFailureReadsAsNoStoredGrant)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString granted = writeDatabase(dir, {{.target = safari, .value = 2, .modified = 1}});
    EXPECT_TRUE(StoredAutomationPermissionReader::statuses(std::nullopt, granted).isEmpty()) << "no client";
    EXPECT_TRUE(StoredAutomationPermissionReader::statuses(client, dir.filePath(QStringLiteral("missing.db"))).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db")))) << "a missing database is never created";

    const QString noTable = writeDatabase(dir, {}, "CREATE TABLE other (x INTEGER)");
    EXPECT_TRUE(StoredAutomationPermissionReader::statuses(client, noTable).isEmpty()) << "no access table";

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.db"));
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a'));
    file.close();
    EXPECT_TRUE(StoredAutomationPermissionReader::statuses(client, corrupt).isEmpty()) << "a corrupt file";
}

TEST(StoredAutomationPermissionReader, NeverWritesTheDatabase)
{
    QTemporaryDir dir;
    const QString path = writeDatabase(dir, {{.target = safari, .value = 2, .modified = 1}});
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    ASSERT_FALSE(StoredAutomationPermissionReader::statuses(client, path).isEmpty());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

TEST(StoredAutomationPermissionReader, TheUserDatabaseLivesInTheHomesLibrary)
{
    EXPECT_EQ(StoredAutomationPermissionReader::userDatabasePath(QStringLiteral("/home/ada")),
              QStringLiteral("/home/ada/Library/Application Support/com.apple.TCC/TCC.db"));
}
