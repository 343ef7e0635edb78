#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Storage/SqliteDatabase.hpp"
#include "Storage/SqlitePrivateCopy.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace quaymark {

namespace chrome_favicon_reader_detail {

// The first column of one row, when it is a blob of at least one byte.
std::optional<QByteArray> imageData(SqliteStatement& statement)
{
    const auto row = statement.step();
    if (!row || !*row || statement.isNull(0))
        return std::nullopt;
    QByteArray bytes = statement.blob(0);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> faviconData(const QString& url, SqliteStatement& exact, SqliteStatement& path)
{
    for (const QString& candidate : ChromeFaviconReader::exactCandidateURLs(url)) {
        exact.reset();
        if (!exact.bind(1, candidate))
            continue;
        if (auto bytes = imageData(exact))
            return bytes;
    }
    const auto base = ChromeFaviconReader::pathBaseURL(url);
    if (!base)
        return std::nullopt;
    const QString escaped = ChromeFaviconReader::likeEscaped(*base);
    path.reset();
    if (!path.bind(1, *base) || !path.bind(2, escaped + QStringLiteral("?%")) || !path.bind(3, escaped + QStringLiteral("#%"))
        || !path.bind(4, *base))
        return std::nullopt;
    return imageData(path);
}

} // namespace chrome_favicon_reader_detail

QStringList ChromeFaviconReader::browserDataFolders(const QString& configurationHome)
{
    const QDir home(configurationHome);
    return {home.filePath(QStringLiteral("google-chrome")), home.filePath(QStringLiteral("chromium")),
            home.filePath(QStringLiteral("microsoft-edge")), home.filePath(QStringLiteral("BraveSoftware/Brave-Browser"))};
}

QStringList ChromeFaviconReader::defaultBrowserDataFolders()
{
    return browserDataFolders(QuaymarkFolders::fromEnvironment().bases().configHome);
}

const QString& ChromeFaviconReader::exactStatement()
{
    static const QString text = QStringList{
        QStringLiteral("select favicon_bitmaps.image_data"),
        QStringLiteral("from icon_mapping"),
        QStringLiteral("join favicon_bitmaps on icon_mapping.icon_id = favicon_bitmaps.icon_id"),
        QStringLiteral("where icon_mapping.page_url = ?"),
        QStringLiteral("order by favicon_bitmaps.width desc, favicon_bitmaps.last_updated desc"),
        QStringLiteral("limit 1"),
    }.join(QLatin1Char('\n'));
    return text;
}

const QString& ChromeFaviconReader::pathStatement()
{
    static const QString text = QStringList{
        QStringLiteral("select image_data"),
        QStringLiteral("from favicon_bitmaps"),
        QStringLiteral("where icon_id = ("),
        QStringLiteral("    select icon_id"),
        QStringLiteral("    from icon_mapping"),
        QStringLiteral("    where page_url = ?"),
        QStringLiteral("       or page_url like ? escape '\\'"),
        QStringLiteral("       or page_url like ? escape '\\'"),
        QStringLiteral("    group by icon_id"),
        QStringLiteral("    order by"),
        QStringLiteral("        max(case when page_url = ? then 1 else 0 end) desc,"),
        QStringLiteral("        count(*) desc"),
        QStringLiteral("    limit 1"),
        QStringLiteral(")"),
        QStringLiteral("order by width desc, last_updated desc"),
        QStringLiteral("limit 1"),
    }.join(QLatin1Char('\n'));
    return text;
}

QStringList ChromeFaviconReader::exactCandidateURLs(const QString& url)
{
    QStringList candidates{url};
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    if (hash >= 0 && QUrl(url).isValid())
        candidates << url.left(hash);
    return candidates;
}

std::optional<QString> ChromeFaviconReader::pathBaseURL(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return std::nullopt;
    QString text = parsed.toString(QUrl::RemoveFragment | QUrl::RemoveQuery | QUrl::FullyEncoded);
    if (parsed.path().isEmpty())
        text += QLatin1Char('/');
    return text;
}

QString ChromeFaviconReader::likeEscaped(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("%"), QLatin1String("\\%"));
    escaped.replace(QLatin1String("_"), QLatin1String("\\_"));
    return escaped;
}

QStringList ChromeFaviconReader::faviconDatabasePaths() const
{
    QStringList paths;
    for (const QString& folder : m_dataFolders) {
        const QDir data(folder);
        for (const QString& profile : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString database = QDir(data.filePath(profile)).filePath(QStringLiteral("Favicons"));
            if (QFileInfo(database).isFile())
                paths << database;
        }
    }
    return paths;
}

QHash<QString, QByteArray> ChromeFaviconReader::query(const QString& databasePath, const QStringList& urls)
{
    using namespace chrome_favicon_reader_detail;
    QHash<QString, QByteArray> found;
    // Removed with everything in it when the query ends.
    const auto copy = SqlitePrivateCopy::make(databasePath, SqlitePrivateCopy::defaultBaseFolder(),
                                              QStringLiteral("QuaymarkChromeFavicons-"),
                                              {QStringLiteral("-wal"), QStringLiteral("-shm")});
    if (!copy)
        return found;
    auto database = SqliteDatabase::openReadOnly(copy->path());
    if (!database)
        return found;
    // Addresses compare case-sensitively, which lets the prefix patterns use the address index.
    if (auto pragma = database->prepare(QStringLiteral("pragma case_sensitive_like = 1")))
        (void)pragma->step();
    auto exact = database->prepare(exactStatement());
    auto path = database->prepare(pathStatement());
    if (!exact || !path)
        return found;
    // One read transaction for every lookup: the file is locked and checked once, not per query.
    if (auto begin = database->prepare(QStringLiteral("begin")))
        (void)begin->step();
    for (const QString& url : urls) {
        if (auto bytes = faviconData(url, *exact, *path))
            found.insert(url, std::move(*bytes));
        else
            found.remove(url);
    }
    exact->reset();
    path->reset();
    if (auto end = database->prepare(QStringLiteral("commit")))
        (void)end->step();
    return found;
}

QHash<QString, QByteArray> ChromeFaviconReader::faviconDataByURL(const QStringList& urls) const
{
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& url : urls) {
        if (!url.isEmpty() && !seen.contains(url)) {
            seen.insert(url);
            wanted << url;
        }
    }
    QHash<QString, QByteArray> result;
    if (wanted.isEmpty())
        return result;
    for (const QString& database : faviconDatabasePaths()) {
        if (result.size() >= wanted.size())
            break;
        QStringList missing;
        for (const QString& url : std::as_const(wanted)) {
            if (!result.contains(url))
                missing << url;
        }
        const QHash<QString, QByteArray> answer = query(database, missing);
        for (auto it = answer.cbegin(); it != answer.cend(); ++it)
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace quaymark
