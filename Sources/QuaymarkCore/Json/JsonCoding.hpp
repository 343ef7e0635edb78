#pragma once

#include "Json/JsonCodingError.hpp"
#include "Json/JsonText.hpp"
#include "Json/RawEnum.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

// The JSON forms every stored value and document uses:
//   dates   seconds since 2001-01-01 00:00:00 UTC (a number)
//   bytes   standard Base64 text
//   UUIDs   canonical upper-case text
//   enums   their raw text (RawEnumTraits)
//   sets    arrays without meaningful order; maps with text keys: objects
//   records objects; an optional member is left out when absent
// Decoding is strict: a wrong type, an unknown raw value, malformed text or a failed check rejects
// the whole value with an error naming its coding path.
//
// A record takes part by declaring two members:
//   void encode(JsonObjectEncoder& e) const;     // e.encode("name", name); ...
//   static Record decode(JsonObjectDecoder& d);  // return {d.decode<QString>("name"), ...};
// Members are decoded in the order the braced initialiser lists them; after the first error every
// further read gives a default value and the error of the first failure is the result.

namespace quaymark {

// Where a value sits in the document and where the first decoding error goes.
class JsonDecodingScope {
public:
    explicit JsonDecodingScope(std::optional<JsonCodingError>* sink, QString path = {})
        : m_sink(sink), m_path(std::move(path))
    {
    }

    const QString& path() const { return m_path; }
    bool failed() const { return m_sink->has_value(); }
    // Keeps only the first failure.
    void fail(JsonCodingError::Kind kind, QString message) const;

    JsonDecodingScope child(const QString& key) const;
    JsonDecodingScope child(qsizetype index) const;

private:
    std::optional<JsonCodingError>* m_sink;
    QString m_path;
};

// Name of a JSON value's type, for messages ("a string", "null", ...).
QString jsonTypeName(const QJsonValue& value);

template <class T>
struct JsonCoder; // static QJsonValue encode(const T&); static T decode(const QJsonValue&, const JsonDecodingScope&);

class JsonObjectEncoder;
class JsonObjectDecoder;

template <class T>
concept JsonObjectCodable = requires(const T& value, JsonObjectEncoder& encoder, JsonObjectDecoder& decoder) {
    { value.encode(encoder) } -> std::same_as<void>;
    { T::decode(decoder) } -> std::same_as<T>;
};

// --- Free entry points ---------------------------------------------------------------------------

template <class T>
QJsonValue encodeJsonValue(const T& value)
{
    return JsonCoder<T>::encode(value);
}

template <class T>
JsonResult<T> decodeJsonValue(const QJsonValue& value)
{
    std::optional<JsonCodingError> error;
    T result = JsonCoder<T>::decode(value, JsonDecodingScope(&error));
    if (error)
        return std::unexpected(*error);
    return result;
}

// A stored value's bytes: compact JSON text (any value, also a bare number or text).
template <class T>
JsonResult<QByteArray> encodeJsonBytes(const T& value)
{
    return writeJsonCompact(encodeJsonValue(value));
}

template <class T>
JsonResult<T> decodeJsonBytes(const QByteArray& bytes)
{
    auto parsed = parseJson(bytes);
    if (!parsed)
        return std::unexpected(parsed.error());
    return decodeJsonValue<T>(*parsed);
}

// --- Records -------------------------------------------------------------------------------------

class JsonObjectEncoder {
public:
    template <class T>
    void encode(const QString& key, const T& value)
    {
        m_object.insert(key, JsonCoder<T>::encode(value));
    }

    // Absent optionals are left out.
    template <class T>
    void encode(const QString& key, const std::optional<T>& value)
    {
        if (value)
            m_object.insert(key, JsonCoder<T>::encode(*value));
    }

    void insert(const QString& key, const QJsonValue& value) { m_object.insert(key, value); }
    const QJsonObject& object() const { return m_object; }

private:
    QJsonObject m_object;
};

class JsonObjectDecoder {
public:
    JsonObjectDecoder(QJsonObject object, JsonDecodingScope scope)
        : m_object(std::move(object)), m_scope(std::move(scope))
    {
    }

