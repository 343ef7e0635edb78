#include "DivedFixture.hpp"

namespace quaymark {
namespace {

using dived_fixture::DatabaseThread;
using dived_fixture::DivedFixture;

// An entry as the tests compare it: its id, name, section, flags and thread ids in order.
struct SidebarEntry {
    QString id;
    QString name;
    QStringList threadIDs;
    std::optional<QString> sectionID;
    QStringList sectionItemOrder;
    bool showsEmptyState = false;

    bool operator==(const SidebarEntry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const SidebarEntry& entry)
    {
        return out << entry.id.toStdString() << " '" << entry.name.toStdString() << "' [" << entry.threadIDs.join(',').toStdString()
                   << "] section=" << entry.sectionID.value_or("-").toStdString() << " order=["
                   << entry.sectionItemOrder.join(',').toStdString() << "] empty=" << entry.showsEmptyState;
    }
};

QList<SidebarEntry> entries(const QList<DivedSidebarProjectInfo>& projects)
{
    QList<SidebarEntry> result;
    for (const DivedSidebarProjectInfo& project : projects) {
        SidebarEntry entry{project.id, project.name, {}, project.sectionID, project.sectionItemOrder, project.showsEmptyState};
        for (const DivedSidebarThreadInfo& thread : project.threads)
            entry.threadIDs.append(thread.id);
        result.append(entry);
    }
    return result;
}

const DivedSidebarThreadInfo* thread(const QList<DivedSidebarProjectInfo>& projects, const QString& projectID, const QString& id)
{
    for (const DivedSidebarProjectInfo& project : projects) {
        if (project.id != projectID)
            continue;
        for (const DivedSidebarThreadInfo& info : project.threads) {
            if (info.id == id)
                return &info;
        }
    }
    return nullptr;
}

class DivedSnapshotTest : public DivedFixture {
protected:
    DatabaseThread row(const QString& id, const QString& cwd, qint64 minutesAgo, const QString& source = QStringLiteral("vscode"))
    {
        DatabaseThread t;
        t.id = id;
        t.title = QStringLiteral("Title of ") + id;
        t.cwd = cwd;
        t.updatedAtMs = msAgo(minutesAgo * 60);
        t.source = source;
        return t;
    }
    void writeState(const QJsonObject& state) { writeFile(divedPath(".dived-global-state.json"), json(state)); }
    void writeThreads(const QList<DatabaseThread>& threads) { writeThreadsDatabase(divedPath("state_5.sqlite"), true, threads); }
    QList<DivedSidebarProjectInfo> snapshot() { return makeService(20, QDir(caches.path()).filePath("t.json")).snapshot(true); }

    static QJsonObject projects(std::initializer_list<std::tuple<const char*, const char*, const char*>> list)
    {
        QJsonObject object;
        for (const auto& [id, path, name] : list) {
            QJsonObject project{{"rootPaths", QJsonArray{path}}};
            if (name)
                project.insert("name", name);
            object.insert(id, project);
        }
        return object;
    }
};

TEST_F(DivedSnapshotTest, BuildsPinnedSectionsProjectsAndProjectlessBlocks)
{
    writeState(QJsonObject{
        {"local-projects", projects({{"p1", "/code/app", "App"}, {"p2", "/code/lib", nullptr}, {"p3", "/code/sec", "Sec"},
                                     {"p4", "/code/late", nullptr}})},
        {"pinned-project-ids", QJsonArray{"p2", "p3"}},
        {"pinned-thread-ids", QJsonArray{"t-pin", "missing", "t-pin"}},
        {"project-order", QJsonArray{"p1", " /code/app ", "/code/empty", "p2"}},
        {"projectless-thread-ids", QJsonArray{"t-chat"}},
        {"electron-thread-read-state-v1", QJsonObject{{"unreadByIdentity", QJsonObject{{"me", QJsonObject{{"local", QJsonArray{"t-app1"}}}}}}}},
        {"electron-persisted-atom-state",
         QJsonObject{{"sidebar-custom-sections-v3",
                      QJsonObject{{"v", QJsonObject{{"sections",
                                                     QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Work"},
                                                                            {"itemKeys", QJsonArray{"dived:thread:t-pin", "dived:thread:t-sec",
                                                                                                    "dived:project:p3"}}},
                                                                QJsonObject{{"id", "s2"}, {"name", "Other"},
                                                                            {"itemKeys", QJsonArray{"dived:thread:t-sec"}}}}}}}}}}},
    });
    writeThreads({row("t-pin", "/code/app", 10), row("t-sec", "/code/app", 20), row("t-app1", "/code/app", 30),
                  row("t-app2", " /code/app ", 40), row("t-lib", "/code/lib", 50), row("t-secproj", "/code/sec", 55),
                  row("t-chat", "/x", 60, "exec"), row("t-standalone", "/unknown", 65), row("t-hidden", "/unknown", 70, "exec"),
                  row("t-late", "/code/late", 75)});
    writeFile(divedPath("process_manager/chat_processes.json"),
              json(QJsonArray{QJsonObject{{"conversationId", "t-pin"}, {"updatedAtMs", msAgo(60)}}}));

