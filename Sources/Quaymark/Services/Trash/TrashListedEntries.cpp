#include "Services/Trash/TrashListedEntries.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace quaymark::TrashService {

namespace {

// A size the answer gives: absent for missing or null; none for anything but a whole number in
// 0 ..< 2^63.
std::optional<std::optional<qint64>> listedBytes(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64>{};
    if (!value.isDouble())
        return std::nullopt;
    const double bytes = value.toDouble();
    if (!std::isfinite(bytes) || bytes < 0 || std::floor(bytes) != bytes || bytes >= 9223372036854775808.0)
        return std::nullopt;
    return std::optional<qint64>(qint64(bytes));
}

// The Finder listing's JSON is an array of flat objects.
constexpr JsonInputBounds listingBounds{16 * 1024 * 1024, 2};

} // namespace

std::optional<QList<ListedEntry>> parseListedEntries(const QString& output)
{
    if (!output.isValidUtf16())
        return std::nullopt;
    const QByteArray bytes = output.toUtf8();
    if (!listingBounds.admit(bytes))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ListedEntry> entries;
    QSet<QUrl> seen;
    for (const QJsonValue& value : document.array()) {
        if (entries.size() >= maximumListedEntries)
            break;
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QJsonValue url = object.value(QLatin1String("url"));
        const QJsonValue name = object.value(QLatin1String("name"));
        if (!url.isString() || !name.isString() || name.toString().isEmpty())
            continue;
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (!parsed.isValid() || !parsed.isLocalFile() || parsed.toLocalFile().isEmpty() || seen.contains(parsed))
            continue;
        const auto size = listedBytes(object.value(QLatin1String("bytes")));
        if (!size)
            continue;
        seen.insert(parsed);
        entries.append(ListedEntry{parsed, name.toString(), *size});
    }
    return entries;
}

} // namespace quaymark::TrashService