    const QJsonObject& object() const { return m_object; }
    const JsonDecodingScope& scope() const { return m_scope; }
    bool contains(const QString& key) const { return m_object.contains(key); }
    bool failed() const { return m_scope.failed(); }
    // Rejects the object (for checks beyond the member types), at this object's path.
    void fail(QString message) const { m_scope.fail(JsonCodingError::Kind::dataCorrupted, std::move(message)); }
    void fail(JsonCodingError::Kind kind, QString message) const { m_scope.fail(kind, std::move(message)); }

    // The object under a required key, for records whose members are nested objects of their own.
    std::optional<JsonObjectDecoder> decodeNestedObject(const QString& key)
    {
        const QJsonValue value = decode<QJsonValue>(key);
        if (failed())
            return std::nullopt;
        if (!value.isObject()) {
            m_scope.child(key).fail(JsonCodingError::Kind::typeMismatch,
                                    QStringLiteral("Expected an object but found %1 instead.").arg(jsonTypeName(value)));
            return std::nullopt;
        }
        return JsonObjectDecoder(value.toObject(), m_scope.child(key));
    }

    // Required: a missing key or a null fails.
    template <class T>
    T decode(const QString& key)
    {
        if (failed())
            return T{};
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd()) {
            m_scope.fail(JsonCodingError::Kind::keyNotFound,
                         QStringLiteral("No value associated with key \"%1\".").arg(key));
            return T{};
        }
        if (found->isNull()) {
            m_scope.child(key).fail(JsonCodingError::Kind::valueNotFound,
                                    QStringLiteral("Expected a value but found null instead."));
            return T{};
        }
        return JsonCoder<T>::decode(*found, m_scope.child(key));
    }

    // Optional: a missing key or a null gives none; a present value must decode.
    template <class T>
    std::optional<T> decodeIfPresent(const QString& key)
    {
        if (failed())
            return std::nullopt;
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd() || found->isNull())
            return std::nullopt;
        T value = JsonCoder<T>::decode(*found, m_scope.child(key));
        if (failed())
            return std::nullopt;
        return value;
    }

    // Lenient: any failure of this one key (missing, null, wrong) gives none and is not an error.
    template <class T>
    std::optional<T> attempt(const QString& key) const
    {
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd() || found->isNull())
            return std::nullopt;
        std::optional<JsonCodingError> ignored;
        T value = JsonCoder<T>::decode(*found, JsonDecodingScope(&ignored, m_scope.child(key).path()));
        if (ignored)
            return std::nullopt;
        return value;
    }

private:
    QJsonObject m_object;
    JsonDecodingScope m_scope;
};

namespace detail {
bool expectType(const QJsonValue& value, QJsonValue::Type type, const char* expected, const JsonDecodingScope& scope);
std::optional<qint64> integerValue(const QJsonValue& value, const JsonDecodingScope& scope);
} // namespace detail

template <JsonObjectCodable T>
struct JsonCoder<T> {
    static QJsonValue encode(const T& value)
    {
        JsonObjectEncoder encoder;
        value.encode(encoder);
        return encoder.object();
    }
    static T decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        if (!detail::expectType(value, QJsonValue::Object, "an object", scope))
            return T{};
        JsonObjectDecoder decoder(value.toObject(), scope);
        return T::decode(decoder);
    }
};

// --- Scalars -------------------------------------------------------------------------------------

template <>
struct JsonCoder<QJsonValue> {
    static QJsonValue encode(const QJsonValue& value) { return value; }
    static QJsonValue decode(const QJsonValue& value, const JsonDecodingScope&) { return value; }
};

template <>
struct JsonCoder<bool> {
    static QJsonValue encode(bool value) { return value; }
    static bool decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        return detail::expectType(value, QJsonValue::Bool, "a boolean", scope) && value.toBool();
    }
};

