#pragma once

#include "Storage/BrowserProfileDatabaseWriter.hpp"

namespace quaymark {

// Writes a favicon database in the layout Chromium-family browsers use (the mapping, bitmap and
// icon tables the favicon readers read): for the demo desktop's browser profiles and test fixtures.
class ChromeFaviconDatabaseWriter {
public:
    // Creates the file (replacing none: an existing file is an error) with the three tables.
    static std::expected<ChromeFaviconDatabaseWriter, SqliteError> create(const QString& path);

    std::expected<void, SqliteError> addMapping(const QString& pageURL, qint64 iconID);
    // The icon's own address (the "favicons" table).
    std::expected<void, SqliteError> addIcon(qint64 iconID, const QString& iconURL);
    std::expected<void, SqliteError> addBitmap(qint64 iconID, int width, qint64 lastUpdated, const QByteArray& imageData);

private:
    explicit ChromeFaviconDatabaseWriter(BrowserProfileDatabaseWriter writer) : m_writer(std::move(writer)) {}
    BrowserProfileDatabaseWriter m_writer;
};

} // namespace quaymark
