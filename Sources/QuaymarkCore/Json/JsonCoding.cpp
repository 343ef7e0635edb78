#include "Json/JsonCoding.hpp"

#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace quaymark {

void JsonDecodingScope::fail(JsonCodingError::Kind kind, QString message) const
{
    if (!m_sink->has_value())
        *m_sink = JsonCodingError{kind, m_path, std::move(message)};
}

JsonDecodingScope JsonDecodingScope::child(const QString& key) const
{
    return JsonDecodingScope(m_sink, m_path.isEmpty() ? key : m_path + u'.' + key);
}

JsonDecodingScope JsonDecodingScope::child(qsizetype index) const
{
    return JsonDecodingScope(m_sink, m_path + QStringLiteral("[%1]").arg(index));
}

QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

namespace detail {

bool expectType(const QJsonValue& value, QJsonValue::Type type, const char* expected, const JsonDecodingScope& scope)
{
    if (value.type() == type)
        return true;
    const auto kind = value.isNull() ? JsonCodingError::Kind::valueNotFound : JsonCodingError::Kind::typeMismatch;
    scope.fail(kind, QStringLiteral("Expected %1 but found %2 instead.")
                         .arg(QLatin1StringView(expected), jsonTypeName(value)));
    return false;
}

std::optional<qint64> integerValue(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!expectType(value, QJsonValue::Double, "a number", scope))
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit) {
        scope.fail(JsonCodingError::Kind::dataCorrupted,
                   QStringLiteral("Number %1 is not a whole number that fits.").arg(number));
        return std::nullopt;
    }
    return qint64(number);
}

} // namespace detail

QJsonValue JsonCoder<QByteArray>::encode(const QByteArray& value)
{
    return QString::fromLatin1(value.toBase64());
}

QByteArray JsonCoder<QByteArray>::decode(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!detail::expectType(value, QJsonValue::String, "Base64 text", scope))
        return {};
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        scope.fail(JsonCodingError::Kind::dataCorrupted, QStringLiteral("Encountered text that is not valid Base64."));
        return {};
    }
    return *decoded;
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000) / 1000.0;
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds)
{
    const auto msecs = qint64(std::llround(seconds * 1000.0)) + kReferenceDateUnixSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QJsonValue JsonCoder<QDateTime>::encode(const QDateTime& value)
{
    return secondsSinceReferenceDate(value);
}

QDateTime JsonCoder<QDateTime>::decode(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!detail::expectType(value, QJsonValue::Double, "a number of seconds", scope))
        return {};
    const double seconds = value.toDouble();
    // Beyond a few hundred thousand years QDateTime cannot hold the moment.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13) {
        scope.fail(JsonCodingError::Kind::dataCorrupted, QStringLiteral("Date %1 is out of range.").arg(seconds));
        return {};
    }
    return dateFromSecondsSinceReferenceDate(seconds);
}

QJsonValue JsonCoder<QUuid>::encode(const QUuid& value)
{
    return value.toString(QUuid::WithoutBraces).toUpper();
}

QUuid JsonCoder<QUuid>::decode(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!detail::expectType(value, QJsonValue::String, "UUID text", scope))
        return {};
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = value.toString();
    if (!canonical.match(text).hasMatch()) {
        scope.fail(JsonCodingError::Kind::dataCorrupted, QStringLiteral("Attempted to decode UUID from invalid UUID text."));
        return {};
    }
    return QUuid::fromString(text);
}

QJsonValue JsonCoder<QUrl>::encode(const QUrl& value)
{
    return value.toString(QUrl::FullyEncoded);
}

QUrl JsonCoder<QUrl>::decode(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!detail::expectType(value, QJsonValue::String, "an address", scope))
        return {};
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        scope.fail(JsonCodingError::Kind::dataCorrupted, QStringLiteral("Invalid address text."));
        return {};
    }
    return url;
}

} // namespace quaymark
