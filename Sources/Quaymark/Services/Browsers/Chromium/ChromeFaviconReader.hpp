#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// Finds the favicons of page addresses in the "Favicons" databases of Chromium-family browser
// profiles. Reads private copies only (with their "-wal" and "-shm" files, in a folder of mode
// 0700 that is removed after the query), opened read-only, addresses bound as parameters. Every
// failure leaves the address out; nothing is logged.
class ChromeFaviconReader {
public:
    // The browsers' data folders under a configuration home (Linux: ~/.config): Google Chrome,
    // Chromium, Microsoft Edge and Brave, in that order.
    static QStringList browserDataFolders(const QString& configurationHome);
    // Those under the user's own configuration home.
    static QStringList defaultBrowserDataFolders();

    // Reads nothing until it is given the data folders to look in.
    ChromeFaviconReader() = default;
    explicit ChromeFaviconReader(QStringList dataFolders) : m_dataFolders(std::move(dataFolders)) {}

    const QStringList& dataFolders() const { return m_dataFolders; }

    // Address (exactly as passed) to image bytes, for the addresses an icon was found for. Empty
    // addresses and repeats are looked up once; the first profile that has an icon wins.
    QHash<QString, QByteArray> faviconDataByURL(const QStringList& urls) const;

    // Every profile folder (a direct subfolder of a data folder) holding a "Favicons" file.
    QStringList faviconDatabasePaths() const;
    // Looks the addresses up in one database, through a private copy.
    static QHash<QString, QByteArray> query(const QString& databasePath, const QStringList& urls);

    // The address as passed, then without its fragment (when that differs).
    static QStringList exactCandidateURLs(const QString& url);
    // Scheme, host and path of the address ("/" for an empty path); none without scheme or host.
    static std::optional<QString> pathBaseURL(const QString& url);
    // "\" doubled, then "%" and "_" escaped with "\", for a LIKE pattern with that escape.
    static QString likeEscaped(const QString& text);

    // What a lookup answers: the exact statement for each exact form, then the path statement.
    // Icons whose ids, widths and times are integers are answered from their mappings and bitmaps
    // read once a query, without either statement.
    static const QString& exactStatement();
    static const QString& pathStatement();

private:
    QStringList m_dataFolders;
};

} // namespace quaymark
