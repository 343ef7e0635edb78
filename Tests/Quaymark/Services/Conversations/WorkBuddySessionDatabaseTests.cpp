#include "Localization/QuaymarkL10n.hpp"
#include "WorkBuddyFixture.hpp"

#include <QTimeZone>

namespace quaymark {
namespace {

using workbuddytest::Row;
using Account = WorkBuddySessionService::Account;

class WorkBuddyAccount : public workbuddytest::WorkBuddyHome {};

TEST_F(WorkBuddyAccount, OnlyAUsableAccountIsChosenAndItsFolderIsOneComponent)
{
    const struct {
        const char* json;
        std::optional<Account> account;
        const char* folderName;
    } cases[] = {
        {R"({"primary":{"uid":"42"}})", Account{QStringLiteral("42"), std::nullopt}, "user-42-personal"},
        {R"({"primary":{"uid":" 42 ","enterpriseId":null}})", Account{QStringLiteral(" 42 "), std::nullopt},
         "user- 42 -personal"},
        {R"({"primary":{"uid":"42","enterpriseId":""}})", Account{QStringLiteral("42"), QString()}, "user-42-personal"},
        {R"({"primary":{"uid":"42","enterpriseId":"acme"},"other":[1]})", Account{QStringLiteral("42"), QStringLiteral("acme")},
         "user-42-acme"},
        {R"({"primary":{"uid":".."}})", Account{QStringLiteral(".."), std::nullopt}, "user-..-personal"},
        {R"({"primary":{"uid":"a/b"}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":"42","enterpriseId":"e/1"}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":"a\u0000b"}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":"  \n "}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":null}})", std::nullopt, nullptr},
        {R"({"primary":{}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":42}})", std::nullopt, nullptr},
        {R"({"primary":{"uid":"42","enterpriseId":7}})", std::nullopt, nullptr},
        {R"({"primary":"42"})", std::nullopt, nullptr},
        {R"({"uid":"42"})", std::nullopt, nullptr},
        {R"(["primary"])", std::nullopt, nullptr},
        {R"({"primary":{"uid":"42")", std::nullopt, nullptr},
    };
    const WorkBuddySessionService reader = service();
    EXPECT_FALSE(reader.currentAccount()) << "no account document";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeAccount(QByteArray(c.json));
        const std::optional<Account> account = reader.currentAccount();
        EXPECT_EQ(account, c.account);
        if (!account || !c.folderName)
            continue;
        const QFileInfo storage(reader.accountStorageURL(*account));
        EXPECT_EQ(storage.fileName(), QString::fromUtf8(c.folderName));
        EXPECT_EQ(QDir::cleanPath(storage.absolutePath()), QDir::cleanPath(folder() + QStringLiteral("/storage")));
    }
}

class WorkBuddyDatabase : public workbuddytest::WorkBuddyHome {
protected:
    std::optional<WorkBuddySessionService::SessionDatabase> read(const QString& user = QStringLiteral("42"))
    {
        return service().readSessions(user);
    }
};

