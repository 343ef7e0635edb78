#include "Persistence/MotionDefaultsBackup.hpp"

#include "Persistence/SystemMotionDefaultSettings.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace quaymark {

QByteArray MotionDefaultsBackup::encoded() const
{
    QJsonArray list;
    for (const MotionDefaultSnapshot& snapshot : snapshots) {
        QJsonObject object{{QStringLiteral("domain"), snapshot.domain},
                           {QStringLiteral("key"), snapshot.key},
                           {QStringLiteral("existed"), snapshot.existed}};
        if (snapshot.rawValue)
            object.insert(QStringLiteral("rawValue"), *snapshot.rawValue);
        if (snapshot.typeName)
            object.insert(QStringLiteral("typeName"), *snapshot.typeName);
        list.append(object);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("snapshots"), list}}).toJson(QJsonDocument::Compact);
}

namespace {

// A present key must hold a string; an absent one gives none.
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

std::optional<MotionDefaultsBackup> MotionDefaultsBackup::decode(const QByteArray& json)
{
    if (json.isEmpty() || json.size() > kMaximumBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QStringLiteral("snapshots"));
    if (!list.isArray())
        return std::nullopt;
    MotionDefaultsBackup backup;
    QSet<QPair<QString, QString>> seen;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject object = item.toObject();
        const QJsonValue domain = object.value(QStringLiteral("domain"));
        const QJsonValue key = object.value(QStringLiteral("key"));
        const QJsonValue existed = object.value(QStringLiteral("existed"));
        if (!domain.isString() || !key.isString() || !existed.isBool())
            return std::nullopt;
        MotionDefaultSnapshot snapshot{domain.toString(), key.toString(), existed.toBool(), std::nullopt, std::nullopt};
        if (!optionalString(object, QStringLiteral("rawValue"), snapshot.rawValue)
            || !optionalString(object, QStringLiteral("typeName"), snapshot.typeName))
            return std::nullopt;
        if (!SystemMotionDefaultSettings::isKnownPreference(snapshot.domain, snapshot.key))
            return std::nullopt;
        const QPair<QString, QString> pair(snapshot.domain, snapshot.key);
        if (seen.contains(pair))
            return std::nullopt;
        seen.insert(pair);
        backup.snapshots.append(std::move(snapshot));
    }
    return backup;
}

} // namespace quaymark
