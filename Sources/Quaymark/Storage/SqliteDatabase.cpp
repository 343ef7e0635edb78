#include "Storage/SqliteDatabase.hpp"

#include <QUrl>

#include <algorithm>

#include <sqlite3.h>

namespace quaymark {

namespace {

SqliteError errorOf(sqlite3* db, int code)
{
    return SqliteError{code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)),
                       db ? sqlite3_system_errno(db) : 0};
}

int progressHandler(void* context)
{
    const auto* options = static_cast<const SqliteDatabase::Options*>(context);
    if (!options)
        return 1;
    if (options->cancelled && options->cancelled->load(std::memory_order_relaxed))
        return 1;
    return options->interrupts && options->interrupts() ? 1 : 0;
}

// SQLite keeps memory statistics by default, behind one process-wide lock that every allocation
// takes: two threads reading at once then wait on each other at each step. Nothing reads the
// statistics, so they are off, set before the library starts (at load, before main).
[[maybe_unused]] const bool memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

} // namespace

std::expected<SqliteDatabase, SqliteError> SqliteDatabase::openReadOnly(const QString& path)
{
    return openReadOnly(path, Options{});
}

std::expected<SqliteDatabase, SqliteError> SqliteDatabase::openReadOnly(const QString& path, Options options)
{
    return open(path, options, false);
}

std::expected<SqliteDatabase, SqliteError> SqliteDatabase::openPrivateCopy(const QString& path, Options options)
{
    return open(path, options, true);
}

std::expected<SqliteDatabase, SqliteError> SqliteDatabase::open(const QString& path, Options options, bool writable)
{
    // A URI keeps the path one literal file name and lets immutable be asked for.
    QUrl uri = QUrl::fromLocalFile(path);
    QString query = writable ? QStringLiteral("mode=rw") : QStringLiteral("mode=ro");
    if (options.immutable)
        query += QStringLiteral("&immutable=1");
    uri.setQuery(query);
    sqlite3* db = nullptr;
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const int code = sqlite3_open_v2(uri.toString(QUrl::FullyEncoded).toUtf8().constData(), &db, flags, nullptr);
    if (code != SQLITE_OK || !db) {
        SqliteError error = errorOf(db, code);
        sqlite3_close(db);
        return std::unexpected(error);
    }
    auto stored = std::make_unique<Options>(options);
    sqlite3_busy_timeout(db, static_cast<int>(stored->busyTimeout.count()));
    if (stored->cancelled || stored->interrupts)
        sqlite3_progress_handler(db, std::max(1, stored->progressSteps), progressHandler, stored.get());
    return SqliteDatabase(db, std::move(stored));
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_options(std::move(other.m_options))
{
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept
{
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_options = std::move(other.m_options);
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(m_db);
}

int SqliteDatabase::systemErrno() const
{
    return m_db ? sqlite3_system_errno(m_db) : 0;
}

std::expected<SqliteStatement, SqliteError> SqliteDatabase::prepare(const QString& sql) const
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int code = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
    if (code != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return std::unexpected(errorOf(m_db, code == SQLITE_OK ? SQLITE_ERROR : code));
    }
    return SqliteStatement(statement, m_db);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_db(other.m_db)
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_db = other.m_db;
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

std::expected<void, SqliteError> SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray text = value.toUtf8();
    const int code = sqlite3_bind_text(m_statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        return std::unexpected(errorOf(m_db, code));
    return {};
}

std::expected<void, SqliteError> SqliteStatement::bind(int index, qint64 value)
{
    const int code = sqlite3_bind_int64(m_statement, index, value);
    if (code != SQLITE_OK)
        return std::unexpected(errorOf(m_db, code));
    return {};
}

std::expected<bool, SqliteError> SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return std::unexpected(errorOf(m_db, code));
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool SqliteStatement::isInteger(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

std::optional<QString> SqliteStatement::text(int column) const
{
    const auto* data = sqlite3_column_text(m_statement, column);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(data), sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

int SqliteStatement::int32(int column) const
{
    return sqlite3_column_int(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArray SqliteStatement::blob(int column) const
{
    const void* data = sqlite3_column_blob(m_statement, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

} // namespace quaymark