TEST_F(WorkBuddyDatabase, KeepsVisibleConversationsAndNamesTheHiddenOnes)
{
    makeDatabase({
        Row{.id = QStringLiteral("local-live"), .lastActivityAt = 100},
        Row{.id = QStringLiteral("local-deleted-zero"), .lastActivityAt = 100, .deletedAt = 0},
        Row{.id = QStringLiteral("cloud-live"), .lastActivityAt = 100, .transport = QStringLiteral("cloud"), .deletedAt = -1},
        Row{.id = QStringLiteral("cloud-null"), .lastActivityAt = 100, .transport = QStringLiteral("cloud")},
        Row{.id = QStringLiteral("cloud-zero"), .lastActivityAt = 100, .transport = QStringLiteral("cloud"), .deletedAt = 0},
        Row{.id = QStringLiteral("cloud-deleted"), .lastActivityAt = 100, .transport = QStringLiteral("cloud"),
            .deletedAt = 1'700'000'000'000},
        Row{.id = QStringLiteral("local-deleted"), .lastActivityAt = 100, .deletedAt = 1'700'000'000'000},
        Row{.id = QStringLiteral("capital-local"), .lastActivityAt = 100, .transport = QStringLiteral("Local")},
        Row{.id = QStringLiteral("padded-local"), .lastActivityAt = 100, .transport = QStringLiteral(" local\n")},
        Row{.id = QStringLiteral("other-transport"), .lastActivityAt = 100, .transport = QStringLiteral("remote")},
        Row{.id = QStringLiteral("no-transport"), .lastActivityAt = 100, .transport = std::nullopt},
        Row{.id = QStringLiteral("archived"), .lastActivityAt = 100, .status = QStringLiteral(" ARCHIVED ")},
        Row{.id = QStringLiteral("automation"), .lastActivityAt = 100, .isBackgroundAutomation = 1},
        Row{.id = QStringLiteral("  padded-id  "), .lastActivityAt = 100},
        Row{.id = std::nullopt, .lastActivityAt = 100, .transport = QStringLiteral("remote")},
        Row{.id = QStringLiteral("   "), .lastActivityAt = 100, .transport = QStringLiteral("remote")},
        Row{.id = QStringLiteral("someone-else"), .lastActivityAt = 100, .userID = QStringLiteral("43")},
        Row{.id = QStringLiteral("someone-else-hidden"), .lastActivityAt = 100, .status = QStringLiteral("archived"),
            .userID = QStringLiteral("43")},
    });
    const auto database = read();
    ASSERT_TRUE(database);
    QStringList visible;
    for (const WorkBuddySessionService::Session& session : database->sessions)
        visible.append(session.id);
    // Equal times come in the order of the stored ids, the padding of "  padded-id  " included.
    EXPECT_EQ(visible, QStringList({QStringLiteral("padded-id"), QStringLiteral("cloud-live"), QStringLiteral("local-live"),
                                    QStringLiteral("padded-local")}));
    EXPECT_EQ(database->excludedIDs,
              QSet<QString>({QStringLiteral("local-deleted-zero"), QStringLiteral("cloud-null"), QStringLiteral("cloud-zero"),
                             QStringLiteral("cloud-deleted"), QStringLiteral("local-deleted"), QStringLiteral("capital-local"), QStringLiteral("other-transport"),
                             QStringLiteral("no-transport"), QStringLiteral("archived"), QStringLiteral("automation")}));
}

