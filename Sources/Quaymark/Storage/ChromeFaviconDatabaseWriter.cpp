#include "Storage/ChromeFaviconDatabaseWriter.hpp"

namespace quaymark {

std::expected<ChromeFaviconDatabaseWriter, SqliteError> ChromeFaviconDatabaseWriter::create(const QString& path)
{
    auto writer = BrowserProfileDatabaseWriter::create(path, BrowserProfileDatabaseWriter::Layout::ChromiumFavicons);
    if (!writer)
        return std::unexpected(writer.error());
    return ChromeFaviconDatabaseWriter(std::move(*writer));
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addMapping(const QString& pageURL, qint64 iconID)
{
    return m_writer.run("insert into icon_mapping (page_url, icon_id) values (?, ?)", {pageURL, iconID});
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addIcon(qint64 iconID, const QString& iconURL)
{
    return m_writer.run("insert into favicons (id, url) values (?, ?)", {iconID, iconURL});
}

std::expected<void, SqliteError> ChromeFaviconDatabaseWriter::addBitmap(qint64 iconID, int width, qint64 lastUpdated,
                                                                        const QByteArray& imageData)
{
    return m_writer.run(
        "insert into favicon_bitmaps (icon_id, last_updated, image_data, width, height) values (?, ?, ?, ?, ?)",
        {iconID, lastUpdated, imageData.isNull() ? QVariant() : QVariant(imageData), width, width});
}

} // namespace quaymark
