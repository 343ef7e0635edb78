#include "Services/Notes/Notion/NotionBlockRecords.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Notes/Notion/NotionCacheDatabase.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace quaymark::NotionBlockRecords {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::optional<QJsonArray> topLevelArray(const std::optional<QString>& json)
{
    if (!json)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

// The segments' texts joined and trimmed; none when the shape is not a list of segments.
std::optional<QString> joinedSegments(const std::optional<QString>& json)
{
    const std::optional<QJsonArray> segments = topLevelArray(json);
    if (!segments)
        return std::nullopt;
    QString joined;
    for (const QJsonValue& segment : *segments) {
        if (!segment.isArray())
            return std::nullopt;
    }
    for (const QJsonValue& segment : *segments) {
        const QJsonArray parts = segment.toArray();
        if (parts.isEmpty() || !parts.first().isString())
            continue;
        joined += parts.first().toString();
    }
    return joined.trimmed();
}

} // namespace

bool isHyphenatedUuid(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

std::optional<QUuid> hyphenatedUuid(QStringView text)
{
    if (!isHyphenatedUuid(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

QStringList ids(const std::optional<QString>& json)
{
    const std::optional<QJsonArray> array = topLevelArray(json);
    if (!array)
        return {};
    QStringList result;
    for (const QJsonValue& value : *array) {
        if (!value.isString())
            return {};
        const QString text = value.toString();
        if (isHyphenatedUuid(text))
            result.append(text);
    }
    return result;
}

QString title(const std::optional<QString>& json)
{
    const std::optional<QString> joined = joinedSegments(json);
    if (joined && !joined->isEmpty())
        return *joined;
    return QuaymarkL10n::text(QStringLiteral("notion.untitled"), QStringLiteral("Untitled"));
}

std::optional<QString> plainText(const std::optional<QString>& json)
{
    std::optional<QString> joined = joinedSegments(json);
    if (!joined)
        return std::nullopt;
    QString text = *joined;
    text.remove(QChar(0x2063));
    text.replace(QChar(u'\n'), QChar(u' '));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void stampEditedTimes(QList<NotionSidebarEntry>& entries, NotionCacheDatabase& database, const NotionSidebarSource& source)
{
    if (entries.isEmpty())
        return;
    QStringList keys;
    keys.reserve(entries.size());
    for (const NotionSidebarEntry& entry : entries)
        keys.append(entry.id.toString(QUuid::WithoutBraces).toLower());
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), keys.size());
    const QString statement =
        QStringLiteral("SELECT b.id,b.last_edited_time,\n"
                       "       coalesce(CASE WHEN json_valid(p.properties) THEN json_extract(p.properties,'$.title') END, c.name)\n"
                       "FROM block b\n"
                       "LEFT JOIN block p ON p.id=b.parent_id AND p.meta_user_id=b.meta_user_id AND p.space_id=b.space_id\n"
                       "    AND p.type IN ")
        + NotionCacheDatabase::pageTypeList()
        + QStringLiteral(" AND p.alive=1\n"
                         "LEFT JOIN collection c ON c.id=b.parent_id AND c.meta_user_id=b.meta_user_id AND c.alive=1\n"
                         "WHERE b.id IN (")
        + placeholders.join(u',') + QStringLiteral(") AND b.meta_user_id=? AND b.space_id=?");
    QStringList arguments = keys;
    arguments << source.userID << source.spaceID;
    const auto rows = database.query(statement, arguments);
    if (!rows)
        return;
    QHash<QString, QDateTime> editedAt;
    QHash<QString, QString> parentTitles;
    for (const NotionCacheRow& row : *rows) {
        if (row.size() < 3 || !row.at(0))
            continue;
        const QString& id = *row.at(0);
        if (row.at(1)) {
            bool ok = false;
            const double milliseconds = row.at(1)->toDouble(&ok);
            if (ok && std::isfinite(milliseconds) && std::abs(milliseconds) < 8.64e15)
                editedAt.insert(id, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())
                                        .addMSecs(qint64(std::llround(milliseconds))));
        }
        if (const std::optional<QString> parent = plainText(row.at(2)))
            parentTitles.insert(id, *parent);
        else
            parentTitles.remove(id);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const QString& key = keys.at(i);
        NotionSidebarEntry& entry = entries[i];
        entry.editedAt = editedAt.contains(key) ? std::optional<QDateTime>(editedAt.value(key)) : std::nullopt;
        entry.parentTitle = parentTitles.contains(key) ? std::optional<QString>(parentTitles.value(key)) : std::nullopt;
    }
}

void sortWindowsByFocus(QList<QJsonObject>& windows)
{
    const auto focus = [](const QJsonObject& window) {
        const QJsonValue value = window.value(QStringLiteral("focusOrder"));
        return value.isDouble() ? value.toDouble() : 0.0;
    };
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const QJsonObject& a, const QJsonObject& b) { return focus(a) > focus(b); });
}

} // namespace quaymark::NotionBlockRecords
