#include "Storage/BrowserProfileDatabaseWriter.hpp"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace quaymark {

namespace browser_profile_writer_detail {

SqliteError profileWriterError(sqlite3* db, int code)
{
    return SqliteError{code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code))};
}

const char* schemaOf(BrowserProfileDatabaseWriter::Layout layout)
{
    using Layout = BrowserProfileDatabaseWriter::Layout;
    switch (layout) {
    case Layout::ChromiumHistory:
        return "create table urls (id integer primary key autoincrement, url longvarchar, title longvarchar, "
               "visit_count integer default 0 not null, typed_count integer default 0 not null, "
               "last_visit_time integer not null, hidden integer default 0 not null);"
               "create index urls_url_index on urls (url);";
    case Layout::ChromiumFavicons:
        return "create table icon_mapping (id integer primary key, page_url longvarchar not null, icon_id integer);"
               "create index icon_mapping_page_url_idx on icon_mapping(page_url);"
               "create table favicon_bitmaps (id integer primary key, icon_id integer not null, "
               "last_updated integer default 0, image_data blob, width integer default 0, height integer default 0);"
               "create index favicon_bitmaps_icon_id on favicon_bitmaps(icon_id);"
               "create table favicons (id integer primary key, url longvarchar not null, icon_type integer default 1);"
               "create index favicons_url on favicons(url);";
    case Layout::FirefoxPlaces:
        return "create table moz_places (id integer primary key, url longvarchar, title longvarchar, "
               "rev_host longvarchar, visit_count integer default 0, hidden integer default 0 not null, "
               "typed integer default 0 not null, frecency integer default -1 not null, last_visit_date integer);"
               "create index moz_places_lastvisitdateindex on moz_places (last_visit_date);";
    case Layout::FirefoxFavicons:
        return "create table moz_icons (id integer primary key, icon_url text not null, fixed_icon_url_hash integer "
               "not null default 0, width integer not null default 0, root integer not null default 0, color integer, "
               "expire_ms integer not null default 0, data blob);"
               "create table moz_pages_w_icons (id integer primary key, page_url text not null, page_url_hash integer "
               "not null default 0);"
               "create table moz_icons_to_pages (page_id integer not null, icon_id integer not null, "
               "expire_ms integer not null default 0, primary key (page_id, icon_id)) without rowid;";
    }
    return "";
}

} // namespace browser_profile_writer_detail

std::expected<BrowserProfileDatabaseWriter, SqliteError> BrowserProfileDatabaseWriter::create(const QString& path, Layout layout)
{
    using browser_profile_writer_detail::profileWriterError;
    if (QFileInfo::exists(path))
        return std::unexpected(SqliteError{SQLITE_CANTOPEN, QStringLiteral("the file exists already")});
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        SqliteError error = profileWriterError(db, code);
        sqlite3_close(db);
        return std::unexpected(error);
    }
    BrowserProfileDatabaseWriter writer(db, layout);
    if (auto made = writer.execute(browser_profile_writer_detail::schemaOf(layout)); !made)
        return std::unexpected(made.error());
    return writer;
}

BrowserProfileDatabaseWriter::BrowserProfileDatabaseWriter(BrowserProfileDatabaseWriter&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_layout(other.m_layout)
{
}

BrowserProfileDatabaseWriter::~BrowserProfileDatabaseWriter()
{
    sqlite3_close(m_db);
}

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::execute(const char* sql)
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

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::run(const char* sql, const QVariantList& values)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    for (int i = 0; code == SQLITE_OK && i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        if (value.isNull()) {
            code = sqlite3_bind_null(statement, i + 1);
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            code = sqlite3_bind_blob(statement, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            code = sqlite3_bind_text(statement, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            code = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
    }
    if (code == SQLITE_OK)
        code = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE && code != SQLITE_OK && code != SQLITE_ROW)
        return std::unexpected(browser_profile_writer_detail::profileWriterError(m_db, code));
    return {};
}

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::addVisit(const std::optional<QString>& title, const QString& url,
                                                                        qint64 lastVisit)
{
    const QVariant titleValue = title ? QVariant(*title) : QVariant();
    if (m_layout == Layout::FirefoxPlaces)
        return run("insert into moz_places (url, title, last_visit_date) values (?, ?, ?)", {url, titleValue, lastVisit});
    return run("insert into urls (url, title, last_visit_time) values (?, ?, ?)", {url, titleValue, lastVisit});
}

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::addIcon(qint64 iconID, int width, const QByteArray& data)
{
    return run("insert into moz_icons (id, icon_url, width, data) values (?, ?, ?, ?)",
               {iconID, QStringLiteral("icon:%1").arg(iconID), width, data.isNull() ? QVariant() : QVariant(data)});
}

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::addPage(qint64 pageID, const QString& pageURL)
{
    return run("insert into moz_pages_w_icons (id, page_url) values (?, ?)", {pageID, pageURL});
}

std::expected<void, SqliteError> BrowserProfileDatabaseWriter::linkPageToIcon(qint64 pageID, qint64 iconID)
{
    return run("insert into moz_icons_to_pages (page_id, icon_id) values (?, ?)", {pageID, iconID});
}

} // namespace quaymark
