#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderFolderListing.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <cmath>

namespace quaymark {

namespace {

struct RecentAccessFields {
    QString path;
    double visitedAt = 0;
};

std::optional<RecentAccessFields> recentAccessFields(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue visitedAt = object.value(QLatin1String("visitedAt"));
    if (!path.isString() || !visitedAt.isDouble())
        return std::nullopt;
    return RecentAccessFields{path.toString(), visitedAt.toDouble()};
}

std::optional<QJsonDocument> recentAccessDocument(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.size() > FinderDrawerRecentAccessStore::kMaximumTextBytes)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// {"path":…,"visitedAt":…} written by hand: the key order is fixed and the number is the shortest
// text that reads back as the same double.
std::optional<QByteArray> recentAccessObject(const QString& path, double visitedAt)
{
    if (!std::isfinite(visitedAt))
        return std::nullopt;
    QByteArray pathJson = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    pathJson = pathJson.mid(1, pathJson.size() - 2); // the string alone, quoted and escaped
    pathJson.replace("/", "\\/");
    return QByteArray("{\"path\":") + pathJson + ",\"visitedAt\":"
           + QByteArray::number(visitedAt, 'g', QLocale::FloatingPointShortest) + '}';
}

QString canonicalPath(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C);
}

} // namespace

QList<FinderDrawerRecentAccessEntry> FinderDrawerRecentAccessStore::unique(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    QList<FinderDrawerRecentAccessEntry> result;
    QSet<QString> seen;
    for (const FinderDrawerRecentAccessEntry& entry : entries) {
        const QString key = canonicalPath(entry.path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(entry);
    }
    return result;
}

QList<FinderDrawerRecentAccessEntry> FinderDrawerRecentAccessStore::entries(const QString& text)
{
    const std::optional<QJsonDocument> document = recentAccessDocument(text);
    if (!document || !document->isArray())
        return {};
    QList<FinderDrawerRecentAccessEntry> list;
    for (const QJsonValue& value : document->array()) {
        const std::optional<RecentAccessFields> fields = recentAccessFields(value);
        if (!fields)
            return {};
        list.append(FinderDrawerRecentAccessEntry{fields->path, fields->visitedAt});
    }
    return unique(list).mid(0, kMaximumEntries);
}

QString FinderDrawerRecentAccessStore::text(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    QByteArray json("[");
    const QList<FinderDrawerRecentAccessEntry> kept = unique(entries).mid(0, kMaximumEntries);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const std::optional<QByteArray> object = recentAccessObject(kept[i].path, kept[i].visitedAt);
        if (!object)
            return QString();
        if (i > 0)
            json += ',';
        json += *object;
    }
    json += ']';
    return QString::fromUtf8(json);
}

std::optional<FinderDrawerRecentAccessSuppression> FinderDrawerRecentAccessStore::suppression(const QString& text)
{
    const std::optional<QJsonDocument> document = recentAccessDocument(text);
    if (!document || !document->isObject())
        return std::nullopt;
    const std::optional<RecentAccessFields> fields = recentAccessFields(document->object());
    if (!fields)
        return std::nullopt;
    return FinderDrawerRecentAccessSuppression{fields->path, fields->visitedAt};
}

QString FinderDrawerRecentAccessStore::text(const std::optional<FinderDrawerRecentAccessSuppression>& suppression)
{
    if (!suppression)
        return QString();
    const std::optional<QByteArray> object = recentAccessObject(suppression->path, suppression->visitedAt);
    return object ? QString::fromUtf8(*object) : QString();
}

QList<FinderDrawerRecentAccessEntry> FinderDrawerRecentAccessStore::remembering(const QUrl& folderURL,
                                                                               const QList<FinderDrawerRecentAccessEntry>& entries,
                                                                               const QDateTime& now)
{
    const QString rawPath = folderURL.isLocalFile() ? folderURL.toLocalFile() : folderURL.path();
    if (rawPath.isEmpty())
        return entries;
    const QString path = standardizedPath(rawPath);
    const QString key = canonicalPath(path);
    QList<FinderDrawerRecentAccessEntry> result{FinderDrawerRecentAccessEntry{path, finderDrawerReferenceSeconds(now)}};
    for (const FinderDrawerRecentAccessEntry& entry : entries)
        if (canonicalPath(entry.path) != key)
            result.append(entry);
    return result.mid(0, kMaximumEntries);
}

QList<FinderDrawerRecentAccessEntry> FinderDrawerRecentAccessStore::validEntries(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    QList<FinderDrawerRecentAccessEntry> valid;
    for (const FinderDrawerRecentAccessEntry& entry : unique(entries)) {
        if (valid.size() >= kMaximumEntries)
            break;
        if (!FinderFolderListing::isUsableDirectory(entry.path))
            continue;
        valid.append(entry);
    }
    return valid;
}

bool FinderDrawerRecentAccessStore::shouldAutoRestore(const QList<FinderDrawerRecentAccessEntry>& entries,
                                                      const std::optional<FinderDrawerRecentAccessSuppression>& suppressedEntry,
                                                      const QDateTime& now)
{
    if (entries.isEmpty())
        return false;
    const FinderDrawerRecentAccessEntry& first = entries.first();
    if (suppressedEntry && suppressedEntry->visitedAt == first.visitedAt
        && canonicalPath(suppressedEntry->path) == canonicalPath(first.path))
        return false;
    if (!now.isValid())
        return false;
    // A visit dated after now (a clock set back) is no recent visit.
    const double age = finderDrawerReferenceSeconds(now) - first.visitedAt;
    return age >= 0 && age <= kAutoRestoreSeconds;
}

} // namespace quaymark
