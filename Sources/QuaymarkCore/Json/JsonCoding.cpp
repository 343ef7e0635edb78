#include "Json/JsonCoding.hpp"

#include <QRegularExpression>
#include <QVariant>

#include <array>
#include <cmath>
#include <optional>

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

namespace {

// Standard Base64 in whole padded groups, as fromBase64Encoding() decodes it (bits past the last
// whole byte dropped), four characters at a time. None for any other text.
std::optional<QByteArray> paddedBase64(QStringView text)
{
    static constexpr std::array<qint8, 128> digits = [] {
        std::array<qint8, 128> table{};
        table.fill(-1);
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = qint8(i);
            table[size_t('a' + i)] = qint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = qint8(52 + i);
        table[size_t('+')] = 62;
        table[size_t('/')] = 63;
        return table;
    }();
    const qsizetype size = text.size();
    if (size == 0 || size % 4 != 0)
        return std::nullopt;
    const qsizetype padding = text[size - 1] == u'=' ? (text[size - 2] == u'=' ? 2 : 1) : 0;
    const qsizetype groups = size / 4;
    QByteArray bytes(groups * 3 - padding, Qt::Uninitialized);
    char* out = bytes.data();
    const char16_t* in = text.utf16();
    const auto digit = [](char16_t c) { return c < 128 ? int(digits[c]) : -1; };
    // Every group but the last holds four digits.
    for (qsizetype group = 0; group + 1 < groups; ++group, in += 4) {
        const int a = digit(in[0]), b = digit(in[1]), c = digit(in[2]), d = digit(in[3]);
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        out[0] = char(bits >> 16);
        out[1] = char(bits >> 8);
        out[2] = char(bits);
        out += 3;
    }
    {
        const int characters = int(4 - padding);
        quint32 bits = 0;
        for (int k = 0; k < characters; ++k) {
            const int value = digit(in[k]);
            if (value < 0)
                return std::nullopt;
            bits = (bits << 6) | quint32(value);
        }
        bits <<= 6 * (4 - characters);
        *out++ = char(bits >> 16);
        if (characters > 2)
            *out++ = char(bits >> 8);
        if (characters > 3)
            *out++ = char(bits);
    }
    return bytes;
}

} // namespace

QByteArray JsonCoder<QByteArray>::decode(const QJsonValue& value, const JsonDecodingScope& scope)
{
    if (!detail::expectType(value, QJsonValue::String, "Base64 text", scope))
        return {};
    QString text = value.toString();
    if (std::optional<QByteArray> bytes = paddedBase64(text))
        return *std::move(bytes);
    auto decoded = QByteArray::fromBase64Encoding(std::move(text).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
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
