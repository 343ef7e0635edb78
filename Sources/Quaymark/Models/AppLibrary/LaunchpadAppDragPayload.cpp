#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace quaymark {

namespace {

// A JSON string literal, quotes included, escaped as the JSON writer escapes it.
QByteArray jsonStringLiteral(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

std::optional<QString> payloadText(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || !found->isString())
        return std::nullopt;
    return found->toString();
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray LaunchpadAppDragPayload::json() const
{
    QByteArray out = "{\"id\":" + jsonStringLiteral(id) + ",\"name\":" + jsonStringLiteral(name);
    if (bundleIdentifier)
        out += ",\"bundleIdentifier\":" + jsonStringLiteral(*bundleIdentifier);
    out += ",\"appPath\":" + jsonStringLiteral(appPath) + '}';
    return out;
}

QString LaunchpadAppDragPayload::dragText() const
{
    const std::optional<QString> text = strictUtf8(json());
    return dragTextPrefix + text.value_or(QString());
}

std::optional<LaunchpadAppDragPayload> LaunchpadAppDragPayload::fromJson(const QByteArray& json)
{
    if (!JsonInputBounds{maximumJsonBytes, maximumJsonDepth}.admit(json))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> id = payloadText(object, QStringLiteral("id"));
    const std::optional<QString> name = payloadText(object, QStringLiteral("name"));
    const std::optional<QString> appPath = payloadText(object, QStringLiteral("appPath"));
    if (!id || !name || !appPath)
        return std::nullopt;
    std::optional<QString> bundleIdentifier;
    if (const auto found = object.constFind(QStringLiteral("bundleIdentifier")); found != object.constEnd() && !found->isNull()) {
        if (!found->isString())
            return std::nullopt;
        bundleIdentifier = found->toString();
    }
    return LaunchpadAppDragPayload{*id, *name, bundleIdentifier, *appPath};
}

std::optional<LaunchpadAppDragPayload> LaunchpadAppDragPayload::fromDragText(const QString& text)
{
    if (!text.startsWith(dragTextPrefix, Qt::CaseSensitive))
        return std::nullopt;
    const QString rest = text.mid(dragTextPrefix.size());
    if (rest.size() > maximumJsonBytes)
        return std::nullopt;
    // Lone surrogates do not convert without loss.
    const QByteArray bytes = rest.toUtf8();
    if (!strictUtf8(bytes) || QString::fromUtf8(bytes) != rest)
        return std::nullopt;
    return fromJson(bytes);
}

std::optional<LaunchpadAppDragPayload> LaunchpadAppDragPayload::fromDragTextBytes(const QByteArray& bytes)
{
    if (bytes.size() > dragTextPrefix.size() + maximumJsonBytes)
        return std::nullopt;
    const std::optional<QString> text = strictUtf8(bytes);
    return text ? fromDragText(*text) : std::nullopt;
}

} // namespace quaymark
