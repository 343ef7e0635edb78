#pragma once

#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace quaymark::workbuddytest {

// One row of the app's sessions table; none writes NULL.
struct Row {
    std::optional<QString> id;
    std::optional<QString> customTitle;
    std::optional<QString> title;
    std::optional<QString> cwd;
    std::optional<qint64> lastActivityAt;
    std::optional<qint64> updatedAt = std::nullopt;
    std::optional<qint64> createdAt = std::nullopt;
    qint64 unread = 0;
    qint64 isPlayground = 0;
    std::optional<QString> status = QStringLiteral("idle");
    std::optional<QString> transport = QStringLiteral("local");
    std::optional<qint64> deletedAt = std::nullopt;
    qint64 isBackgroundAutomation = 0;
    std::optional<QString> projectID = std::nullopt;
    QString userID = QStringLiteral("42");
};

inline const char* const kAllColumns = "id TEXT, custom_title TEXT, title TEXT, cwd TEXT, last_activity_at INTEGER, "
                                       "updated_at INTEGER, created_at INTEGER, unread INTEGER, is_playground INTEGER, "
                                       "status TEXT, transport TEXT, deleted_at INTEGER, is_background_automation INTEGER, "
                                       "project_id TEXT, user_id TEXT";

// A temporary home with the WorkBuddy app's folder.
class WorkBuddyHome : public ::testing::Test {
protected:
    QString folder() const { return home.filePath(QStringLiteral(".workbuddy")); }
    WorkBuddySessionService service() const { return WorkBuddySessionService::forHome(home.path()); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void writeAccount(const QByteArray& json)
    {
        writeFile(folder() + QStringLiteral("/storage/skeleton/account-snapshot.json"), json);
    }
    void signIn(const QString& uid = QStringLiteral("42"))
    {
        writeAccount(QJsonDocument(QJsonObject{{QStringLiteral("primary"), QJsonObject{{QStringLiteral("uid"), uid}}}}).toJson());
    }
    QString storage(const QString& uid = QStringLiteral("42")) const
    {
        return folder() + QStringLiteral("/storage/user-") + uid + QStringLiteral("-personal");
    }
    void writeCloudCache(const QByteArray& json, const QString& uid = QStringLiteral("42"))
    {
        writeFile(storage(uid) + QStringLiteral("/scoped/c7389fe09fa872c0/conversation-list.json"), json);
    }
    void writePinned(const QStringList& ids, const QString& uid = QStringLiteral("42"))
    {
        QJsonArray pinned;
        for (const QString& id : ids)
            pinned.append(QJsonObject{{QStringLiteral("id"), id}});
        writeFile(storage(uid) + QStringLiteral("/global/conversations.json"),
                  QJsonDocument(QJsonObject{{QStringLiteral("pinned"), pinned}}).toJson());
    }

    void makeDatabase(const QList<Row>& rows, const char* columns = kAllColumns)
    {
        QDir().mkpath(folder());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + QStringLiteral("/workbuddy.db")).constData(), &db), SQLITE_OK);
        const QByteArray create = QByteArray("CREATE TABLE sessions (") + columns + ")";
        ASSERT_EQ(sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO sessions (id, custom_title, title, cwd, last_activity_at, updated_at, "
                                     "created_at, unread, is_playground, status, transport, deleted_at, "
                                     "is_background_automation, project_id, user_id) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
                                     -1, &insert, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        const auto text = [&](int index, const std::optional<QString>& value) {
            if (value)
                sqlite3_bind_text(insert, index, value->toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, index);
        };
        const auto integer = [&](int index, const std::optional<qint64>& value) {
            if (value)
                sqlite3_bind_int64(insert, index, *value);
            else
                sqlite3_bind_null(insert, index);
        };
        for (const Row& row : rows) {
            text(1, row.id);
            text(2, row.customTitle);
            text(3, row.title);
            text(4, row.cwd);
            integer(5, row.lastActivityAt);
            integer(6, row.updatedAt);
            integer(7, row.createdAt);
            integer(8, row.unread);
            integer(9, row.isPlayground);
            text(10, row.status);
            text(11, row.transport);
            integer(12, row.deletedAt);
            integer(13, row.isBackgroundAutomation);
            text(14, row.projectID);
            text(15, row.userID);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    QTemporaryDir home;
};

// "id|name|path|thread,thread" per project.
inline QStringList describe(const QList<DivedSidebarProjectInfo>& projects)
{
    QStringList lines;
    for (const DivedSidebarProjectInfo& p : projects) {
        QStringList threads;
        for (const DivedSidebarThreadInfo& t : p.threads)
            threads.append(t.id);
        lines.append(QStringList{p.id, p.name, p.path.value_or(QStringLiteral("-")), threads.join(QLatin1Char(','))}.join(
            QLatin1Char('|')));
    }
    return lines;
}

} // namespace quaymark::workbuddytest
