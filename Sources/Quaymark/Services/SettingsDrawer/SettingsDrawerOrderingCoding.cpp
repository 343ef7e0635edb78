#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace quaymark::SettingsDrawerOrdering {

namespace {

bool isUsableID(const QString& id)
{
    return !id.isEmpty() && id.size() <= kMaximumIDLength;
}

// The strings of an array: repeated and unusable ids dropped, at most kMaximumEntries.
QStringList idList(const QJsonArray& array)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonValue& value : array) {
        if (ids.size() >= kMaximumEntries)
            break;
        if (!value.isString())
            continue;
        const QString id = value.toString();
        if (!isUsableID(id) || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

std::optional<QJsonDocument> parse(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

QString compact(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

QStringList decodeCategoryOrder(const QString& text)
{
    const auto document = parse(text);
    if (!document || !document->isArray())
        return {};
    return idList(document->array());
}

QMap<QString, QStringList> decodeItemOrderByCategory(const QString& text)
{
    const auto document = parse(text);
    if (!document || !document->isObject())
        return {};
    const QJsonObject object = document->object();
    QMap<QString, QStringList> orders;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (orders.size() >= kMaximumEntries)
            break;
        if (!isUsableID(it.key()))
            continue;
        // One value of another shape makes the whole map unreadable, as a typed decode would.
        if (!it.value().isArray())
            return {};
        orders.insert(it.key(), idList(it.value().toArray()));
    }
    return orders;
}

QMap<QString, QString> decodeItemCategoryOverrides(const QString& text)
{
    const auto document = parse(text);
    if (!document || !document->isObject())
        return {};
    const QJsonObject object = document->object();
    QMap<QString, QString> overrides;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (overrides.size() >= kMaximumEntries)
            break;
        if (!it.value().isString())
            return {};
        const QString category = it.value().toString();
        if (isUsableID(it.key()) && isUsableID(category))
            overrides.insert(it.key(), category);
    }
    return overrides;
}

SettingsDrawerSavedLayout decode(const SettingsDrawerSavedLayoutTexts& texts)
{
    return {decodeCategoryOrder(texts.categoryOrder), decodeItemOrderByCategory(texts.itemOrderByCategory),
            decodeItemCategoryOverrides(texts.itemCategoryOverrides)};
}

QString encode(const QStringList& order)
{
    return compact(QJsonDocument(QJsonArray::fromStringList(order)));
}

QString encode(const QMap<QString, QStringList>& orders)
{
    QJsonObject object;
    for (auto it = orders.begin(); it != orders.end(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return compact(QJsonDocument(object));
}

QString encode(const QMap<QString, QString>& overrides)
{
    QJsonObject object;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        object.insert(it.key(), it.value());
    return compact(QJsonDocument(object));
}

SettingsDrawerSavedLayoutTexts encode(const SettingsDrawerSavedLayout& layout)
{
    return {encode(layout.categoryOrder), encode(layout.itemOrderByCategory), encode(layout.itemCategoryOverrides)};
}

} // namespace quaymark::SettingsDrawerOrdering