    const auto result = snapshot();
    const QList<SidebarEntry> expected{
        {"pinned-threads", "Pinned", {"t-pin", "t-pin"}, std::nullopt, {}, false},
        {"pinned-path:/code/lib", "lib", {"t-lib"}, std::nullopt, {}, true},
        {"custom-section:s1", "Work", {"t-sec"}, std::nullopt, {"t-pin", "t-sec", "path:/code/sec"}, true},
        {"path:/code/sec", "Sec", {"t-secproj"}, QStringLiteral("custom-section:s1"), {}, true},
        {"custom-section:s2", "Other", {"t-sec"}, std::nullopt, {"t-sec"}, true},
        {"path:/code/app", "App", {"t-app1", "t-app2"}, std::nullopt, {}, true},
        {"path:/code/empty", "empty", {}, std::nullopt, {}, true},
        {"path:/code/late", "late", {"t-late"}, std::nullopt, {}, true},
        {"projectless", "Task", {"t-chat", "t-standalone"}, std::nullopt, {}, false},
    };
    EXPECT_EQ(entries(result), expected);

    ASSERT_NE(thread(result, "pinned-threads", "t-pin"), nullptr);
    EXPECT_TRUE(thread(result, "pinned-threads", "t-pin")->isRunning) << "pinned rows reach the running detection";
    EXPECT_EQ(thread(result, "pinned-threads", "t-pin")->title, QStringLiteral("Title of t-pin"));
    const DivedSidebarThreadInfo* unread = thread(result, "path:/code/app", "t-app1");
    ASSERT_NE(unread, nullptr);
    EXPECT_TRUE(unread->isUnread);
    EXPECT_TRUE(unread->isMarkedUnreadInApp);
    EXPECT_FALSE(unread->isRunning);
    EXPECT_FALSE(unread->isChild);
    EXPECT_FALSE(thread(result, "path:/code/app", "t-app2")->isUnread);
    EXPECT_TRUE(result[0].isPinnedThreads);
    EXPECT_TRUE(result[2].isCustomSection);
}

TEST_F(DivedSnapshotTest, AssignmentsReplaceTheWorkingFolderRule)
{
    writeState(QJsonObject{
        {"local-projects", projects({{"p1", "/code/app", "App"}})},
        {"thread-project-assignments", QJsonObject{{"t-assigned", "p1"}, {"t-unresolved", "gone"}}},
    });
    writeThreads({row("t-assigned", "/elsewhere", 10, "exec"), row("t-standalone", "/code/app", 20),
                  row("t-other", "/code/app", 30, "exec"), row("t-unresolved", "/code/app", 40)});
    EXPECT_EQ(entries(snapshot()), (QList<SidebarEntry>{{"path:/code/app", "App", {"t-assigned"}, std::nullopt, {}, true},
                                                 {"projectless", "Task", {"t-standalone"}, std::nullopt, {}, false}}));
}

TEST_F(DivedSnapshotTest, BlockOrderFromTheStateComesFirst)
{
    writeState(QJsonObject{
        {"pinned-project-ids", QJsonArray{"/pinned"}},
        {"project-order", QJsonArray{"/", "/code/b"}},
        {"electron-persisted-atom-state",
         QJsonObject{{"sidebar-custom-sections-v3",
                      QJsonObject{{"v", QJsonObject{{"sectionOrder", QJsonArray{"threads", "nonsense", "pinned", "threads"}},
                                                    {"sections", QJsonArray{QJsonObject{{"id", "s"}, {"name", "S"}}}}}}}}}},
    });
    writeThreads({row("t-chat", "/nowhere", 5)});
    EXPECT_EQ(entries(snapshot()), (QList<SidebarEntry>{{"path:/", "Project", {}, std::nullopt, {}, true},
                                                 {"path:/code/b", "b", {}, std::nullopt, {}, true},
                                                 {"pinned-path:/pinned", "pinned", {}, std::nullopt, {}, true},
                                                 {"custom-section:s", "S", {}, std::nullopt, {}, true},
                                                 {"projectless", "Task", {"t-chat"}, std::nullopt, {}, false}}));
}

TEST_F(DivedSnapshotTest, ThreadsFollowTheirActivityDateStably)
{
    const auto rollout = [this](const QString& id, const QString& stampText) {
        const QString path = QDir(home.path()).filePath("rollouts/" + id + ".jsonl");
        writeFile(path, R"({"timestamp":")" + stampText.toUtf8() + R"(","type":"response_item","payload":{"role":"assistant"}})" "\n");
        return path;
    };
    writeState(QJsonObject{{"project-order", QJsonArray{"/p"}}});
    DatabaseThread x = row("x", "/p", 10);
    x.rolloutPath = rollout("x", "2026-03-01T11:30:00.000Z");
    DatabaseThread y = row("y", "/p", 20);
    y.rolloutPath = rollout("y", "2026-03-01T11:30:00.000Z");
    DatabaseThread z = row("z", "/p", 50);
    z.rolloutPath = rollout("z", "2026-03-01T11:55:00.000Z");
    DatabaseThread plain = row("plain", "/p", 35);
    writeThreads({x, y, z, plain});

    const auto result = snapshot();
    EXPECT_EQ(entries(result), (QList<SidebarEntry>{{"path:/p", "p", {"z", "x", "y", "plain"}, std::nullopt, {}, true}}));
    EXPECT_EQ(thread(result, "path:/p", "z")->updatedAt, QDateTime(QDate(2026, 3, 1), QTime(11, 55), QTimeZone::utc()));
    EXPECT_EQ(thread(result, "path:/p", "plain")->updatedAt, ago(35 * 60));
}

TEST_F(DivedSnapshotTest, WithoutStateOnlyStandaloneConversationsRemain)
{
    EXPECT_TRUE(snapshot().isEmpty());
    writeThreads({row("standalone", "/a", 5), row("tool", "/b", 6, "exec")});
    EXPECT_EQ(entries(snapshot()), (QList<SidebarEntry>{{"projectless", "Task", {"standalone"}, std::nullopt, {}, false}}));
}

} // namespace
} // namespace quaymark
