#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Conversations/Dived/DivedSidebarService.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <mutex>

namespace quaymark::dived_fixture {

// One row of a Dived threads table; absent values are stored as NULL.
struct DatabaseThread {
    QString id;
    QString title;
    QString cwd;
    std::optional<qint64> updatedAt;   // seconds since 1970
    std::optional<qint64> updatedAtMs; // milliseconds since 1970
    QString preview;
    QString firstUserMessage;
    QString rolloutPath;
    QString source = QStringLiteral("vscode");
    int archived = 0;
    std::optional<QString> threadSource;           // only in tables with the optional columns
    std::optional<QString> attachedThreadParentID; // likewise
};

// A temporary home with a ".dived" folder, our own Caches folder, a manual clock and a table of
// process ids the fake signal-0 probe knows.
class DivedFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    QTemporaryDir caches;
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    QHash<pid_t, dived::ProcessLiveness> processes;
    QList<pid_t> probed;
    std::mutex probeMutex;

    QString divedFolder() const { return QDir(home.path()).filePath(QStringLiteral(".dived")); }
    QString divedPath(const QString& relative) const { return QDir(divedFolder()).filePath(relative); }

    DivedSidebarService makeService(int busyTimeout = 20, std::optional<QString> cacheURL = std::nullopt)
    {
        dived::ServiceEnvironment environment;
        environment.homeFolder = home.path();
        environment.cacheFolder = caches.path();
        environment.clock = &clock;
        environment.processProbe = [this](pid_t pid) {
            const std::lock_guard lock(probeMutex);
            probed.append(pid);
            return processes.value(pid, dived::ProcessLiveness::gone);
        };
        return DivedSidebarService(divedFolder(), std::move(cacheURL), busyTimeout, std::move(environment));
    }

    QDateTime ago(qint64 seconds) const { return clock.now().addSecs(-seconds); }
    qint64 msAgo(qint64 seconds) const { return ago(seconds).toMSecsSinceEpoch(); }
    static QString stamp(const QDateTime& date) { return date.toUTC().toString(Qt::ISODateWithMs); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static void appendFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray json(const QJsonValue& value)
    {
        if (value.isArray())
            return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }

    static void execute(sqlite3* db, const char* sql)
    {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    }

    // A threads table with or without the columns thread_source and attached_thread_parent_id.
    static void writeThreadsDatabase(const QString& path, bool withSourceColumns, const QList<DatabaseThread>& threads)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        execute(db, withSourceColumns
                        ? "CREATE TABLE threads (id TEXT, title TEXT, cwd TEXT, updated_at INTEGER, updated_at_ms INTEGER, "
                          "preview TEXT, first_user_message TEXT, rollout_path TEXT, source TEXT, archived INTEGER, "
                          "thread_source TEXT, attached_thread_parent_id TEXT)"
                        : "CREATE TABLE threads (id TEXT, title TEXT, cwd TEXT, updated_at INTEGER, updated_at_ms INTEGER, "
                          "preview TEXT, first_user_message TEXT, rollout_path TEXT, source TEXT, archived INTEGER)");
        sqlite3_stmt* insert = nullptr;
        const char* sql = withSourceColumns ? "INSERT INTO threads VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"
                                            : "INSERT INTO threads VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr), SQLITE_OK);
        const auto bindText = [insert](int index, const std::optional<QString>& value) {
            if (!value) {
                sqlite3_bind_null(insert, index);
                return;
            }
            const QByteArray bytes = value->toUtf8();
            sqlite3_bind_text(insert, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        };
        const auto bindInteger = [insert](int index, const std::optional<qint64>& value) {
            if (value)
                sqlite3_bind_int64(insert, index, *value);
            else
                sqlite3_bind_null(insert, index);
        };
        for (const DatabaseThread& thread : threads) {
            bindText(1, thread.id);
            bindText(2, thread.title);
            bindText(3, thread.cwd);
            bindInteger(4, thread.updatedAt);
            bindInteger(5, thread.updatedAtMs);
            bindText(6, thread.preview);
            bindText(7, thread.firstUserMessage);
            bindText(8, thread.rolloutPath);
            bindText(9, thread.source);
            bindInteger(10, thread.archived);
            if (withSourceColumns) {
                bindText(11, thread.threadSource);
                bindText(12, thread.attachedThreadParentID);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // A database held under an exclusive lock by a writer until release() or destruction.
    class LockedDatabase {
    public:
        explicit LockedDatabase(const QString& path)
        {
            if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
                m_locked = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        ~LockedDatabase()
        {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
        bool isLocked() const { return m_locked; }

    private:
        sqlite3* m_db = nullptr;
        bool m_locked = false;
    };

    static QByteArray indexLine(const QString& id, const QString& name, const QString& updatedAt)
    {
        return json(QJsonObject{{"id", id}, {"thread_name", name}, {"updated_at", updatedAt}}) + '\n';
    }
};

} // namespace quaymark::dived_fixture