TEST_F(WorkBuddyDatabase, ReadsTitlesTimesAndMarksOfEachRow)
{
    makeDatabase({
        Row{.id = QStringLiteral("custom"), .customTitle = QStringLiteral("  Mine "), .title = QStringLiteral("App's"),
            .cwd = QStringLiteral(" /work/a "), .lastActivityAt = 9000, .updatedAt = 1, .createdAt = 1, .unread = 1,
            .status = QStringLiteral(" Running "), .projectID = QStringLiteral(" p1 ")},
        Row{.id = QStringLiteral("fallback-title"), .customTitle = QStringLiteral("   "), .title = QStringLiteral("App title"),
            .lastActivityAt = 0, .updatedAt = 8000, .createdAt = 1, .isPlayground = 1, .status = QStringLiteral("WORKING")},
        Row{.id = QStringLiteral("created-only"), .lastActivityAt = std::nullopt, .updatedAt = 0, .createdAt = 7000,
            .status = QStringLiteral("in_progress")},
        Row{.id = QStringLiteral("b-tie"), .lastActivityAt = 5000, .status = QStringLiteral("done")},
        Row{.id = QStringLiteral("a-tie"), .lastActivityAt = 5000, .status = std::nullopt},
        Row{.id = QStringLiteral("no-time"), .title = QStringLiteral("  ")},
    });
    const auto database = read();
    ASSERT_TRUE(database);
    const auto s = database->sessions;
    ASSERT_EQ(s.size(), 6);
    using Session = WorkBuddySessionService::Session;
    EXPECT_EQ(s[0], (Session{QStringLiteral("custom"), QStringLiteral("Mine"), QStringLiteral("/work/a"), 9000, true, false,
                             true, QStringLiteral("p1")}));
    EXPECT_EQ(s[1], (Session{QStringLiteral("fallback-title"), QStringLiteral("App title"), QString(), 8000, false, true, true,
                             QString()}));
    EXPECT_EQ(s[2].id, QStringLiteral("created-only"));
    EXPECT_EQ(s[2].updatedAt, 7000);
    EXPECT_TRUE(s[2].isRunning);
    EXPECT_EQ(s[3].id, QStringLiteral("a-tie")) << "equal times come by ascending id";
    EXPECT_EQ(s[4].id, QStringLiteral("b-tie"));
    EXPECT_FALSE(s[3].isRunning || s[4].isRunning);
    EXPECT_EQ(s[5], (Session{QStringLiteral("no-time"), QString(), QString(), 0, false, false, false, QString()}));

    const DivedSidebarThreadInfo untitled = WorkBuddySessionService::threadRecord(s[5]);
    EXPECT_EQ(untitled.title, QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task")));
    EXPECT_EQ(untitled.updatedAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    const DivedSidebarThreadInfo first = WorkBuddySessionService::threadRecord(s[0]);
    EXPECT_EQ(first, (DivedSidebarThreadInfo{QStringLiteral("custom"), QStringLiteral("Mine"),
                                             QDateTime::fromMSecsSinceEpoch(9000, QTimeZone::utc()), true, true, false, false}));
}

TEST_F(WorkBuddyDatabase, AnUnreadableDatabaseGivesNothingNotAnEmptyList)
{
    EXPECT_FALSE(read()) << "no database";
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/workbuddy.db"))) << "reading never creates it";

    makeDatabase({});
    const auto empty = read();
    ASSERT_TRUE(empty) << "an account without conversations is an empty result";
    EXPECT_TRUE(empty->sessions.isEmpty());

    QFile::remove(folder() + QStringLiteral("/workbuddy.db"));
    makeDatabase({}, "id TEXT, custom_title TEXT, title TEXT, cwd TEXT, last_activity_at INTEGER, updated_at INTEGER, "
                     "created_at INTEGER, unread INTEGER, is_playground INTEGER, status TEXT, transport TEXT, "
                     "deleted_at INTEGER, is_background_automation INTEGER, project_id TEXT, user_id TEXT, extra TEXT");
    EXPECT_TRUE(read()) << "columns the query does not name are ignored";

    QFile::remove(folder() + QStringLiteral("/workbuddy.db"));
    writeFile(folder() + QStringLiteral("/workbuddy.db"), QByteArray("this is not a database at all, just text"));
    EXPECT_FALSE(read()) << "a corrupt file";
}

TEST_F(WorkBuddyDatabase, AMissingColumnGivesNothing)
{
    sqlite3* db = nullptr;
    QDir().mkpath(folder());
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + QStringLiteral("/workbuddy.db")).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE sessions (id TEXT, custom_title TEXT, title TEXT, cwd TEXT, "
                           "last_activity_at INTEGER, updated_at INTEGER, created_at INTEGER, unread INTEGER, "
                           "is_playground INTEGER, status TEXT, transport TEXT, deleted_at INTEGER, project_id TEXT, "
                           "user_id TEXT); INSERT INTO sessions (id, transport, user_id) VALUES ('a', 'local', '42')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(read());
}

TEST_F(WorkBuddyDatabase, ALockedDatabaseGivesNothingAfterTheBusyTimeOut)
{
    makeDatabase({Row{.id = QStringLiteral("a"), .lastActivityAt = 1}});
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + QStringLiteral("/workbuddy.db")).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(read());
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    const auto afterwards = read();
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->sessions.size(), 1);
}

TEST_F(WorkBuddyDatabase, TheUserIdIsBoundAsText)
{
    const QString awkward = QStringLiteral("x' OR '1'='1");
    makeDatabase({Row{.id = QStringLiteral("mine"), .lastActivityAt = 1, .userID = awkward},
                  Row{.id = QStringLiteral("theirs"), .lastActivityAt = 1, .userID = QStringLiteral("other")}});
    const auto database = read(awkward);
    ASSERT_TRUE(database);
    ASSERT_EQ(database->sessions.size(), 1);
    EXPECT_EQ(database->sessions[0].id, QStringLiteral("mine"));
}

} // namespace
} // namespace quaymark
