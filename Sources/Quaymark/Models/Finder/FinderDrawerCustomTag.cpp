#include "Models/Finder/FinderDrawerCustomTag.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

namespace quaymark {

QByteArray FinderDrawerCustomTag::encode() const
{
    // The array form escapes the name; its brackets are dropped.
    const QByteArray quoted = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    return QByteArray("{\"name\":") + quoted + ",\"labelNumber\":" + QByteArray::number(labelNumber) + '}';
}

QByteArray FinderDrawerCustomTag::encodeList(const QList<FinderDrawerCustomTag>& tags)
{
    QByteArray text("[");
    for (qsizetype index = 0; index < tags.size(); ++index) {
        if (index > 0)
            text += ',';
        text += tags[index].encode();
    }
    return text + ']';
}

QList<FinderDrawerCustomTag> FinderDrawerCustomTag::decodeList(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<FinderDrawerCustomTag> tags;
    QSet<QString> names;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return {};
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue label = object.value(QStringLiteral("labelNumber"));
        if (!name.isString() || !label.isDouble())
            return {};
        const double number = label.toDouble();
        if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            return {};
        if (tags.size() >= kMaximumCount || names.contains(name.toString()))
            continue;
        names.insert(name.toString());
        tags.append({name.toString(), static_cast<int>(number)});
    }
    return tags;
}

size_t qHash(const FinderDrawerCustomTag& tag, size_t seed)
{
    return qHashMulti(seed, tag.name, tag.labelNumber);
}

} // namespace quaymark
