#include "Persistence/MotionDefaultValue.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

namespace quaymark {

platform::PreferenceValue MotionDefaultValue::preferenceValue() const
{
    return std::visit(
        [](const auto& v) -> platform::PreferenceValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return platform::PreferenceValue::boolean(v);
            else if constexpr (std::is_same_v<T, double>)
                return platform::PreferenceValue::real(v);
            else if constexpr (std::is_same_v<T, qint64>)
                return platform::PreferenceValue::integer(v);
            else
                return platform::PreferenceValue::string(v);
        },
        payload);
}

std::optional<bool> MotionDefaultValue::parseBool(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes"))
        return true;
    if (lower == QLatin1String("0") || lower == QLatin1String("false") || lower == QLatin1String("no"))
        return false;
    return std::nullopt;
}

namespace {

// An optional sign and decimal digits only, within the signed 64-bit range.
std::optional<qint64> parseInteger(const QString& text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

MotionDefaultValue MotionDefaultValue::parse(const QString& rawValue, const std::optional<QString>& typeName)
{
    const QString text = rawValue.trimmed();
    const QString type = typeName.value_or(QString()).toLower();
    if (type.contains(QLatin1String("boolean")))
        if (const std::optional<bool> value = parseBool(text))
            return boolean(*value);
    if (type.contains(QLatin1String("float")) || type.contains(QLatin1String("double"))) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            return real(value);
    }
    if (type.contains(QLatin1String("integer")))
        if (const std::optional<qint64> value = parseInteger(text))
            return integer(*value);
    return string(text);
}

MotionDefaultText MotionDefaultText::of(const platform::PreferenceValue& value)
{
    using Type = platform::PreferenceValue::Type;
    switch (value.type) {
    case Type::Boolean:
        return {value.value.toBool() ? QStringLiteral("1") : QStringLiteral("0"), booleanType};
    case Type::Integer:
        return {QString::number(value.value.toLongLong()), integerType};
    case Type::Real:
        return {QString::number(value.value.toDouble(), 'g', QLocale::FloatingPointShortest), doubleType};
    case Type::String:
        return {value.value.toString(), stringType};
    case Type::Other:
        break;
    }
    // A list or a dictionary: its compact JSON text.
    const QJsonValue json = QJsonValue::fromVariant(value.value);
    QByteArray text;
    if (json.isArray())
        text = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    else if (json.isObject())
        text = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    else
        text = value.value.toString().toUtf8();
    return {QString::fromUtf8(text), stringType};
}

} // namespace quaymark