template <>
struct JsonCoder<double> {
    static QJsonValue encode(double value) { return value; }
    static double decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        return detail::expectType(value, QJsonValue::Double, "a number", scope) ? value.toDouble() : 0.0;
    }
};

// Whole numbers: a fraction or a value outside the type's range fails.
template <std::integral I>
    requires(!std::same_as<I, bool>)
struct JsonCoder<I> {
    static QJsonValue encode(I value)
    {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(qint64))
            if (value > I(std::numeric_limits<qint64>::max()))
                return double(value);
        return qint64(value);
    }
    static I decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        const auto integer = detail::integerValue(value, scope);
        if (!integer)
            return I{};
        const bool fits = std::is_signed_v<I>
            ? (*integer >= qint64(std::numeric_limits<I>::min()) && *integer <= qint64(std::numeric_limits<I>::max()))
            : (*integer >= 0 && quint64(*integer) <= quint64(std::numeric_limits<I>::max()));
        if (!fits) {
            scope.fail(JsonCodingError::Kind::dataCorrupted,
                       QStringLiteral("Number %1 does not fit the expected integer type.").arg(*integer));
            return I{};
        }
        return I(*integer);
    }
};

template <>
struct JsonCoder<QString> {
    static QJsonValue encode(const QString& value) { return value; }
    static QString decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        return detail::expectType(value, QJsonValue::String, "a string", scope) ? value.toString() : QString();
    }
};

// Standard Base64 text.
template <>
struct JsonCoder<QByteArray> {
    static QJsonValue encode(const QByteArray& value);
    static QByteArray decode(const QJsonValue& value, const JsonDecodingScope& scope);
};

// Seconds since 2001-01-01 00:00:00 UTC; decoded dates are UTC.
template <>
struct JsonCoder<QDateTime> {
    static QJsonValue encode(const QDateTime& value);
    static QDateTime decode(const QJsonValue& value, const JsonDecodingScope& scope);
};

// Canonical text, upper-case when written; either case is read.
template <>
struct JsonCoder<QUuid> {
    static QJsonValue encode(const QUuid& value);
    static QUuid decode(const QJsonValue& value, const JsonDecodingScope& scope);
};

// The address as text; a text that is no valid address fails.
template <>
struct JsonCoder<QUrl> {
    static QJsonValue encode(const QUrl& value);
    static QUrl decode(const QJsonValue& value, const JsonDecodingScope& scope);
};

template <RawEnumeration E>
struct JsonCoder<E> {
    static QJsonValue encode(E value) { return toRaw(value); }
    static E decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        if (!detail::expectType(value, QJsonValue::String, "a string", scope))
            return E{};
        const QString text = value.toString();
        if (const auto parsed = fromRaw<E>(text))
            return *parsed;
        const auto& name = RawEnumTraits<E>::typeName;
        scope.fail(JsonCodingError::Kind::dataCorrupted,
                   QStringLiteral("Cannot initialize %1 from invalid value \"%2\".")
                       .arg(QLatin1StringView(name.data(), qsizetype(name.size())), text));
        return E{};
    }
};

// --- Containers ----------------------------------------------------------------------------------

// An optional inside an array or as a whole value: null when absent.
template <class T>
struct JsonCoder<std::optional<T>> {
    static QJsonValue encode(const std::optional<T>& value)
    {
        return value ? JsonCoder<T>::encode(*value) : QJsonValue(QJsonValue::Null);
    }
    static std::optional<T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        T decoded = JsonCoder<T>::decode(value, scope);
        if (scope.failed())
            return std::nullopt;
        return decoded;
    }
};

