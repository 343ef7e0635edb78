#include "Storage/ChromeFaviconDatabaseWriter.hpp"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace quaymark {

namespace chrome_favicon_writer_detail {

SqliteError writerError(sqlite3* db, int code)
{
    return SqliteError{code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code))};
}

// One statement with its values bound, run to its end.
template <typename Bind>
std::expected<void, SqliteError> runBound(sqlite3* db, const char* sql, Bind bind)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        bind(statement);
        code = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE && code != SQLITE_OK)
        return std::unexpected(writerError(db, code));
    return {};
}

} // namespace chrome_favicon_writer_detail

std::expected<ChromeFaviconDatabaseWriter, SqliteError> ChromeFaviconDatabaseWriter::create(const QString& path)
{
    using chrome_favicon_writer_detail::writerError;
    if (QFileInfo::exists(path))
        return std::unexpected(SqliteError{SQLITE_CANTOPEN, QStringLiteral("the file exists already")});
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        SqliteError error = writerError(db, code);
        sqlite3_close(db);
        return std::unexpected(error);
    }
    ChromeFaviconDatabaseWriter writer(db);
    if (auto made = writer.execute("create table icon_mapping (id integer primary key, page_url longvarchar not null, "
                                   "icon_id integer);"
                                   "create index icon_mapping_page_url_idx on icon_mapping(page_url);"
                                   "create table favicon_bitmaps (id integer primary key, icon_id integer not null, "
                                   "last_updated integer default 0, image_data blob, width integer default 0, "
                                   "height integer default 0);"
                                   "create index favicon_bitmaps_icon_id on favicon_bitmaps(icon_id);"
                                   "create table favicons (id integer primary key, url longvarchar not null, "
                                   "icon_type integer default 1);"
                                   "create index favicons_url on favicons(url);");
        !made)
        return std::unexpected(made.error());
    return writer;
}

ChromeFaviconDatabaseWriter::ChromeFaviconDatabaseWriter(ChromeFaviconDatabaseWriter&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

ChromeFaviconDatabaseWriter::~ChromeFaviconDatabaseWriter()
{
    sqlite3_close(m_db);
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::execute(const char* sql)
{
    char* message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        SqliteError error{code, QString::fromUtf8(message ? message : sqlite3_errstr(code))};
        sqlite3_free(message);
        return std::unexpected(error);
    }
    return {};
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addMapping(const QString& pageURL, qint64 iconID)
{
    const QByteArray url = pageURL.toUtf8();
    return chrome_favicon_writer_detail::runBound(
        m_db, "insert into icon_mapping (page_url, icon_id) values (?, ?)", [&](sqlite3_stmt* statement) {
            sqlite3_bind_text(statement, 1, url.constData(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 2, iconID);
        });
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addIcon(qint64 iconID, const QString& iconURL)
{
    const QByteArray url = iconURL.toUtf8();
    return chrome_favicon_writer_detail::runBound(
        m_db, "insert into favicons (id, url) values (?, ?)", [&](sqlite3_stmt* statement) {
            sqlite3_bind_int64(statement, 1, iconID);
            sqlite3_bind_text(statement, 2, url.constData(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
        });
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addBitmap(qint64 iconID, int width, qint64 lastUpdated,
                                                                        const QByteArray& imageData)
{
    return chrome_favicon_writer_detail::runBound(
        m_db, "insert into favicon_bitmaps (icon_id, last_updated, image_data, width, height) values (?, ?, ?, ?, ?)",
        [&](sqlite3_stmt* statement) {
            sqlite3_bind_int64(statement, 1, iconID);
            sqlite3_bind_int64(statement, 2, lastUpdated);
            if (imageData.isNull())
                sqlite3_bind_null(statement, 3);
            else
                sqlite3_bind_blob(statement, 3, imageData.constData(), static_cast<int>(imageData.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(statement, 4, width);
            sqlite3_bind_int(statement, 5, width);
        });
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::useWriteAheadLog()
{
    return execute("pragma journal_mode=wal; pragma wal_autocheckpoint=0;");
}

} // namespace quaymark
