#include "Services/Finder/FinderDrawerSettingsText.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::FinderDrawerSettingsText {

namespace {

std::optional<QJsonDocument> settingsTextDocument(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaximumBytes)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

std::optional<QStringList> decodeTextList(const QString& text)
{
    const std::optional<QJsonDocument> document = settingsTextDocument(text);
    if (!document || !document->isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue& value : document->array()) {
        if (!value.isString())
            return std::nullopt;
        texts.append(value.toString());
    }
    return texts;
}

std::optional<QHash<QString, QString>> decodeTextMap(const QString& text)
{
    const std::optional<QJsonDocument> document = settingsTextDocument(text);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    QHash<QString, QString> texts;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

QString encode(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QString encode(const QHash<QString, QString>& texts)
{
    QJsonObject object;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace quaymark::FinderDrawerSettingsText
