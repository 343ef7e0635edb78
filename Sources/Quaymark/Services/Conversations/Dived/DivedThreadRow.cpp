#include "Services/Conversations/Dived/DivedThreadRow.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace quaymark::dived {

namespace {

constexpr qint64 referenceDateMilliseconds = 978307200000LL; // 2001-01-01 since 1970-01-01

std::optional<QString> requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> dateValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return dateFromReferenceSeconds(value.toDouble());
}

} // namespace

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // Beyond about 300,000 years either way a date is no time stamp of a thread.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1.0e13)
        return std::nullopt;
    const auto milliseconds = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds + referenceDateMilliseconds, QTimeZone::utc());
}

QByteArray encodeThreadRows(const QList<ThreadRow>& rows)
{
    QJsonArray array;
    for (const ThreadRow& row : rows) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), row.id);
        object.insert(QStringLiteral("title"), row.title);
        object.insert(QStringLiteral("cwd"), row.cwd);
        object.insert(QStringLiteral("updatedAt"), secondsSinceReferenceDate(row.updatedAt));
        if (row.lastAssistantResponseAt)
            object.insert(QStringLiteral("lastAssistantResponseAt"), secondsSinceReferenceDate(*row.lastAssistantResponseAt));
        object.insert(QStringLiteral("preview"), row.preview);
        object.insert(QStringLiteral("firstUserMessage"), row.firstUserMessage);
        object.insert(QStringLiteral("rolloutPath"), row.rolloutPath);
        if (row.isStandaloneConversation)
            object.insert(QStringLiteral("isStandaloneConversation"), *row.isStandaloneConversation);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ThreadRow>> decodeThreadRows(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ThreadRow> rows;
    const QJsonArray array = document.array();
    rows.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        ThreadRow row;
        const auto id = requiredText(object, "id");
        const auto title = requiredText(object, "title");
        const auto cwd = requiredText(object, "cwd");
        const auto updatedAt = dateValue(object.value(QStringLiteral("updatedAt")));
        const auto preview = requiredText(object, "preview");
        const auto firstUserMessage = requiredText(object, "firstUserMessage");
        const auto rolloutPath = requiredText(object, "rolloutPath");
        if (!id || !title || !cwd || !updatedAt || !preview || !firstUserMessage || !rolloutPath)
            return std::nullopt;
        row.id = *id;
        row.title = *title;
        row.cwd = *cwd;
        row.updatedAt = *updatedAt;
        row.preview = *preview;
        row.firstUserMessage = *firstUserMessage;
        row.rolloutPath = *rolloutPath;
        const QJsonValue reply = object.value(QStringLiteral("lastAssistantResponseAt"));
        if (!reply.isUndefined() && !reply.isNull()) {
            row.lastAssistantResponseAt = dateValue(reply);
            if (!row.lastAssistantResponseAt)
                return std::nullopt;
        }
        const QJsonValue standalone = object.value(QStringLiteral("isStandaloneConversation"));
        if (!standalone.isUndefined() && !standalone.isNull()) {
            if (!standalone.isBool())
                return std::nullopt;
            row.isStandaloneConversation = standalone.toBool();
        }
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace quaymark::dived
