#include "Models/DockTiles/DockOrderSavedKeys.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonArray>
#include <QJsonDocument>

namespace quaymark::DockOrderSavedKeys {

namespace {

QStringList bounded(const QStringList& keys)
{
    QStringList result;
    for (const QString& key : keys) {
        if (result.size() >= kMaximumKeys)
            break;
        if (key.size() <= kMaximumKeyLength)
            result.append(key);
    }
    return result;
}

} // namespace

QStringList decode(const QByteArray& text)
{
    if (text.isEmpty() || !JsonInputBounds{kMaximumBytes, 1}.admit(text))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList keys;
    const QJsonArray array = document.array();
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return {};
        keys.append(value.toString());
    }
    return bounded(keys);
}

QByteArray encode(const QStringList& keys)
{
    return QJsonDocument(QJsonArray::fromStringList(bounded(keys))).toJson(QJsonDocument::Compact);
}

} // namespace quaymark::DockOrderSavedKeys
