#include "Services/Notes/Notion/NotionCacheDatabase.hpp"

#include "Services/Permissions/PermissionErrorClassifier.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

namespace quaymark {

namespace {

using CacheKind = NotionSidebarReadResult::Kind;

NotionCacheFailure cacheFailure(CacheKind kind)
{
    return NotionCacheFailure{kind};
}

} // namespace

const QString& NotionCacheDatabase::pageTypeList()
{
    static const QString list = QStringLiteral("('page','collection_view_page','collection_view')");
    return list;
}

NotionCacheDatabase::NotionCacheDatabase(std::shared_ptr<NotionSidebarCancellation> cancellation,
                                         std::chrono::steady_clock::time_point deadline)
    : m_cancellation(std::move(cancellation))
    , m_deadline(deadline)
{
}

NotionCacheDatabase::~NotionCacheDatabase() = default;

NotionCacheResult<std::unique_ptr<NotionCacheDatabase>>
NotionCacheDatabase::open(const QString& path, std::shared_ptr<NotionSidebarCancellation> cancellation, double budgetSeconds)
{
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(budgetSeconds));
    std::unique_ptr<NotionCacheDatabase> database(new NotionCacheDatabase(std::move(cancellation), deadline));
    if (database->isCancelled())
        return std::unexpected(cacheFailure(CacheKind::Cancelled));
    // The file must be reachable: a missing cache must not turn into a new empty one.
    struct stat status {};
    if (::stat(NativePath::toNative(path).constData(), &status) != 0) {
        const int code = errno;
        return std::unexpected(cacheFailure(PermissionErrorClassifier::isPOSIXAccessDenied(code) ? CacheKind::PermissionRequired
                                                                                           : CacheKind::CacheUnavailable));
    }
    SqliteDatabase::Options options;
    options.busyTimeout = busyTimeout;
    options.progressSteps = progressSteps;
    // The connection is owned by the object, so the handler may look at it for as long as it runs.
    NotionCacheDatabase* self = database.get();
    options.interrupts = [self] { return self->isCancelled() || self->isPastDeadline(); };
    auto opened = SqliteDatabase::openReadOnly(path, options);
    if (!opened) {
        return std::unexpected(cacheFailure(PermissionErrorClassifier::isPOSIXAccessDenied(opened.error().systemErrno)
                                          ? CacheKind::PermissionRequired
                                          : CacheKind::CacheUnavailable));
    }
    database->m_database.emplace(std::move(*opened));
    if (auto begun = database->query(QStringLiteral("BEGIN")); !begun)
        return std::unexpected(begun.error());
    return database;
}

NotionCacheFailure NotionCacheDatabase::failureFor(int code, bool cancelled, int systemErrno)
{
    if (cancelled)
        return cacheFailure(CacheKind::Cancelled);
    if (PermissionErrorClassifier::isPOSIXAccessDenied(systemErrno))
        return cacheFailure(CacheKind::PermissionRequired);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_INTERRUPT)
        return cacheFailure(CacheKind::Busy);
    return cacheFailure(CacheKind::SchemaUnavailable);
}

NotionCacheFailure NotionCacheDatabase::failure(int code) const
{
    return failureFor(code, isCancelled(), m_database ? m_database->systemErrno() : 0);
}

NotionCacheResult<QList<NotionCacheRow>> NotionCacheDatabase::query(const QString& sql, const QStringList& arguments)
{
    if (isCancelled())
        return std::unexpected(cacheFailure(CacheKind::Cancelled));
    if (isPastDeadline())
        return std::unexpected(cacheFailure(CacheKind::Busy));
    if (!m_database)
        return std::unexpected(cacheFailure(CacheKind::CacheUnavailable));
    auto kept = m_statements.find(sql);
    if (kept == m_statements.end()) {
        auto prepared = m_database->prepare(sql);
        if (!prepared)
            return std::unexpected(failure(prepared.error().code));
        if (m_statements.size() >= preparedStatementLimit)
            m_statements.clear();
        kept = m_statements.emplace(sql, std::move(*prepared)).first;
    }
    SqliteStatement* statement = &kept->second;
    // Ready to run again whichever way its last run ended; done, it holds nothing of the read.
    statement->reset();
    const auto finished = qScopeGuard([statement] { statement->reset(); });
    for (int i = 0; i < arguments.size(); ++i) {
        if (auto bound = statement->bind(i + 1, arguments.at(i)); !bound)
            return std::unexpected(failure(bound.error().code));
    }
    QList<NotionCacheRow> rows;
    while (true) {
        auto stepped = statement->step();
        if (!stepped)
            return std::unexpected(failure(stepped.error().code));
        if (!*stepped)
            break;
        NotionCacheRow row;
        const int columns = statement->columnCount();
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row.append(statement->text(column));
        rows.append(std::move(row));
    }
    return rows;
}

NotionCacheResult<std::optional<NotionCacheRow>> NotionCacheDatabase::page(const QString& blockID,
                                                                           const NotionSidebarSource& source)
{
    static const QString statement =
        QStringLiteral(
            "SELECT coalesce(CASE WHEN json_valid(b.properties) THEN json_extract(b.properties,'$.title') END, c.name),\n"
            "       coalesce(CASE WHEN json_valid(b.format) THEN json_extract(b.format,'$.page_icon') END, c.icon),\n"
            "       EXISTS(SELECT 1 FROM block k WHERE k.parent_id=b.id AND k.meta_user_id=b.meta_user_id\n"
            "           AND k.space_id=b.space_id AND k.type IN ")
        + pageTypeList()
        + QStringLiteral(
            " AND k.alive=1 AND coalesce(k.meta_role,'reader')!='none'),b.content\n"
            "FROM block b LEFT JOIN collection c ON c.meta_user_id=b.meta_user_id AND c.id=coalesce(b.collection_id,\n"
            "    CASE WHEN json_valid(b.format) THEN json_extract(b.format,'$.collection_pointer.id') END)\n"
            "WHERE b.id=? AND b.meta_user_id=? AND b.space_id=? AND b.type IN ")
        + pageTypeList()
        + QStringLiteral("\n    AND b.alive=1 AND coalesce(b.meta_role,'reader')!='none' LIMIT 1");
    auto rows = query(statement, {blockID, source.userID, source.spaceID});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->isEmpty())
        return std::optional<NotionCacheRow>();
    return std::optional<NotionCacheRow>(rows->first());
}

} // namespace quaymark
