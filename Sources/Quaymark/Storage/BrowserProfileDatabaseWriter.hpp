#pragma once

#include "Storage/SqliteDatabase.hpp"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <expected>
#include <optional>

struct sqlite3;

namespace quaymark {

// Writes the history and favicon databases of browser profiles in the layouts the browsers use
// (the tables and columns the tab icon service and the favicon readers read): a Chromium "History"
// and "Favicons", a Firefox "places.sqlite" and "favicons.sqlite". For the demo desktop's browser profiles and test fixtures.
class BrowserProfileDatabaseWriter {
public:
    enum class Layout { ChromiumHistory, ChromiumFavicons, FirefoxPlaces, FirefoxFavicons };

    // Creates the file (an existing file is an error) with the layout's tables.
    static std::expected<BrowserProfileDatabaseWriter, SqliteError> create(const QString& path, Layout layout);

    BrowserProfileDatabaseWriter(BrowserProfileDatabaseWriter&&) noexcept;
    BrowserProfileDatabaseWriter& operator=(BrowserProfileDatabaseWriter&&) = delete;
    BrowserProfileDatabaseWriter(const BrowserProfileDatabaseWriter&) = delete;
    ~BrowserProfileDatabaseWriter();

    // A visited page of a history layout; no title writes NULL. `lastVisit` in the browser's units.
    std::expected<void, SqliteError> addVisit(const std::optional<QString>& title, const QString& url, qint64 lastVisit);
    // Firefox favicons: an icon, a page, and the link between them.
    std::expected<void, SqliteError> addIcon(qint64 iconID, int width, const QByteArray& data);
    std::expected<void, SqliteError> addPage(qint64 pageID, const QString& pageURL);
    std::expected<void, SqliteError> linkPageToIcon(qint64 pageID, qint64 iconID);

    // One statement with its values bound (QString, integer, QByteArray or a null QVariant).
    std::expected<void, SqliteError> run(const char* sql, const QVariantList& values = {});
    // Statements without values (a transaction left open, a journal mode).
    std::expected<void, SqliteError> execute(const char* sql);

private:
    BrowserProfileDatabaseWriter(sqlite3* db, Layout layout) : m_db(db), m_layout(layout) {}
    sqlite3* m_db = nullptr;
    Layout m_layout;
};

} // namespace quaymark
