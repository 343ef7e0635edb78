#include "Platform/System/PreferenceDomainFile.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace quaymark::platform::PreferenceDomainFile {

namespace {

const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");

std::optional<PreferenceValue> entryFrom(const QJsonValue& entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const auto type = typeFromName(object.value(typeKey).toString());
    const QJsonValue value = object.value(valueKey);
    if (!type)
        return std::nullopt;
    switch (*type) {
    case PreferenceValue::Type::Boolean:
        if (!value.isBool())
            return std::nullopt;
        return PreferenceValue::boolean(value.toBool());
    case PreferenceValue::Type::Integer: {
        if (!value.isDouble())
            return std::nullopt;
        // An integer the JSON text held as a fraction is not an integer.
        const double asDouble = value.toDouble();
        const qint64 asInteger = value.toInteger(std::numeric_limits<qint64>::min());
        if (asInteger == std::numeric_limits<qint64>::min() && asDouble != static_cast<double>(asInteger))
            return std::nullopt;
        return PreferenceValue::integer(asInteger);
    }
    case PreferenceValue::Type::Real:
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        return PreferenceValue::real(value.toDouble());
    case PreferenceValue::Type::String:
        if (!value.isString())
            return std::nullopt;
        return PreferenceValue::string(value.toString());
    case PreferenceValue::Type::Other:
        if (value.isUndefined())
            return std::nullopt;
        return PreferenceValue{PreferenceValue::Type::Other, value.toVariant()};
    }
    return std::nullopt;
}

std::optional<QJsonValue> valueToJson(const PreferenceValue& value)
{
    switch (value.type) {
    case PreferenceValue::Type::Boolean:
        if (value.value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return QJsonValue(value.value.toBool());
    case PreferenceValue::Type::Integer: {
        bool ok = false;
        const qint64 integer = value.value.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QJsonValue(integer);
    }
    case PreferenceValue::Type::Real: {
        bool ok = false;
        const double real = value.value.toDouble(&ok);
        if (!ok || !std::isfinite(real))
            return std::nullopt;
        return QJsonValue(real);
    }
    case PreferenceValue::Type::String:
        if (value.value.typeId() != QMetaType::QString)
            return std::nullopt;
        return QJsonValue(value.value.toString());
    case PreferenceValue::Type::Other: {
        const QJsonValue json = QJsonValue::fromVariant(value.value);
        if (json.isUndefined() || (json.isNull() && !value.value.isNull()))
            return std::nullopt;
        return json;
    }
    }
    return std::nullopt;
}

} // namespace

QString typeName(PreferenceValue::Type type)
{
    switch (type) {
    case PreferenceValue::Type::Boolean:
        return QStringLiteral("bool");
    case PreferenceValue::Type::Integer:
        return QStringLiteral("integer");
    case PreferenceValue::Type::Real:
        return QStringLiteral("real");
    case PreferenceValue::Type::String:
        return QStringLiteral("string");
    case PreferenceValue::Type::Other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::optional<PreferenceValue::Type> typeFromName(const QString& name)
{
    for (const auto type : {PreferenceValue::Type::Boolean, PreferenceValue::Type::Integer, PreferenceValue::Type::Real,
                            PreferenceValue::Type::String, PreferenceValue::Type::Other}) {
        if (typeName(type) == name)
            return type;
    }
    return std::nullopt;
}

std::optional<PreferenceDictionary> parse(const QByteArray& text)
{
    if (!JsonInputBounds{maximumBytes, maximumDepth}.admit(text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.size() > maximumKeys)
        return std::nullopt;
    PreferenceDictionary values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty() || it.key().size() > maximumKeyLength)
            continue;
        if (auto value = entryFrom(it.value()))
            values.insert(it.key(), std::move(*value));
    }
    return values;
}

std::optional<QByteArray> serialize(const PreferenceDictionary& values)
{
    if (values.size() > maximumKeys)
        return std::nullopt;
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().isEmpty() || it.key().size() > maximumKeyLength)
            return std::nullopt;
        const auto json = valueToJson(it.value());
        if (!json)
            return std::nullopt;
        object.insert(it.key(), QJsonObject{{typeKey, typeName(it.value().type)}, {valueKey, *json}});
    }
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (text.size() > maximumBytes)
        return std::nullopt;
    return text;
}

} // namespace quaymark::platform::PreferenceDomainFile
