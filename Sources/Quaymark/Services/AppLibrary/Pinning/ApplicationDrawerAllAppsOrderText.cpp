#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrderText.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace quaymark::ApplicationDrawerAllAppsOrderText {

std::optional<QStringList> decode(const QByteArray& text)
{
    // An array of texts nests one level.
    if (!JsonInputBounds{kMaximumTextBytes, 1}.admit(text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList order;
    for (const QJsonValue& entry : document.array()) {
        if (order.size() >= kMaximumEntries)
            break;
        if (!entry.isString())
            continue;
        QString id = entry.toString();
        if (id.isEmpty() || id.size() > kMaximumIDLength)
            continue;
        // An escaped lone surrogate is no text an id can be.
        if (QString::fromUtf8(id.toUtf8()) != id)
            continue;
        order.append(std::move(id));
    }
    if (order.isEmpty())
        return std::nullopt;
    return order;
}

QByteArray encode(const QStringList& order)
{
    return QJsonDocument(QJsonArray::fromStringList(order)).toJson(QJsonDocument::Compact);
}

} // namespace quaymark::ApplicationDrawerAllAppsOrderText
