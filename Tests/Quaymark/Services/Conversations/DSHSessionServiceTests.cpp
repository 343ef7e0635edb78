#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationURLs.hpp"
#include "Services/Conversations/DSH/DSHSessionService.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <thread>

namespace quaymark {
namespace {

const QDateTime kNow = QDateTime(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());

struct SessionSpec {
    QString title;
    double lastMessageTime = 0;
    bool blank = false;
    bool openTurn = false;
    QStringList children;
};

QByteArray sessionJson(const SessionSpec& spec)
{
    QJsonObject rows;
    if (!spec.title.isNull())
        rows.insert(QStringLiteral("title"), QJsonObject{{QStringLiteral("val"), spec.title}});
    if (spec.lastMessageTime != 0)
        rows.insert(QStringLiteral("timeContext"),
                    QJsonObject{{QStringLiteral("val"), QJsonObject{{QStringLiteral("lastMessageTime"), spec.lastMessageTime}}}});
    if (spec.blank)
        rows.insert(QStringLiteral("sessionListMetadata"),
                    QJsonObject{{QStringLiteral("val"), QJsonObject{{QStringLiteral("blank"), true}}}});
    if (spec.openTurn)
        rows.insert(QStringLiteral("turnBoundary"),
                    QJsonObject{{QStringLiteral("val"), QJsonObject{{QStringLiteral("openTurnStartSeq"), 3}}}});
    if (!spec.children.isEmpty()) {
        QJsonArray nodes;
        for (const QString& child : spec.children)
            nodes.append(QJsonObject{{QStringLiteral("childId"), child}});
        rows.insert(QStringLiteral("subagentCatalog"), QJsonObject{{QStringLiteral("nodes"), nodes}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("record"), QJsonObject{{QStringLiteral("rows"), rows}}}}).toJson();
}

void writeSessionFile(const QString& path, const QByteArray& bytes, const std::optional<QDateTime>& modified = std::nullopt)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (modified) {
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
    }
}

// A temporary home with the DSH app's folder, a manual clock and a cache of the test's own.
class DSHHome : public ::testing::Test {
protected:
    QString dsh() const { return home.filePath(QStringLiteral(".dsh")); }
    QString sessionPath(const QString& id) const
    {
        return dsh() + QStringLiteral("/storages/session_projcache/sessions/") + id + QStringLiteral(".json");
    }

    struct WorkspaceSpec {
        QString id;
        QString path;
        QString title;
        QStringList sessionIds;
    };

    void writeWorkspaces(const QList<WorkspaceSpec>& workspaces, const QStringList& pinned = {},
                         const QStringList& archived = {}, QStringList order = {})
    {
        QJsonObject table;
        for (const WorkspaceSpec& w : workspaces) {
            if (order.isEmpty() || !order.contains(w.id))
                order.append(w.id);
            table.insert(w.id, QJsonObject{{QStringLiteral("path"), w.path},
                                           {QStringLiteral("title"), w.title},
                                           {QStringLiteral("sessionIds"), QJsonArray::fromStringList(w.sessionIds)}});
        }
        const QJsonObject root{
            {QStringLiteral("global"),
             QJsonObject{{QStringLiteral("workspaceIds"), QJsonArray::fromStringList(order)},
                         {QStringLiteral("pinnedSessionIds"), QJsonArray::fromStringList(pinned)},
                         {QStringLiteral("archivedSessionIds"), QJsonArray::fromStringList(archived)}}},
            {QStringLiteral("tables"), QJsonObject{{QStringLiteral("workspaces"), table}}}};
        writeSessionFile(dsh() + QStringLiteral("/storages/workspace.json"), QJsonDocument(root).toJson());
    }

    void writeSession(const QString& id, const SessionSpec& spec, const std::optional<QDateTime>& modified = std::nullopt)
    {
        writeSessionFile(sessionPath(id), sessionJson(spec), modified);
    }

    QList<DivedSidebarProjectInfo> snapshot(const std::optional<QDateTime>& launch = std::nullopt) const
    {
        return DSHSessionService(dsh(), clock, &cache).snapshot(launch);
    }

