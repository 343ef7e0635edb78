#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"
#include "Storage/SqliteDatabase.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <unordered_map>

namespace quaymark {

// Why a step of a Notion cache read failed: the read result it stands for.
struct NotionCacheFailure {
    NotionSidebarReadResult::Kind result = NotionSidebarReadResult::Kind::SchemaUnavailable;
    bool operator==(const NotionCacheFailure&) const = default;
};

// One result row: each column in its text form, none for NULL.
using NotionCacheRow = QList<std::optional<QString>>;
template <typename T>
using NotionCacheResult = std::expected<T, NotionCacheFailure>;

// A read-only connection to Notion's "notion.db", opened in place (never a copy: copying a cache
// of many megabytes would spend the read's time budget before the first statement). Every
// statement of one operation runs inside one deferred read transaction; the operation stops once
// its cancellation is set or its budget is spent, also inside a running statement. One thread.
class NotionCacheDatabase {
public:
    static constexpr double defaultBudgetSeconds = 0.25;
    static constexpr std::chrono::milliseconds busyTimeout{40};
    static constexpr int progressSteps = 500;

    // The block types that are pages in the sidebar, as an SQL list.
    static const QString& pageTypeList();

    // Opens `path`, begins the read transaction; fails with Cancelled, PermissionRequired,
    // CacheUnavailable or a statement's failure.
    static NotionCacheResult<std::unique_ptr<NotionCacheDatabase>>
    open(const QString& path, std::shared_ptr<NotionSidebarCancellation> cancellation,
         double budgetSeconds = defaultBudgetSeconds);

    NotionCacheDatabase(const NotionCacheDatabase&) = delete;
    NotionCacheDatabase& operator=(const NotionCacheDatabase&) = delete;
    ~NotionCacheDatabase();

    // Runs one statement; every argument is bound as text to its "?" in order.
    NotionCacheResult<QList<NotionCacheRow>> query(const QString& sql, const QStringList& arguments = {});
    // The visible page row of a block of the source's user and space: title, icon, has
    // children ("1"/"0") and content; none when no such page exists.
    NotionCacheResult<std::optional<NotionCacheRow>> page(const QString& blockID, const NotionSidebarSource& source);

    // The failure an SQLite result code stands for on this connection.
    NotionCacheFailure failure(int code) const;
    // The mapping itself: cancellation first, then a denied system call, then a lock or an
    // interruption, else a cache whose layout is not the expected one.
    static NotionCacheFailure failureFor(int code, bool cancelled, int systemErrno);

    sqlite3* handle() const { return m_database ? m_database->handle() : nullptr; }

private:
    NotionCacheDatabase(std::shared_ptr<NotionSidebarCancellation> cancellation, std::chrono::steady_clock::time_point deadline);
    bool isCancelled() const { return m_cancellation && m_cancellation->isCancelled(); }
    bool isPastDeadline() const { return std::chrono::steady_clock::now() >= m_deadline; }

    static constexpr std::size_t preparedStatementLimit = 16;

    std::optional<SqliteDatabase> m_database;
    // Statements prepared on this connection, kept for the operation's later rows (a read asks
    // the same page statement for every page); finalised before the connection closes.
    std::unordered_map<QString, SqliteStatement> m_statements;
    std::shared_ptr<NotionSidebarCancellation> m_cancellation;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace quaymark
