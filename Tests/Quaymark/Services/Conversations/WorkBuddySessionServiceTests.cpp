#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationURLs.hpp"
#include "WorkBuddyFixture.hpp"

#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace quaymark {
namespace {

using workbuddytest::describe;
using workbuddytest::Row;

QString pinnedName()
{
    return QuaymarkL10n::string(QStringLiteral("dived.section.pinned"), QStringLiteral("Pinned"));
}

QString taskName()
{
    return QuaymarkL10n::string(QStringLiteral("dived.task"), QStringLiteral("Task"));
}

const DivedSidebarThreadInfo* findThread(const QList<DivedSidebarProjectInfo>& projects, const QString& id)
{
    for (const DivedSidebarProjectInfo& project : projects) {
        for (const DivedSidebarThreadInfo& thread : project.threads) {
            if (thread.id == id)
                return &thread;
        }
    }
    return nullptr;
}

class WorkBuddySnapshot : public workbuddytest::WorkBuddyHome {};

TEST_F(WorkBuddySnapshot, MergesFoldersCloudProjectsTasksAndPins)
{
    signIn();
    makeDatabase({
        Row{.id = QStringLiteral("f1-new"), .cwd = QStringLiteral("/w/alpha"), .lastActivityAt = 9000},
        Row{.id = QStringLiteral("play"), .cwd = QStringLiteral("/w/alpha"), .lastActivityAt = 8500, .isPlayground = 1},
        Row{.id = QStringLiteral("db-in-cloud"), .title = QStringLiteral("DB title"), .cwd = QStringLiteral("/w/alpha"),
            .lastActivityAt = 7000},
        Row{.id = QStringLiteral("f2"), .cwd = QStringLiteral("/w/beta/"), .lastActivityAt = 6000},
        Row{.id = QStringLiteral("db-project"), .cwd = QStringLiteral("/w/gamma"), .lastActivityAt = 5000,
            .projectID = QStringLiteral("P2")},
        Row{.id = QStringLiteral("db-unknown-project"), .cwd = QStringLiteral("/w/delta"), .lastActivityAt = 4000,
            .projectID = QStringLiteral("PX")},
        Row{.id = QStringLiteral("f1-old"), .cwd = QStringLiteral("/w/alpha"), .lastActivityAt = 3000},
        Row{.id = QStringLiteral("nofolder"), .lastActivityAt = 2000},
        Row{.id = QStringLiteral("db-p4"), .cwd = QStringLiteral("/w/eps"), .lastActivityAt = 1000,
            .projectID = QStringLiteral("P4")},
        Row{.id = QStringLiteral("excluded"), .lastActivityAt = 1000, .status = QStringLiteral("archived")},
        Row{.id = QStringLiteral("elsewhere"), .lastActivityAt = 99999, .userID = QStringLiteral("7")},
    });
    writeCloudCache(QByteArray(R"({
        "projectlist:v1": [
            {"projectId": "P1", "name": "Cloud One"},
            {"projectId": "P2", "name": "Cloud Two"},
            {"projectId": "P3", "name": "Empty Cloud"},
            {"projectId": "P4", "name": "Bad page"}],
        "project:v1:all:active:P1": {"items": [
            {"id": "db-in-cloud", "title": "Item title", "lastActivityAt": 1},
            {"id": "excluded", "title": "Archived in the database"},
            {"id": "item-a", "title": "  Item A \n", "updatedAt": 6500, "createdAt": 1, "state": "Running", "unread": true},
            {"id": "item-archived", "lifecycle": "ARCHIVED", "lastActivityAt": 99999},
            {"id": "item-auto", "isBackgroundAutomation": true, "lastActivityAt": 99999},
            {"id": "item-dup", "lastActivityAt": 100, "state": " running", "unread": false, "isBackgroundAutomation": false},
            {"id": "", "lastActivityAt": 99999},
            {"id": "item-notime", "title": "   ", "state": null}]},
        "project:v1:all:active:P2": {"items": [
            {"id": "item-dup", "lastActivityAt": 99999},
            {"id": "item-p2", "createdAt": 5000}]},
        "project:v1:all:active:P3": {"items": []},
        "project:v1:all:active:P4": {"items": [{"id": "bad", "unread": 1}]},
        "unrelated": 5})"));
    writePinned({QStringLiteral("f1-old"), QStringLiteral("missing"), QStringLiteral("db-unknown-project"),
                 QStringLiteral("f1-old")});

    const QList<DivedSidebarProjectInfo> projects = service().snapshot();
    EXPECT_EQ(describe(projects),
              QStringList({
                  QStringLiteral("workbuddy:pinned|%1|-|f1-old,db-unknown-project,f1-old").arg(pinnedName()),
                  QStringLiteral("workbuddy:tasks|%1|-|play,nofolder").arg(taskName()),
                  QStringLiteral("workbuddy:/w/alpha|alpha|/w/alpha|f1-new"),
                  QStringLiteral("workbuddy:project:P1|Cloud One|workbuddy-project:P1|db-in-cloud,item-a,item-dup,item-notime"),
                  QStringLiteral("workbuddy:/w/beta/|beta|/w/beta/|f2"),
                  QStringLiteral("workbuddy:project:P2|Cloud Two|workbuddy-project:P2|db-project,item-p2"),
                  QStringLiteral("workbuddy:project:P4|Bad page|workbuddy-project:P4|db-p4"),
              }));
    ASSERT_FALSE(projects.isEmpty());
    EXPECT_TRUE(projects[0].isPinnedThreads);
    for (qsizetype i = 1; i < projects.size(); ++i) {
        EXPECT_FALSE(projects[i].isPinnedThreads || projects[i].isCollapsedByDefault || projects[i].showsEmptyState
                     || projects[i].isCustomSection);
        EXPECT_FALSE(projects[i].sectionID);
    }

    const DivedSidebarThreadInfo* inCloud = findThread(projects, QStringLiteral("db-in-cloud"));
    ASSERT_TRUE(inCloud);
    EXPECT_EQ(inCloud->title, QStringLiteral("DB title")) << "the database's record wins over the cache item";
    EXPECT_EQ(inCloud->updatedAt, QDateTime::fromMSecsSinceEpoch(7000, QTimeZone::utc()));
    const DivedSidebarThreadInfo* itemA = findThread(projects, QStringLiteral("item-a"));
    ASSERT_TRUE(itemA);
    EXPECT_EQ(*itemA, (DivedSidebarThreadInfo{QStringLiteral("item-a"), QStringLiteral("Item A"),
                                              QDateTime::fromMSecsSinceEpoch(6500, QTimeZone::utc()), true, true, false, false}));
    const DivedSidebarThreadInfo* dup = findThread(projects, QStringLiteral("item-dup"));
    ASSERT_TRUE(dup);
    EXPECT_FALSE(dup->isRunning) << "the cache's state is not trimmed";
    EXPECT_FALSE(dup->isUnread);
    const DivedSidebarThreadInfo* noTime = findThread(projects, QStringLiteral("item-notime"));
    ASSERT_TRUE(noTime);
    EXPECT_EQ(noTime->title, QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task")));
    EXPECT_EQ(noTime->updatedAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

TEST_F(WorkBuddySnapshot, NothingWithoutAnAccountOrADatabase)
{
    makeDatabase({Row{.id = QStringLiteral("a"), .cwd = QStringLiteral("/w"), .lastActivityAt = 1}});
    EXPECT_TRUE(service().snapshot().isEmpty()) << "no account";

    signIn(QStringLiteral("42"));
    EXPECT_EQ(service().snapshot().size(), 1);

    QFile::remove(folder() + QStringLiteral("/workbuddy.db"));
    writeCloudCache(QByteArray(R"({"projectlist:v1":[{"projectId":"P","name":"N"}],
                                    "project:v1:all:active:P":{"items":[{"id":"x","lastActivityAt":5}]}})"));
    writePinned({QStringLiteral("x")});
    EXPECT_TRUE(service().snapshot().isEmpty()) << "no database: not even the cloud projects";

    EXPECT_TRUE(WorkBuddySessionService::forHome(home.filePath(QStringLiteral("nobody"))).snapshot().isEmpty());
}

TEST_F(WorkBuddySnapshot, ReadsTheSignedInAccountsOwnFolders)
{
    signIn(QStringLiteral("9"));
    makeDatabase({Row{.id = QStringLiteral("mine"), .cwd = QStringLiteral("/w"), .lastActivityAt = 1, .userID = QStringLiteral("9")},
                  Row{.id = QStringLiteral("theirs"), .cwd = QStringLiteral("/w"), .lastActivityAt = 2}});
    writePinned({QStringLiteral("mine")}, QStringLiteral("42"));
    writeCloudCache(QByteArray(R"({"projectlist:v1":[{"projectId":"P","name":"N"}],
                                    "project:v1:all:active:P":{"items":[{"id":"mine"}]}})"),
                    QStringLiteral("42"));
    EXPECT_EQ(describe(service().snapshot()), QStringList({QStringLiteral("workbuddy:/w|w|/w|mine")}))
        << "another account's pins and cloud cache are not read";
}

// The cloud cache is read between the two account reads. Served through a pipe, it lets the test
// sign another user in at exactly that moment.
TEST_F(WorkBuddySnapshot, AnAccountSwitchDuringTheReadGivesNothing)
{
    for (const bool switchAccount : {false, true}) {
        SCOPED_TRACE(switchAccount ? "switched" : "same account");
        signIn(QStringLiteral("42"));
        makeDatabase({Row{.id = QStringLiteral("a"), .cwd = QStringLiteral("/w"), .lastActivityAt = 1}});
        const QString cache = storage() + QStringLiteral("/scoped/c7389fe09fa872c0/conversation-list.json");
        QDir().mkpath(QFileInfo(cache).absolutePath());
        QFile::remove(cache);
        ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);

        std::jthread writer([&] {
            const int fd = ::open(QFile::encodeName(cache).constData(), O_WRONLY); // waits for the reader
            if (fd < 0)
                return;
            if (switchAccount)
                signIn(QStringLiteral("43"));
            const QByteArray json(R"({"projectlist:v1":[]})");
            [[maybe_unused]] const ssize_t written = ::write(fd, json.constData(), size_t(json.size()));
            ::close(fd);
        });
        const QList<DivedSidebarProjectInfo> projects = service().snapshot();
        writer.join();
        if (switchAccount) {
            EXPECT_TRUE(projects.isEmpty());
        } else {
            EXPECT_EQ(describe(projects), QStringList({QStringLiteral("workbuddy:/w|w|/w|a")}));
        }
        QFile::remove(cache);
        QFile::remove(folder() + QStringLiteral("/workbuddy.db"));
    }
}

TEST_F(WorkBuddySnapshot, OrdersProjectsByTheirNewestConversation)
{
    signIn();
    makeDatabase({
        Row{.id = QStringLiteral("p-only"), .cwd = QStringLiteral("/w/x"), .lastActivityAt = 50, .isPlayground = 1},
        Row{.id = QStringLiteral("folder-tie"), .cwd = QStringLiteral("/w/tie"), .lastActivityAt = 500},
        Row{.id = QStringLiteral("folder-late"), .cwd = QStringLiteral("/w/late"), .lastActivityAt = 700},
    });
    writeCloudCache(QByteArray(R"({"projectlist:v1":[{"projectId":"C1","name":"Tie"},{"projectId":"C2","name":"Early"}],
        "project:v1:all:active:C1":{"items":[{"id":"cloud-tie","lastActivityAt":500}]},
        "project:v1:all:active:C2":{"items":[{"id":"cloud-early","lastActivityAt":10}]}})"));
    EXPECT_EQ(describe(service().snapshot()),
              QStringList({
                  QStringLiteral("workbuddy:tasks|%1|-|p-only").arg(taskName()),
                  QStringLiteral("workbuddy:/w/late|late|/w/late|folder-late"),
                  QStringLiteral("workbuddy:/w/tie|tie|/w/tie|folder-tie"),
                  QStringLiteral("workbuddy:project:C1|Tie|workbuddy-project:C1|cloud-tie"),
                  QStringLiteral("workbuddy:project:C2|Early|workbuddy-project:C2|cloud-early"),
              }))
        << "the task project leads although its conversation is the oldest; ties keep folders first";
}

TEST_F(WorkBuddySnapshot, MalformedCachesCountAsMissing)
{
    signIn();
    makeDatabase({Row{.id = QStringLiteral("d"), .cwd = QStringLiteral("/w"), .lastActivityAt = 1,
                      .projectID = QStringLiteral("P")}});
    const struct {
        const char* name;
        const char* cache;
        const char* expectedProject;
    } cases[] = {
        {"good", R"({"projectlist:v1":[{"projectId":"P","name":"N"}],"project:v1:all:active:P":{"items":[{"id":"i"}]}})",
         "workbuddy:project:P|N|workbuddy-project:P|d,i"},
        {"one bad project", R"({"projectlist:v1":[{"projectId":"P","name":"N"},{"projectId":"Q"}],
                                 "project:v1:all:active:P":{"items":[{"id":"i"}]}})",
         "workbuddy:/w|w|/w|d"},
        {"page without items", R"({"projectlist:v1":[{"projectId":"P","name":"N"}],"project:v1:all:active:P":{}})",
         "workbuddy:project:P|N|workbuddy-project:P|d"},
        {"item with numeric title",
         R"({"projectlist:v1":[{"projectId":"P","name":"N"}],"project:v1:all:active:P":{"items":[{"id":"i","title":3}]}})",
         "workbuddy:project:P|N|workbuddy-project:P|d"},
        {"top level a list", R"([1])", "workbuddy:/w|w|/w|d"},
        {"truncated", R"({"projectlist:v1":[)", "workbuddy:/w|w|/w|d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCloudCache(QByteArray(c.cache));
        EXPECT_EQ(describe(service().snapshot()), QStringList({QString::fromUtf8(c.expectedProject)}));
    }
}

TEST_F(WorkBuddySnapshot, PinnedListNeedsEveryElementToHaveAnId)
{
    signIn();
    makeDatabase({Row{.id = QStringLiteral("a"), .cwd = QStringLiteral("/w"), .lastActivityAt = 2},
                  Row{.id = QStringLiteral("b"), .cwd = QStringLiteral("/w"), .lastActivityAt = 1}});
    const WorkBuddySessionService reader = service();
    const WorkBuddySessionService::Account account = *reader.currentAccount();
    const QString path = storage() + QStringLiteral("/global/conversations.json");
    const struct {
        const char* json;
        QStringList ids;
    } cases[] = {
        {R"({"pinned":[{"id":"b"},{"id":"a","at":1},{"id":"b"}],"x":0})",
         {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}},
        {R"({"pinned":[{"id":"b"},{"name":"a"}]})", {}},
        {R"({"pinned":[{"id":5}]})", {}},
        {R"({"pinned":{"id":"b"}})", {}},
        {R"({})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(path, QByteArray(c.json));
        EXPECT_EQ(reader.readPinnedIDs(account), c.ids);
    }
    writeFile(path, QByteArray(R"({"pinned":[{"id":"b"},{"id":"a"}]})"));
    EXPECT_EQ(describe(reader.snapshot()), QStringList({QStringLiteral("workbuddy:pinned|%1|-|b,a").arg(pinnedName())}))
        << "a folder whose every conversation is pinned disappears";
}

TEST(WorkBuddyTaskGroup, IsAddedInFrontOnlyWhenMissing)
{
    const QList<DivedSidebarProjectInfo> none = WorkBuddySessionService::includingTaskGroup({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0], (DivedSidebarProjectInfo{QStringLiteral("workbuddy:tasks"), taskName(), std::nullopt, false, false,
                                                {}, false, false, std::nullopt, {}}));

    DivedSidebarProjectInfo pinned = DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("workbuddy:pinned"), {});
    DivedSidebarProjectInfo folder{QStringLiteral("workbuddy:/w"), QStringLiteral("w"), QStringLiteral("/w")};
    EXPECT_EQ(describe(WorkBuddySessionService::includingTaskGroup({pinned, folder})),
              QStringList({QStringLiteral("workbuddy:tasks|%1|-|").arg(taskName()),
                           QStringLiteral("workbuddy:pinned|%1|-|").arg(pinnedName()), QStringLiteral("workbuddy:/w|w|/w|")}));

    DivedSidebarProjectInfo tasks{QStringLiteral("workbuddy:tasks"), QStringLiteral("Mine")};
    const QList<DivedSidebarProjectInfo> withTasks{pinned, tasks, folder};
    EXPECT_EQ(WorkBuddySessionService::includingTaskGroup(withTasks), withTasks);
}

TEST(WorkBuddyAddresses, ConversationIdsBecomeOneEncodedSegment)
{
    EXPECT_EQ(AIConversationURLs::workBuddySession(QStringLiteral("abc-123_x"))->toString(QUrl::FullyEncoded),
              QStringLiteral("workbuddy://chat/abc-123_x"));
    EXPECT_EQ(AIConversationURLs::workBuddySession(QStringLiteral("a b/c?d#e"))->toString(QUrl::FullyEncoded),
              QStringLiteral("workbuddy://chat/a%20b%2Fc%3Fd%23e"));
    EXPECT_FALSE(AIConversationURLs::workBuddySession(QString()));
    EXPECT_EQ(AIConversationURLs::workBuddyHome(), QUrl(QStringLiteral("workbuddy://home")));
}

} // namespace
} // namespace quaymark