    QTemporaryDir home;
    ManualClock clock{kNow};
    mutable dsh::SessionFileCache cache;
};

// "id|name|path|empty?|thread,thread" per project, so a whole list compares in one line.
QStringList describeProjects(const QList<DivedSidebarProjectInfo>& projects)
{
    QStringList lines;
    for (const DivedSidebarProjectInfo& p : projects) {
        QStringList threads;
        for (const DivedSidebarThreadInfo& t : p.threads)
            threads.append(t.id);
        lines.append(QStringList{p.id, p.name, p.path.value_or(QStringLiteral("-")),
                                 p.showsEmptyState ? QStringLiteral("shows-empty") : QStringLiteral("hides-empty"),
                                 threads.join(QLatin1Char(','))}
                         .join(QLatin1Char('|')));
    }
    return lines;
}

TEST_F(DSHHome, WithoutTheWorkspaceFileNothingIsListed)
{
    writeSession(QStringLiteral("s1"), {QStringLiteral("Hello"), 1000});
    EXPECT_TRUE(snapshot().isEmpty());
    writeSessionFile(dsh() + QStringLiteral("/storages/workspace.json"), QByteArray(R"({"global":{},"tables":{}})"));
    EXPECT_TRUE(snapshot().isEmpty()) << "an unreadable workspace file lists nothing";
}

TEST_F(DSHHome, BuildsPinnedWorkspacesAndUngroupedInTheirOrder)
{
    writeWorkspaces(
        {
            {QStringLiteral("w-default"), QStringLiteral("/home/u/default"), QStringLiteral("default-workspace"),
             {QStringLiteral("old"), QStringLiteral("tieB"), QStringLiteral("tieA"), QStringLiteral("blank"),
              QStringLiteral("child"), QStringLiteral("archived"), QStringLiteral("shared"), QStringLiteral("nofile")}},
            {QStringLiteral("w-case"), QStringLiteral("/home/u/case"), QStringLiteral("Default-Workspace"),
             {QStringLiteral("shared"), QStringLiteral("pinnedHere")}},
            {QStringLiteral("w-empty"), QStringLiteral("/home/u/empty"), QStringLiteral("Empty"), {}},
        },
        {QStringLiteral("pinnedHere"), QStringLiteral("archived"), QStringLiteral("child"), QStringLiteral("gone"),
         QStringLiteral("loose1"), QStringLiteral("pinnedHere")},
        {QStringLiteral("archived")},
        {QStringLiteral("w-default"), QStringLiteral("w-missing"), QStringLiteral("w-case"), QStringLiteral("w-empty")});

    writeSession(QStringLiteral("old"), {QStringLiteral("No time")});
    writeSession(QStringLiteral("tieA"), {QStringLiteral("Tie A"), 5000});
    writeSession(QStringLiteral("tieB"), {QStringLiteral("Tie B"), 5000});
    writeSession(QStringLiteral("blank"), {QStringLiteral("Blank"), 9000, true});
    writeSession(QStringLiteral("child"), {QStringLiteral("Child"), 9000});
    writeSession(QStringLiteral("archived"), {QStringLiteral("Archived"), 9000});
    writeSession(QStringLiteral("shared"), {QStringLiteral("Shared"), 7000});
    writeSession(QStringLiteral("pinnedHere"), {QStringLiteral("Pinned one"), 8000});
    writeSession(QStringLiteral("parent"), {QStringLiteral("Parent"), 100, false, false, {QStringLiteral("child")}});
    writeSession(QStringLiteral("loose1"), {QString(), 3000});
    writeSession(QStringLiteral("loose2"), {QStringLiteral("Loose two"), 4000});
    writeSessionFile(sessionPath(QStringLiteral(".hidden")), sessionJson({QStringLiteral("Hidden"), 1}));
    writeSessionFile(sessionPath(QStringLiteral("broken")), QByteArray("{\"record\":"));

    const QList<DivedSidebarProjectInfo> projects = snapshot();
    const QString defaultName = QuaymarkL10n::string(QStringLiteral("dsh.defaultWorkspace"), QStringLiteral("Default workspace"));
    const QString ungrouped = QuaymarkL10n::string(QStringLiteral("dsh.ungrouped"), QStringLiteral("Ungrouped"));
    const QString pinned = QuaymarkL10n::string(QStringLiteral("dived.section.pinned"), QStringLiteral("Pinned"));
    EXPECT_EQ(describeProjects(projects),
              QStringList({
                  QStringLiteral("dsh:pinned|") + pinned + QStringLiteral("|-|hides-empty|pinnedHere,loose1,pinnedHere"),
                  QStringLiteral("dsh:/home/u/default|") + defaultName + QStringLiteral("|/home/u/default|shows-empty|shared,tieA,tieB,old"),
                  QStringLiteral("dsh:/home/u/case|Default-Workspace|/home/u/case|shows-empty|shared"),
                  QStringLiteral("dsh:/home/u/empty|Empty|/home/u/empty|shows-empty|"),
                  QStringLiteral("dsh:ungrouped|") + ungrouped + QStringLiteral("|-|hides-empty|loose2,parent"),
              }));
    ASSERT_EQ(projects.size(), 5);
    EXPECT_TRUE(projects[0].isPinnedThreads);
    EXPECT_FALSE(projects[1].isPinnedThreads);

    const DivedSidebarThreadInfo& loose = projects[0].threads[1];
    EXPECT_EQ(loose.title, QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task")));
    EXPECT_EQ(loose.updatedAt, QDateTime::fromMSecsSinceEpoch(3000, QTimeZone::utc()));
    const DivedSidebarThreadInfo& old = projects[1].threads.last();
    EXPECT_EQ(old.title, QStringLiteral("No time"));
    EXPECT_EQ(old.updatedAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    for (const DivedSidebarProjectInfo& project : projects) {
        EXPECT_FALSE(project.isCollapsedByDefault);
        EXPECT_FALSE(project.isCustomSection);
        for (const DivedSidebarThreadInfo& thread : project.threads)
            EXPECT_FALSE(thread.isUnread || thread.isChild || thread.isMarkedUnreadInApp || thread.isRunning) << thread.id.toStdString();
    }
}

TEST_F(DSHHome, UngroupedDisappearsWhenAllItsSessionsArePinned)
{
    writeWorkspaces({{QStringLiteral("w"), QStringLiteral("/w"), QStringLiteral("W"), {QStringLiteral("a")}}},
                    {QStringLiteral("loose"), QStringLiteral("a")});
    writeSession(QStringLiteral("a"), {QStringLiteral("A"), 10});
    writeSession(QStringLiteral("loose"), {QStringLiteral("Loose"), 20});
    EXPECT_EQ(describeProjects(snapshot()),
              QStringList({QStringLiteral("dsh:pinned|%1|-|hides-empty|loose,a")
                               .arg(QuaymarkL10n::string(QStringLiteral("dived.section.pinned"), QStringLiteral("Pinned"))),
                           QStringLiteral("dsh:/w|W|/w|shows-empty|")}));
}

TEST_F(DSHHome, WithoutTheSessionFolderEveryWorkspaceIsEmpty)
{
    writeWorkspaces({{QStringLiteral("w1"), QStringLiteral("/a"), QStringLiteral("A"), {QStringLiteral("s")}},
                     {QStringLiteral("w2"), QStringLiteral("/b"), QStringLiteral("B"), {}}},
                    {QStringLiteral("s")});
    EXPECT_EQ(describeProjects(snapshot()), QStringList({QStringLiteral("dsh:/a|A|/a|shows-empty|"), QStringLiteral("dsh:/b|B|/b|shows-empty|")}));
}

// An open turn counts as running unless it was written well before the running process started
// and has not changed for five minutes.
TEST_F(DSHHome, OpenTurnsLeftFromAnEarlierRunAreNotRunning)
{
    const struct {
        const char* name;
        bool openTurn;
        bool hasLaunch;
        qint64 modifiedBeforeLaunchSeconds;
        qint64 nowAfterModificationSeconds;
        bool running;
    } cases[] = {
        {"10 s before launch, 20 min ago", true, true, 10, 20 * 60, false},
        {"10 s before launch, 2 min ago", true, true, 10, 2 * 60, true},
        {"10 s before launch, exactly 5 min ago", true, true, 10, 300, true},
        {"3 s before launch, 5 h ago", true, true, 3, 5 * 3600, true},
        {"after launch", true, true, -60, 3600, true},
        {"no launch date, old file", true, false, 0, 30 * 86400, true},
        {"no open turn", false, false, 0, 0, false},
    };
    writeWorkspaces({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime modified = kNow.addSecs(-c.nowAfterModificationSeconds);
        const QDateTime launch = modified.addSecs(c.modifiedBeforeLaunchSeconds);
        writeSession(QStringLiteral("s"), {QStringLiteral("S"), 100, false, c.openTurn}, modified);
        const QList<DivedSidebarProjectInfo> projects = snapshot(c.hasLaunch ? std::optional(launch) : std::nullopt);
        ASSERT_EQ(projects.size(), 1);
        ASSERT_EQ(projects[0].threads.size(), 1);
        EXPECT_EQ(projects[0].threads[0].isRunning, c.running);
    }
}

TEST_F(DSHHome, SnapshotsFromSeveralThreadsAgree)
{
    writeWorkspaces({{QStringLiteral("w"), QStringLiteral("/w"), QStringLiteral("W"), {}}});
    for (int i = 0; i < 40; ++i)
        writeSession(QStringLiteral("s%1").arg(i), {QStringLiteral("Session %1").arg(i), double(i * 10)});
    const QList<DivedSidebarProjectInfo> expected = snapshot();
    ASSERT_EQ(expected.size(), 2);
    ASSERT_EQ(expected[1].threads.size(), 40);

    dsh::SessionFileCache fresh;
    QList<DivedSidebarProjectInfo> results[4];
    {
        std::vector<std::jthread> workers;
        for (auto& result : results)
            workers.emplace_back([this, &fresh, target = &result] {
                for (int round = 0; round < 5; ++round)
                    *target = DSHSessionService(dsh(), clock, &fresh).snapshot(std::nullopt);
            });
    }
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
    EXPECT_EQ(fresh.storedCount(), 40);
}

TEST_F(DSHHome, SessionFilePathsStayInTheSessionsFolder)
{
    const DSHSessionService service(dsh(), clock, &cache);
    EXPECT_EQ(service.sessionFilePath(QStringLiteral("abc-1")), QDir::cleanPath(sessionPath(QStringLiteral("abc-1"))));
    for (const QString& id : {QString(), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../x"),
                              QStringLiteral("a/b"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")})
        EXPECT_FALSE(service.sessionFilePath(id)) << id.toStdString();
    EXPECT_EQ(DSHSessionService::forHome(home.path()).directory(), dsh());
    EXPECT_EQ(AIConversationURLs::dshOpen(), QUrl(QStringLiteral("dsh://open")));
}

// The cache decodes a file again only when its size or modification time changed.
class DSHSessionFileCacheTest : public DSHHome {
protected:
    std::optional<QString> titleRead(const QString& path)
    {
        const std::optional<dsh::CachedEntry> entry = cache.read(path);
        return entry ? entry->title : std::optional<QString>(QStringLiteral("<nothing>"));
    }

    const QDateTime t1 = kNow.addSecs(-100);
    const QDateTime t2 = kNow.addSecs(-50);
};

TEST_F(DSHSessionFileCacheTest, AnUnchangedStampKeepsTheSummaryAndAChangedOneRereads)
{
    const QString path = sessionPath(QStringLiteral("s"));
    writeSessionFile(path, sessionJson({QStringLiteral("AAAA")}), t1);
    EXPECT_EQ(titleRead(path), QStringLiteral("AAAA"));
    EXPECT_EQ(cache.read(path)->modifiedAt, t1);

    // Same size, same time: taken as unchanged.
    writeSessionFile(path, sessionJson({QStringLiteral("BBBB")}), t1);
    EXPECT_EQ(titleRead(path), QStringLiteral("AAAA"));
    // Same size, another time: read again.
    writeSessionFile(path, sessionJson({QStringLiteral("BBBB")}), t2);
    EXPECT_EQ(titleRead(path), QStringLiteral("BBBB"));
    // Another size, same time: read again.
    writeSessionFile(path, sessionJson({QStringLiteral("CCCCCC")}), t2);
    EXPECT_EQ(titleRead(path), QStringLiteral("CCCCCC"));
    EXPECT_EQ(cache.storedCount(), 1);
}

TEST_F(DSHSessionFileCacheTest, FailuresAreNeverCached)
{
    const QString path = sessionPath(QStringLiteral("s"));
    writeSessionFile(path, sessionJson({QStringLiteral("Valid")}), t1);
    EXPECT_EQ(titleRead(path), QStringLiteral("Valid"));

    writeSessionFile(path, QByteArray(R"({"record":{"rows":{"title":"plain"}}})"), t2);
    EXPECT_EQ(titleRead(path), QStringLiteral("<nothing>")) << "an invalid file gives nothing";
    writeSessionFile(path, sessionJson({QStringLiteral("Again")}), t2.addSecs(1));
    EXPECT_EQ(titleRead(path), QStringLiteral("Again"));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(titleRead(path), QStringLiteral("<nothing>")) << "a deleted file gives nothing at once";
    EXPECT_EQ(cache.storedCount(), 1) << "its record stays until pruning";

    const QString folder = sessionPath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(titleRead(folder), QStringLiteral("<nothing>"));

    const QString locked = sessionPath(QStringLiteral("locked"));
    writeSessionFile(locked, sessionJson({QStringLiteral("Secret")}));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root reads anyway
        EXPECT_EQ(titleRead(locked), QStringLiteral("<nothing>"));
    }
    EXPECT_EQ(cache.storedCount(), 1);
}

TEST_F(DSHSessionFileCacheTest, PrunesRecordsOfDeletedFilesOnlyPastTheLimit)
{
    const auto pathOf = [&](int i) { return sessionPath(QStringLiteral("f%1").arg(i)); };
    const QByteArray bytes = sessionJson({QStringLiteral("T")});
    for (int i = 0; i <= dsh::SessionFileCache::kPruneThreshold + 1; ++i)
        writeSessionFile(pathOf(i), bytes);

    for (int i = 0; i < dsh::SessionFileCache::kPruneThreshold; ++i)
        ASSERT_TRUE(cache.read(pathOf(i)));
    ASSERT_EQ(cache.storedCount(), dsh::SessionFileCache::kPruneThreshold);
    ASSERT_TRUE(QFile::remove(pathOf(0)));
    // At the limit the next store does not prune.
    ASSERT_TRUE(cache.read(pathOf(dsh::SessionFileCache::kPruneThreshold)));
    EXPECT_EQ(cache.storedCount(), dsh::SessionFileCache::kPruneThreshold + 1);
    // Past it, the store first drops the deleted file's record.
    ASSERT_TRUE(QFile::remove(pathOf(1)));
    ASSERT_TRUE(cache.read(pathOf(dsh::SessionFileCache::kPruneThreshold + 1)));
    EXPECT_EQ(cache.storedCount(), dsh::SessionFileCache::kPruneThreshold);
}

TEST_F(DSHSessionFileCacheTest, ConcurrentReadsOfOneFileAllSucceed)
{
    const QString path = sessionPath(QStringLiteral("s"));
    writeSessionFile(path, sessionJson({QStringLiteral("Shared"), 42}), t1);
    std::atomic<int> good{0};
    {
        std::vector<std::jthread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    const std::optional<dsh::CachedEntry> entry = cache.read(path);
                    if (entry && entry->title == QStringLiteral("Shared") && entry->updatedAtMs == 42)
                        ++good;
                }
            });
    }
    EXPECT_EQ(good.load(), 800);
    EXPECT_EQ(cache.storedCount(), 1);
}

} // namespace
} // namespace quaymark
