#pragma once

#include "Storage/SqliteDatabase.hpp"

#include <QByteArray>
#include <QString>

#include <expected>

struct sqlite3;

namespace quaymark {

// Writes a favicon database in the layout Chromium-family browsers use (the mapping, bitmap and
// icon tables the favicon readers read): for the demo desktop's browser profiles and test fixtures.
class ChromeFaviconDatabaseWriter {
public:
    // Creates the file (replacing none: an existing file is an error) with the three tables.
    static std::expected<ChromeFaviconDatabaseWriter, SqliteError> create(const QString& path);

    ChromeFaviconDatabaseWriter(ChromeFaviconDatabaseWriter&&) noexcept;
    ChromeFaviconDatabaseWriter& operator=(ChromeFaviconDatabaseWriter&&) = delete;
    ChromeFaviconDatabaseWriter(const ChromeFaviconDatabaseWriter&) = delete;
    ~ChromeFaviconDatabaseWriter();

    std::expected<void, SqliteError> addMapping(const QString& pageURL, qint64 iconID);
    // The icon's own address (the "favicons" table).
    std::expected<void, SqliteError> addIcon(qint64 iconID, const QString& iconURL);
    std::expected<void, SqliteError> addBitmap(qint64 iconID, int width, qint64 lastUpdated, const QByteArray& imageData);
    // Puts the database in write-ahead-log mode (its later writes go to the "-wal" file).
    std::expected<void, SqliteError> useWriteAheadLog();

private:
    explicit ChromeFaviconDatabaseWriter(sqlite3* db) : m_db(db) {}
    std::expected<void, SqliteError> execute(const char* sql);
    sqlite3* m_db = nullptr;
};

} // namespace quaymark
