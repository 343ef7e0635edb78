#include "App/Conversations/DemoAssistantHome.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Conversations/AIConversationData.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <memory>

namespace quaymark {

namespace {

using Thread = DemoAssistantHome::Thread;

// The demo projects' folders are those of the simulated desktop's user, as its windows show them.
QString demoFolder(const char* relative)
{
    return QStringLiteral("/home/demo/") + QString::fromUtf8(relative);
}

qint64 millisecondsAgo(const QDateTime& now, int minutes)
{
    return now.addSecs(-qint64(minutes) * 60).toMSecsSinceEpoch();
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return QuaymarkAtomicFile::write(path, QJsonDocument(object).toJson(QJsonDocument::Compact), QStringLiteral("demo")).has_value();
}

// A database written afresh: built under a temporary name, then moved over the old one.
class DemoDatabase {
public:
    explicit DemoDatabase(const QString& path)
        : m_path(path)
        , m_temporary(path + QStringLiteral(".demo-new"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(m_temporary);
        if (sqlite3_open_v2(NativePath::toNative(m_temporary).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~DemoDatabase()
    {
        if (m_db)
            sqlite3_close(m_db);
        QFile::remove(m_temporary);
    }
    bool execute(const char* sql) { return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Runs `sql` once with these values bound in order (texts, integers, or NULL for a null QVariant).
    bool insert(const char* sql, const QVariantList& values)
    {
        if (!m_db)
            return false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            if (value.isNull())
                sqlite3_bind_null(statement, i + 1);
            else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }
    bool commit()
    {
        if (!m_db)
            return false;
        sqlite3_close(m_db);
        m_db = nullptr;
        QFile::remove(m_path);
        return QFile::rename(m_temporary, m_path);
    }

private:
    QString m_path;
    QString m_temporary;
    sqlite3* m_db = nullptr;
};

bool writeDived(const QString& home, const QDateTime& now, qint64 pid, const QList<Thread>& threads)
{
    const QString dived = QDir(home).filePath(QStringLiteral(".dived"));
    QJsonArray travel;
    QJsonArray unread;
    QJsonArray processes;
    DemoDatabase database(QDir(dived).filePath(QStringLiteral("state_5.sqlite")));
    bool ok = database.execute("CREATE TABLE threads (id TEXT, title TEXT, cwd TEXT, updated_at INTEGER, "
                               "updated_at_ms INTEGER, preview TEXT, first_user_message TEXT, rollout_path TEXT, "
                               "source TEXT, archived INTEGER)");
    for (const Thread& thread : threads) {
        const qint64 at = millisecondsAgo(now, thread.minutesAgo);
        const QString cwd = thread.project.isEmpty() ? QStringLiteral("/home/demo") : thread.project;
        ok = ok
             && database.insert("INSERT INTO threads VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8, 0)",
                                {thread.id, thread.title, cwd, at / 1000, at,
                                 thread.title, thread.title,
                                 QStringLiteral("vscode")});
        if (thread.project.isEmpty())
            travel.append(QStringLiteral("dived:thread:") + thread.id);
        if (thread.unread)
            unread.append(thread.id);
        if (thread.running)
            processes.append(QJsonObject{{"conversationId", thread.id}, {"osPid", pid}, {"updatedAtMs", at}});
    }
    ok = ok && database.commit();
    // The last answers the conversation cards show.
    DemoDatabase history(QDir(dived).filePath(QStringLiteral("thread_history_1.sqlite")));
    ok = history.execute("CREATE TABLE thread_items (item_json TEXT, thread_id TEXT, item_type TEXT, rollout_ordinal INTEGER)") && ok;
    for (const Thread& thread : threads)
        if (!thread.lastMessage.isEmpty()) {
            const QByteArray item = QJsonDocument(QJsonObject{{"text", thread.lastMessage}}).toJson(QJsonDocument::Compact);
            ok = history.insert("INSERT INTO thread_items VALUES (?1, ?2, 'agentMessage', 1)",
                                {QString::fromUtf8(item), thread.id})
                 && ok;
        }
    ok = history.commit() && ok;
    // Every folder is a project of its own, in the order first met.
    QJsonObject localProjects;
    QJsonArray projectOrder;
    QStringList folders;
    for (const Thread& thread : threads) {
        if (thread.project.isEmpty() || folders.contains(thread.project))
            continue;
        const QString id = QStringLiteral("demo-project-%1").arg(folders.size() + 1);
        folders.append(thread.project);
        localProjects.insert(id, QJsonObject{{"rootPaths", QJsonArray{thread.project}}, {"name", QFileInfo(thread.project).fileName()}});
        projectOrder.append(id);
    }
    const QJsonObject state{
        {"local-projects", localProjects},
        {"project-order", projectOrder},
        {"electron-persisted-atom-state",
         QJsonObject{{"sidebar-custom-sections-v3",
                      QJsonObject{{"v", QJsonObject{{"sections", QJsonArray{QJsonObject{
                                                                    {"id", "travel"}, {"name", "Travel"}, {"itemKeys", travel}}}}}}}}}},
        {"electron-thread-read-state-v1", QJsonObject{{"unreadByIdentity", QJsonObject{{"demo", QJsonObject{{"local", unread}}}}}}},
    };
    ok = writeJson(QDir(dived).filePath(QStringLiteral(".dived-global-state.json")), state) && ok;
    const QByteArray registry = QJsonDocument(processes).toJson(QJsonDocument::Compact);
    const QString registryPath = QDir(dived).filePath(QStringLiteral("process_manager/chat_processes.json"));
    ok = QDir().mkpath(QFileInfo(registryPath).absolutePath()) && QuaymarkAtomicFile::write(registryPath, registry, QStringLiteral("demo")).has_value() && ok;
    return ok;
}

bool writeClaude(const QString& home, const QDateTime& now, const QList<Thread>& threads)
{
    const QString sessions =
        QDir(aiconversations::applicationSupportFolder(home, QStringLiteral("Claude"))).filePath(QStringLiteral("claude-code-sessions"));
    bool ok = true;
    for (const Thread& thread : threads) {
        const QString id = thread.id;
        ok = writeJson(QDir(sessions).filePath(QStringLiteral("local_") + id + QStringLiteral(".json")),
                       QJsonObject{{"sessionId", id},
                                   {"title", thread.title},
                                   {"cwd", thread.project},
                                   {"lastActivityAt", double(millisecondsAgo(now, thread.minutesAgo))}})
             && ok;
    }
    return ok;
}

bool writeDSH(const QString& home, const QDateTime& now, const QList<Thread>& threads)
{
    const QString storages = QDir(home).filePath(QStringLiteral(".dsh/storages"));
    QJsonObject workspaces;
    QJsonArray order;
    QHash<QString, QStringList> members;
    QStringList paths;
    bool ok = true;
    for (const Thread& thread : threads) {
        const QString id = thread.id;
        const QString path = thread.project;
        if (!paths.contains(path))
            paths.append(path);
        members[path].append(id);
        const QJsonObject rows{
            {"title", QJsonObject{{"val", thread.title}}},
            {"timeContext", QJsonObject{{"val", QJsonObject{{"lastMessageTime", double(millisecondsAgo(now, thread.minutesAgo))}}}}},
        };
        ok = writeJson(QDir(storages).filePath(QStringLiteral("session_projcache/sessions/") + id + QStringLiteral(".json")),
                       QJsonObject{{"record", QJsonObject{{"rows", rows}}}})
             && ok;
    }
    for (int i = 0; i < paths.size(); ++i) {
        const QString id = QStringLiteral("demo-workspace-%1").arg(i + 1);
        order.append(id);
        workspaces.insert(id, QJsonObject{{"path", paths.at(i)},
                                          {"title", QFileInfo(paths.at(i)).fileName()},
                                          {"sessionIds", QJsonArray::fromStringList(members.value(paths.at(i)))}});
    }
    const QJsonObject root{
        {"global", QJsonObject{{"workspaceIds", order}, {"pinnedSessionIds", QJsonArray()}, {"archivedSessionIds", QJsonArray()}}},
        {"tables", QJsonObject{{"workspaces", workspaces}}},
    };
    return writeJson(QDir(storages).filePath(QStringLiteral("workspace.json")), root) && ok;
}

bool writeWorkBuddy(const QString& home, const QDateTime& now, const QList<Thread>& threads)
{
    const QString workBuddy = QDir(home).filePath(QStringLiteral(".workbuddy"));
    const QString uid = QStringLiteral("demo");
    bool ok = writeJson(QDir(workBuddy).filePath(QStringLiteral("storage/skeleton/account-snapshot.json")),
                        QJsonObject{{"primary", QJsonObject{{"uid", uid}}}});
    DemoDatabase database(QDir(workBuddy).filePath(QStringLiteral("workbuddy.db")));
    ok = database.execute("CREATE TABLE sessions (id TEXT, custom_title TEXT, title TEXT, cwd TEXT, last_activity_at INTEGER, "
                          "updated_at INTEGER, created_at INTEGER, unread INTEGER, is_playground INTEGER, status TEXT, "
                          "transport TEXT, deleted_at INTEGER, is_background_automation INTEGER, project_id TEXT, "
                          "user_id TEXT)")
         && ok;
    for (const Thread& thread : threads) {
        const qint64 at = millisecondsAgo(now, thread.minutesAgo);
        ok = database.insert("INSERT INTO sessions VALUES (?1, NULL, ?2, ?3, ?4, ?4, ?4, ?5, 0, 'idle', 'local', NULL, 0, NULL, ?6)",
                             {thread.id, thread.title,
                              thread.project.isEmpty() ? QVariant() : QVariant(thread.project), at,
                              qint64(thread.unread ? 1 : 0), uid})
             && ok;
    }
    return database.commit() && ok;
}

} // namespace

DemoAssistantHome::Content DemoAssistantHome::demoContent()
{
    Content content;
    // Dived: a project with three threads (one running, one unread) and a chat without a folder.
    content.dived = {
        {"thread-refresh-loop", "Review the refresh loop", 2, demoFolder("Projects/Quaymark"), true, false,
         "The loop now waits for the running pass before it starts another one."},
        {"thread-release-checklist", "Release checklist", 25, demoFolder("Projects/Quaymark"), false, true,
         "Everything on the list is done except the screenshots: the drawer's card still needs one, and the "
         "change log wants a line about the new conversation previews before the tag goes on the main branch."},
        {"thread-icon-grid", "Icon grid spacing", 190, demoFolder("Projects/Quaymark"), false, false,
         "Six points between the tiles keeps five to a row at the default size."},
        {"thread-lisbon", "Three days in Lisbon", 1440, {}, false, false,
         "Day one: Alfama and the castle; day two: Belém; day three: Sintra by the morning train."},
    };
    content.claude = {
        {"claude-session-tests", "Table tests for the gates", 12, demoFolder("Projects/Quaymark")},
        {"claude-session-readme", "Tidy the README", 95, demoFolder("Projects/Quaymark")},
        {"claude-session-shell", "Shell completion", 400, demoFolder("Projects/Harbour")},
    };
    content.dsh = {
        {"dsh-platform-layer", "Refactor the platform layer", 3, demoFolder("Projects/Quaymark")},
        {"dsh-release-notes", "Release notes draft", 55, demoFolder("Projects/Quaymark")},
        {"dsh-trip-budget", "Trip budget", 300, demoFolder("Documents/Personal")},
    };
    content.workBuddy = {
        {"workbuddy-weekly-report", "Weekly report", 40, {}, false, true},
        {"workbuddy-slides", "Slides for Monday", 130, demoFolder("Documents/Slides")},
    };
    return content;
}

bool DemoAssistantHome::write(const QString& home, const QDateTime& now, qint64 runningProcessID)
{
    return write(home, now, runningProcessID, demoContent());
}

bool DemoAssistantHome::write(const QString& home, const QDateTime& now, qint64 runningProcessID, const Content& content)
{
    bool ok = QDir().mkpath(home);
    ok = writeDived(home, now, runningProcessID, content.dived) && ok;
    ok = writeClaude(home, now, content.claude) && ok;
    ok = writeDSH(home, now, content.dsh) && ok;
    ok = writeWorkBuddy(home, now, content.workBuddy) && ok;
    return ok;
}

} // namespace quaymark
