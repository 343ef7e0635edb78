#include "Services/SystemDock/DockSettingsBackup.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quaymark {

namespace {

const QString autohideField = QStringLiteral("autohide");
const QString delayField = QStringLiteral("autohideDelay");
const QString modifierField = QStringLiteral("autohideTimeModifier");

// False when the key holds something other than a finite number.
bool readNumber(const QJsonObject& object, const QString& key, std::optional<double>& field)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    field = value.toDouble();
    return true;
}

} // namespace

QByteArray DockSettingsBackup::toJson() const
{
    QJsonObject object;
    if (autohide)
        object.insert(autohideField, *autohide);
    if (autohideDelay && std::isfinite(*autohideDelay))
        object.insert(delayField, *autohideDelay);
    if (autohideTimeModifier && std::isfinite(*autohideTimeModifier))
        object.insert(modifierField, *autohideTimeModifier);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DockSettingsBackup> DockSettingsBackup::fromJson(const QByteArray& text)
{
    if (text.isEmpty() || !JsonInputBounds{maximumBytes, 4}.admit(text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    DockSettingsBackup backup;
    if (const QJsonValue flag = object.value(autohideField); !flag.isUndefined()) {
        if (!flag.isBool())
            return std::nullopt;
        backup.autohide = flag.toBool();
    }
    if (!readNumber(object, delayField, backup.autohideDelay) || !readNumber(object, modifierField, backup.autohideTimeModifier))
        return std::nullopt;
    return backup;
}

} // namespace quaymark