namespace detail {
template <class Sequence>
QJsonValue encodeSequence(const Sequence& values)
{
    QJsonArray array;
    for (const auto& element : values)
        array.append(JsonCoder<std::remove_cvref_t<decltype(element)>>::encode(element));
    return array;
}

template <class T, class Add>
void decodeSequence(const QJsonValue& value, const JsonDecodingScope& scope, Add add)
{
    if (!expectType(value, QJsonValue::Array, "an array", scope))
        return;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        const JsonDecodingScope elementScope = scope.child(i);
        if (element.isNull() && !std::is_same_v<T, QJsonValue>) {
            elementScope.fail(JsonCodingError::Kind::valueNotFound,
                              QStringLiteral("Expected a value but found null instead."));
            return;
        }
        T decoded = JsonCoder<T>::decode(element, elementScope);
        if (scope.failed())
            return;
        add(std::move(decoded));
    }
}

template <class Map>
QJsonValue encodeTextKeyedMap(const Map& map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), JsonCoder<typename Map::mapped_type>::encode(it.value()));
    return object;
}

template <class Map>
Map decodeTextKeyedMap(const QJsonValue& value, const JsonDecodingScope& scope)
{
    Map result;
    if (!expectType(value, QJsonValue::Object, "an object", scope))
        return result;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const JsonDecodingScope valueScope = scope.child(it.key());
        if (it->isNull() && !std::is_same_v<typename Map::mapped_type, QJsonValue>) {
            valueScope.fail(JsonCodingError::Kind::valueNotFound,
                            QStringLiteral("Expected a value but found null instead."));
            return {};
        }
        auto decoded = JsonCoder<typename Map::mapped_type>::decode(it.value(), valueScope);
        if (scope.failed())
            return {};
        if constexpr (std::is_same_v<Map, QMap<QString, typename Map::mapped_type>>)
            // An object lists its keys in order: each goes in at the end without a search (a key
            // out of order still goes in its place).
            result.insert(result.cend(), it.key(), std::move(decoded));
        else
            result.insert(it.key(), std::move(decoded));
    }
    return result;
}
} // namespace detail

template <class T>
struct JsonCoder<QList<T>> {
    static QJsonValue encode(const QList<T>& values) { return detail::encodeSequence(values); }
    static QList<T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        QList<T> result;
        detail::decodeSequence<T>(value, scope, [&](T&& element) { result.append(std::move(element)); });
        return scope.failed() ? QList<T>() : result;
    }
};

template <class T>
struct JsonCoder<std::vector<T>> {
    static QJsonValue encode(const std::vector<T>& values) { return detail::encodeSequence(values); }
    static std::vector<T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        std::vector<T> result;
        detail::decodeSequence<T>(value, scope, [&](T&& element) { result.push_back(std::move(element)); });
        return scope.failed() ? std::vector<T>() : result;
    }
};

// Sets: arrays in no meaningful order (written sorted where the elements sort, so output is stable).
template <class T>
struct JsonCoder<QSet<T>> {
    static QJsonValue encode(const QSet<T>& values)
    {
        QList<T> list(values.cbegin(), values.cend());
        if constexpr (requires(const T& a, const T& b) { a < b; })
            std::sort(list.begin(), list.end());
        return detail::encodeSequence(list);
    }
    static QSet<T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        QSet<T> result;
        detail::decodeSequence<T>(value, scope, [&](T&& element) { result.insert(std::move(element)); });
        return scope.failed() ? QSet<T>() : result;
    }
};

template <class T>
struct JsonCoder<QMap<QString, T>> {
    static QJsonValue encode(const QMap<QString, T>& map) { return detail::encodeTextKeyedMap(map); }
    static QMap<QString, T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        return detail::decodeTextKeyedMap<QMap<QString, T>>(value, scope);
    }
};

template <class T>
struct JsonCoder<QHash<QString, T>> {
    static QJsonValue encode(const QHash<QString, T>& map) { return detail::encodeTextKeyedMap(map); }
    static QHash<QString, T> decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        return detail::decodeTextKeyedMap<QHash<QString, T>>(value, scope);
    }
};

// --- Helpers for the date form, shared with code that reads dates outside a record ---------------

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
inline constexpr qint64 kReferenceDateUnixSeconds = 978307200;
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

} // namespace quaymark
