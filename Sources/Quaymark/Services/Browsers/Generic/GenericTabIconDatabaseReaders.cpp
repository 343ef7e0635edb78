#include "Services/Browsers/Generic/GenericTabIconService.hpp"

#include "Files/BoundedFiles.hpp"
#include "Storage/SqliteDatabase.hpp"
#include "Foundation/JsonInputBounds.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace quaymark {

namespace generic_tab_reader_detail {

// Rows of title and address: both present, in row order.
QList<GenericTabHistoryRecord> historyRows(SqliteStatement& statement)
{
    QList<GenericTabHistoryRecord> records;
    while (true) {
        const auto row = statement.step();
        if (!row || !*row)
            break;
        const std::optional<QString> title = statement.text(0);
        const std::optional<QString> url = statement.text(1);
        if (title && url)
            records.append({*title, *url});
    }
    return records;
}

// The history rows one query gives on a private copy; none when the copy or the query fails.
std::optional<QList<GenericTabHistoryRecord>> historyFromCopy(const std::optional<SqlitePrivateCopy>& copy, const QString& query)
{
    if (!copy)
        return std::nullopt;
    const auto database = SqliteDatabase::openPrivateCopy(copy->path(), {});
    if (!database)
        return std::nullopt;
    auto statement = database->prepare(query);
    if (!statement)
        return std::nullopt;
    return historyRows(*statement);
}

// The first column of one row, when it is a blob of at least one byte.
std::optional<QByteArray> iconBlob(SqliteStatement& statement)
{
    const auto row = statement.step();
    if (!row || !*row || statement.isNull(0))
        return std::nullopt;
    QByteArray bytes = statement.blob(0);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> boundIconBlob(SqliteStatement& statement, const QStringList& parameters)
{
    statement.reset();
    for (int i = 0; i < parameters.size(); ++i) {
        if (!statement.bind(i + 1, parameters.at(i)))
            return std::nullopt;
    }
    return iconBlob(statement);
}

// One read transaction around the statements of a read: the file is locked and checked once.
class ReadTransaction {
public:
    explicit ReadTransaction(const SqliteDatabase& database) : m_database(database)
    {
        if (auto begin = m_database.prepare(QStringLiteral("begin")))
            m_open = begin->step().has_value();
    }
    ~ReadTransaction()
    {
        if (!m_open)
            return;
        if (auto end = m_database.prepare(QStringLiteral("commit")))
            (void)end->step();
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    const SqliteDatabase& m_database;
    bool m_open = false;
};

const QString& chromiumFaviconStatement()
{
    static const QString text = QStringList{
        QStringLiteral("select image_data from favicon_bitmaps"),
        QStringLiteral("where icon_id = ("),
        QStringLiteral("    select icon_mapping.icon_id from icon_mapping"),
        QStringLiteral("    join favicons on favicons.id = icon_mapping.icon_id"),
        QStringLiteral("    where icon_mapping.page_url >= ?1 and icon_mapping.page_url < ?2"),
        QStringLiteral("    group by icon_mapping.icon_id"),
        QStringLiteral("    order by max(favicons.url = ?3) desc, count(*) desc, icon_mapping.icon_id desc"),
        QStringLiteral("    limit 1"),
        QStringLiteral(")"),
        QStringLiteral("order by width desc, last_updated desc"),
        QStringLiteral("limit 1"),
    }.join(QLatin1Char('\n'));
    return text;
}

// The site's pages are the addresses from the prefix (inclusive) up to the prefix with its final
// "/" raised to "0" (exclusive): a range, so no character of the address acts as a wildcard.
const QString& firefoxFaviconStatement()
{
    static const QString text = QStringList{
        QStringLiteral("select moz_icons.data from moz_pages_w_icons"),
        QStringLiteral("join moz_icons_to_pages on moz_icons_to_pages.page_id = moz_pages_w_icons.id"),
        QStringLiteral("join moz_icons on moz_icons.id = moz_icons_to_pages.icon_id"),
        QStringLiteral("where moz_pages_w_icons.page_url = ?1"),
        QStringLiteral("   or (moz_pages_w_icons.page_url >= ?2 and moz_pages_w_icons.page_url < ?3)"),
        QStringLiteral("order by case when moz_pages_w_icons.page_url = ?1 then 0 else 1 end, moz_icons.width desc"),
        QStringLiteral("limit 1"),
    }.join(QLatin1Char('\n'));
    return text;
}

// The end of the range of addresses that begin with an origin prefix ("…/" → "…0").
QString siteRangeEnd(const QString& prefix)
{
    QString end = prefix;
    end.chop(1);
    return end + QLatin1Char('0');
}

// Orders names as the Finder does: runs of digits compare by their value (so "10.1.0_0" comes after
// "9.9.0_0"), other text case-insensitively.
int finderOrderCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && a.at(iEnd).isDigit())
                ++iEnd;
            while (jEnd < b.size() && b.at(jEnd).isDigit())
                ++jEnd;
            // Leading zeros aside, the longer run is the larger number.
            QStringView x = QStringView(a).mid(i, iEnd - i);
            QStringView y = QStringView(b).mid(j, jEnd - j);
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

// Both paths with "." and ".." resolved and, where they exist, symbolic links followed.
// The bytes of a regular file no larger than `limit`; none for anything else (a pipe would block
// the read, a huge file would fill memory) or when it cannot be read whole.
std::optional<QByteArray> boundedFileBytes(const QString& path, qint64 limit)
{
    return platform::regularFileBytes(path, limit);
}

QString resolvedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace generic_tab_reader_detail

std::optional<QString> GenericTabIconService::originPrefix(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty())
        return std::nullopt;
    QString prefix = scheme + QStringLiteral("://") + parsed.host(QUrl::FullyEncoded).toLower();
    if (parsed.port() >= 0)
        prefix += QLatin1Char(':') + QString::number(parsed.port());
    return prefix + QLatin1Char('/');
}

namespace generic_tab_reader_detail {

const QStringList& sideFileSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

} // namespace generic_tab_reader_detail

std::optional<SqlitePrivateCopy> GenericTabIconService::temporaryCopy(const QString& databasePath) const
{
    const QString base = m_options.temporaryFolder.isEmpty() ? temporaryCopyBase() : m_options.temporaryFolder;
    std::optional<SqlitePrivateCopy> copy = SqlitePrivateCopy::make(databasePath, base, QString::fromLatin1(temporaryCopyPrefix),
                                                                    generic_tab_reader_detail::sideFileSuffixes());
    if (copy)
        ++m_copies;
    return copy;
}

GenericTabIconService::KeptAnswers& GenericTabIconService::keptAnswers(const QString& databasePath,
                                                                      const SqlitePrivateCopy::SourceIdentity& identity) const
{
    auto kept = m_keptAnswers.find(databasePath);
    if (kept == m_keptAnswers.end()) {
        if (m_keptAnswers.size() >= maximumAnsweredDatabases)
            m_keptAnswers.clear();
        kept = m_keptAnswers.insert(databasePath, KeptAnswers{identity, {}, {}});
    } else if (!(kept->identity == identity)) {
        *kept = KeptAnswers{identity, {}, {}};
    }
    return *kept;
}

QList<GenericTabHistoryRecord> GenericTabIconService::keptHistory(const QString& databasePath, const QString& query) const
{
    // Taken before the copy: a change made while copying shows as a change at the next read.
    const auto identity = SqlitePrivateCopy::sourceIdentity(databasePath, generic_tab_reader_detail::sideFileSuffixes());
    if (!identity)
        return {};
    {
        const std::lock_guard lock(m_keptLock);
        const KeptAnswers& kept = keptAnswers(databasePath, *identity);
        if (const auto found = kept.historyByQuery.constFind(query); found != kept.historyByQuery.cend())
            return *found;
    }
    const auto copy = temporaryCopy(databasePath);
    if (!copy)
        return {};
    std::optional<QList<GenericTabHistoryRecord>> records = generic_tab_reader_detail::historyFromCopy(copy, query);
    if (!records)
        return {};
    const std::lock_guard lock(m_keptLock);
    KeptAnswers& kept = keptAnswers(databasePath, *identity);
    if (kept.historyByQuery.size() < maximumAnswersPerDatabase)
        kept.historyByQuery.insert(query, *records);
    return *records;
}

QHash<QString, QByteArray> GenericTabIconService::keptFavicons(const QString& databasePath, const QStringList& urls,
                                                               FaviconQuery query) const
{
    QHash<QString, QByteArray> found;
    if (urls.isEmpty())
        return found;
    const auto identity = SqlitePrivateCopy::sourceIdentity(databasePath, generic_tab_reader_detail::sideFileSuffixes());
    if (!identity)
        return found;
    QStringList missing;
    {
        const std::lock_guard lock(m_keptLock);
        const KeptAnswers& kept = keptAnswers(databasePath, *identity);
        for (const QString& url : urls) {
            const auto icon = kept.iconByURL.constFind(url);
            if (icon == kept.iconByURL.cend())
                missing.append(url);
            else if (*icon)
                found.insert(url, **icon);
        }
    }
    if (missing.isEmpty())
        return found;
    missing.removeDuplicates();
    // None: the copy or the query failed, and nothing is known of the addresses.
    const std::optional<QHash<QString, QByteArray>> queried = (this->*query)(databasePath, missing);
    if (!queried)
        return found;
    for (auto it = queried->cbegin(); it != queried->cend(); ++it)
        found.insert(it.key(), it.value());
    const std::lock_guard lock(m_keptLock);
    KeptAnswers& kept = keptAnswers(databasePath, *identity);
    for (const QString& url : std::as_const(missing)) {
        if (kept.iconByURL.size() >= maximumAnswersPerDatabase)
            kept.iconByURL.clear();
        const auto icon = queried->constFind(url);
        kept.iconByURL.insert(url, icon == queried->cend() ? std::nullopt : std::optional<QByteArray>(*icon));
    }
    return found;
}

QList<GenericTabHistoryRecord> GenericTabIconService::historyRecords(const QString& profileURL,
                                                                     const GenericTabIconContext& context) const
{
    if (family(context) == BrowserFamily::Firefox)
        return firefoxHistoryRecords(profileURL);
    const QDir profile(profileURL);
    for (const QFileInfo& entry : profile.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = entry.fileName().toLower();
        if (!name.startsWith(QLatin1String("history")) || name.contains(QLatin1String("-journal"))
            || name.contains(QLatin1String("-wal")) || !entry.isFile())
            continue;
        QList<GenericTabHistoryRecord> records = queryHistory(entry.filePath());
        if (!records.isEmpty())
            return records;
    }
    return {};
}

QList<GenericTabHistoryRecord> GenericTabIconService::queryHistory(const QString& databasePath) const
{
    return keptHistory(databasePath, QStringLiteral("select title, url from urls where title != '' "
                                                    "order by last_visit_time desc limit %1")
                                         .arg(maximumHistoryRecords));
}

QList<GenericTabHistoryRecord> GenericTabIconService::firefoxHistoryRecords(const QString& profileURL) const
{
    const QString path = QDir(profileURL).filePath(QStringLiteral("places.sqlite"));
    if (!QFileInfo::exists(path))
        return {};
    return keptHistory(path, QStringLiteral("select title, url from moz_places where title is not null and "
                                            "title != '' order by last_visit_date desc limit %1")
                                 .arg(maximumHistoryRecords));
}

QHash<QString, QByteArray> GenericTabIconService::queryFavicons(const QString& databasePath, const QStringList& urls) const
{
    return keptFavicons(databasePath, urls, &GenericTabIconService::copiedFavicons);
}

QHash<QString, QByteArray> GenericTabIconService::queryFirefoxFavicons(const QString& databasePath, const QStringList& urls) const
{
    return keptFavicons(databasePath, urls, &GenericTabIconService::copiedFirefoxFavicons);
}

std::optional<QHash<QString, QByteArray>> GenericTabIconService::copiedFavicons(const QString& databasePath, const QStringList& urls) const
{
    using namespace generic_tab_reader_detail;
    QHash<QString, QByteArray> found;
    if (urls.isEmpty())
        return found;
    const auto copy = temporaryCopy(databasePath);
    if (!copy)
        return std::nullopt;
    const auto database = SqliteDatabase::openPrivateCopy(copy->path(), {});
    if (!database)
        return std::nullopt;
    auto statement = database->prepare(chromiumFaviconStatement());
    if (!statement)
        return std::nullopt;
    const ReadTransaction transaction(*database);
    for (const QString& url : urls) {
        // The page's own mappings: exactly this address.
        std::optional<QByteArray> icon = boundIconBlob(*statement, {url, url + QChar(0x0001), QString()});
        if (!icon) {
            // Every page of the site, the root favicon.ico first, else the icon most pages map to.
            if (const auto prefix = originPrefix(url))
                icon = boundIconBlob(*statement, {*prefix, siteRangeEnd(*prefix), *prefix + QStringLiteral("favicon.ico")});
        }
        if (icon)
            found.insert(url, std::move(*icon));
    }
    statement->reset();
    return found;
}

std::optional<QHash<QString, QByteArray>> GenericTabIconService::copiedFirefoxFavicons(const QString& databasePath, const QStringList& urls) const
{
    using namespace generic_tab_reader_detail;
    QHash<QString, QByteArray> found;
    if (urls.isEmpty() || !QFileInfo::exists(databasePath))
        return found;
    const auto copy = temporaryCopy(databasePath);
    if (!copy)
        return std::nullopt;
    const auto database = SqliteDatabase::openPrivateCopy(copy->path(), {});
    if (!database)
        return std::nullopt;
    auto statement = database->prepare(firefoxFaviconStatement());
    if (!statement)
        return std::nullopt;
    const ReadTransaction transaction(*database);
    for (const QString& url : urls) {
        // Without an origin the range is empty and only the page itself matches.
        const auto prefix = originPrefix(url);
        const QString from = prefix ? *prefix : url;
        const QString to = prefix ? siteRangeEnd(*prefix) : url;
        if (auto icon = boundIconBlob(*statement, {url, from, to}))
            found.insert(url, std::move(*icon));
    }
    statement->reset();
    return found;
}

QHash<QString, QByteArray> GenericTabIconService::extensionIconDataByURL(const QStringList& urls, const QString& profileURL)
{
    QHash<QString, QByteArray> found;
    for (const QString& url : urls) {
        const QUrl parsed(url);
        if (!parsed.scheme().endsWith(QLatin1String("-extension")) || parsed.host().isEmpty())
            continue;
        if (auto icon = extensionIconData(parsed.host(), profileURL))
            found.insert(url, std::move(*icon));
    }
    return found;
}

std::optional<QByteArray> GenericTabIconService::extensionIconData(const QString& extensionID, const QString& profileURL)
{
    using generic_tab_reader_detail::resolvedPath;
    // The identifier names one folder: nothing that climbs out of "Extensions".
    if (extensionID.isEmpty() || extensionID.contains(QLatin1Char('/')) || extensionID == QLatin1String(".")
        || extensionID == QLatin1String(".."))
        return std::nullopt;
    const QDir extension(QDir(profileURL).filePath(QStringLiteral("Extensions/") + extensionID));
    QStringList versions = extension.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::stable_sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return generic_tab_reader_detail::finderOrderCompare(a, b) > 0;
    });
    for (const QString& version : std::as_const(versions)) {
        const QDir folder(extension.filePath(version));
        const std::optional<QByteArray> manifest =
            generic_tab_reader_detail::boundedFileBytes(folder.filePath(QStringLiteral("manifest.json")),
                                                        maximumExtensionManifestBytes);
        if (!manifest || !JsonInputBounds{maximumExtensionManifestBytes, 64}.admit(*manifest))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(*manifest);
        if (!document.isObject() || !document.object().value(QStringLiteral("icons")).isObject())
            continue;
        const QJsonObject icons = document.object().value(QStringLiteral("icons")).toObject();
        QList<std::pair<qint64, QString>> entries;
        bool allText = true;
        for (auto it = icons.constBegin(); it != icons.constEnd(); ++it) {
            if (!it.value().isString()) {
                allText = false;
                break;
            }
            bool isNumber = false;
            const qint64 size = it.key().toLongLong(&isNumber);
            entries.append({isNumber ? size : 0, it.value().toString()});
        }
        if (!allText)
            continue;
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Links resolved on both sides, so neither ".." nor a symbolic link leads outside.
        const QString root = resolvedPath(folder.path()) + QLatin1Char('/');
        for (const auto& entry : std::as_const(entries)) {
            const QString candidate = resolvedPath(folder.filePath(entry.second));
            if (!candidate.startsWith(root))
                continue;
            std::optional<QByteArray> bytes = generic_tab_reader_detail::boundedFileBytes(candidate, maximumExtensionIconBytes);
            if (bytes && !bytes->isEmpty())
                return std::move(*bytes);
        }
    }
    return std::nullopt;
}

} // namespace quaymark
