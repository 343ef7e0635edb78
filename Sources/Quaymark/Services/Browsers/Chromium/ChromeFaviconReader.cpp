#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Storage/SqliteDatabase.hpp"
#include "Storage/SqlitePrivateCopy.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <map>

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

// One icon's bitmap as "order by width desc, last_updated desc limit 1" picks it: the first of the
// widest, then newest, rows in rowid order.
struct IconBitmap {
    bool comparable = true; // every row's width and time are integers
    bool found = false;     // the icon has a bitmap
    qint64 width = 0;
    qint64 updated = 0;
    QByteArray data;

    bool beats(const IconBitmap& other) const
    {
        return found && (!other.found || width > other.width || (width == other.width && updated > other.updated));
    }
};

// The statements of one database, and the bitmaps of the icons already looked at: tabs of one site
// share an icon.
struct Lookups {
    SqliteStatement exact;
    SqliteStatement path;
    SqliteStatement pageIcons;
    SqliteStatement baseIcons;
    SqliteStatement bitmaps;
    QHash<qint64, IconBitmap> bitmapByIcon;
};

const QString pageIconsStatement = QStringLiteral("select icon_id from icon_mapping where page_url = ?");
// The path statement's mappings: its prefix patterns as ranges ("?" + 1 is "@", "#" + 1 is "$"),
// which need no new plan for each address.
const QString baseIconsStatement = QStringLiteral("select icon_id, page_url = ?1 from icon_mapping where page_url = ?1"
                                                  " or (page_url >= ?2 and page_url < ?3) or (page_url >= ?4 and page_url < ?5)");
const QString bitmapsStatement = QStringLiteral("select width, last_updated, image_data from favicon_bitmaps where icon_id = ?");

std::optional<Lookups> prepareLookups(const SqliteDatabase& database)
{
    auto exact = database.prepare(ChromeFaviconReader::exactStatement());
    auto path = database.prepare(ChromeFaviconReader::pathStatement());
    auto pageIcons = database.prepare(pageIconsStatement);
    auto baseIcons = database.prepare(baseIconsStatement);
    auto bitmaps = database.prepare(bitmapsStatement);
    if (!exact || !path || !pageIcons || !baseIcons || !bitmaps)
        return std::nullopt;
    return Lookups{std::move(*exact), std::move(*path), std::move(*pageIcons), std::move(*baseIcons), std::move(*bitmaps), {}};
}

IconBitmap bitmapOf(Lookups& lookups, qint64 icon)
{
    if (const auto it = lookups.bitmapByIcon.constFind(icon); it != lookups.bitmapByIcon.constEnd())
        return *it;
    IconBitmap best;
    SqliteStatement& rows = lookups.bitmaps;
    rows.reset();
    if (!rows.bind(1, icon))
        best.comparable = false;
    while (best.comparable) {
        const auto row = rows.step();
        if (!row || !*row) {
            best.comparable = best.comparable && row.has_value();
            break;
        }
        if (!rows.isInteger(0) || !rows.isInteger(1)) {
            best.comparable = false;
            break;
        }
        const IconBitmap candidate{true, true, rows.int64(0), rows.int64(1), {}};
        if (candidate.beats(best)) {
            best = candidate;
            best.data = rows.blob(2);
        }
    }
    rows.reset();
    lookups.bitmapByIcon.insert(icon, best);
    return best;
}

std::optional<QByteArray> dataOf(const IconBitmap& bitmap)
{
    if (!bitmap.found || bitmap.data.isEmpty())
        return std::nullopt;
    return bitmap.data;
}

// What the exact statement answers, from the address's icons; the statement itself when an icon id,
// width or time is not an integer.
std::optional<QByteArray> exactData(Lookups& lookups, const QString& candidate)
{
    SqliteStatement& icons = lookups.pageIcons;
    icons.reset();
    if (!icons.bind(1, candidate))
        return std::nullopt;
    IconBitmap best;
    bool general = false;
    while (!general) {
        const auto row = icons.step();
        if (!row)
            return std::nullopt;
        if (!*row)
            break;
        if (!icons.isInteger(0)) {
            general = true;
            break;
        }
        const IconBitmap bitmap = bitmapOf(lookups, icons.int64(0));
        if (!bitmap.comparable)
            general = true;
        else if (bitmap.beats(best))
            best = bitmap;
    }
    icons.reset();
    if (!general)
        return dataOf(best);
    lookups.exact.reset();
    if (!lookups.exact.bind(1, candidate))
        return std::nullopt;
    return imageData(lookups.exact);
}

std::optional<QByteArray> generalPathData(Lookups& lookups, const QString& base)
{
    const QString escaped = ChromeFaviconReader::likeEscaped(base);
    SqliteStatement& path = lookups.path;
    path.reset();
    if (!path.bind(1, base) || !path.bind(2, escaped + QStringLiteral("?%")) || !path.bind(3, escaped + QStringLiteral("#%"))
        || !path.bind(4, base))
        return std::nullopt;
    return imageData(path);
}

// What the path statement answers: of the icons mapped to the base or to it with a query or
// fragment, the base's own first, then the one with most mappings, then the lowest id.
std::optional<QByteArray> pathData(Lookups& lookups, const QString& base)
{
    SqliteStatement& icons = lookups.baseIcons;
    icons.reset();
    if (!icons.bind(1, base) || !icons.bind(2, base + QLatin1Char('?')) || !icons.bind(3, base + QLatin1Char('@'))
        || !icons.bind(4, base + QLatin1Char('#')) || !icons.bind(5, base + QLatin1Char('$')))
        return std::nullopt;
    struct Mappings {
        bool base = false;
        qint64 count = 0;
    };
    std::map<qint64, Mappings> byIcon;
    while (true) {
        const auto row = icons.step();
        if (!row)
            return std::nullopt;
        if (!*row)
            break;
        if (!icons.isInteger(0)) {
            icons.reset();
            return generalPathData(lookups, base);
        }
        Mappings& mappings = byIcon[icons.int64(0)];
        mappings.base = mappings.base || icons.int32(1) == 1;
        ++mappings.count;
    }
    icons.reset();
    std::optional<std::pair<qint64, Mappings>> chosen;
    for (const auto& [icon, mappings] : byIcon) {
        if (!chosen || mappings.base > chosen->second.base
            || (mappings.base == chosen->second.base && mappings.count > chosen->second.count))
            chosen = {icon, mappings};
    }
    if (!chosen)
        return std::nullopt;
    const IconBitmap bitmap = bitmapOf(lookups, chosen->first);
    if (!bitmap.comparable)
        return generalPathData(lookups, base);
    return dataOf(bitmap);
}

std::optional<QByteArray> faviconData(const QString& url, Lookups& lookups)
{
    for (const QString& candidate : ChromeFaviconReader::exactCandidateURLs(url)) {
        if (auto bytes = exactData(lookups, candidate))
            return bytes;
    }
    const auto base = ChromeFaviconReader::pathBaseURL(url);
    if (!base)
        return std::nullopt;
    return pathData(lookups, *base);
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
    auto lookups = prepareLookups(*database);
    if (!lookups)
        return found;
    // One read transaction for every lookup: the file is locked and checked once, not per query.
    if (auto begin = database->prepare(QStringLiteral("begin")))
        (void)begin->step();
    for (const QString& url : urls) {
        if (auto bytes = faviconData(url, *lookups))
            found.insert(url, std::move(*bytes));
        else
            found.remove(url);
    }
    for (SqliteStatement* statement : {&lookups->exact, &lookups->path, &lookups->pageIcons, &lookups->baseIcons, &lookups->bitmaps})
        statement->reset();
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
