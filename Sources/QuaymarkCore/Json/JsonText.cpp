#include "Json/JsonText.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace quaymark {
namespace {

void appendString(QByteArray& out, const QString& text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (byte < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.append(hex[byte >> 4]);
                out.append(hex[byte & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

class Writer {
public:
    explicit Writer(bool pretty) : m_pretty(pretty) {}

    bool write(const QJsonValue& value, const QString& path, int depth)
    {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined: out.append("null"); return true;
        case QJsonValue::Bool: out.append(value.toBool() ? "true" : "false"); return true;
        case QJsonValue::String: appendString(out, value.toString()); return true;
        case QJsonValue::Double: return writeNumber(value, path);
        case QJsonValue::Array: return writeArray(value.toArray(), path, depth);
        case QJsonValue::Object: return writeObject(value.toObject(), path, depth);
        }
        return true;
    }

    QByteArray out;
    JsonCodingError error;

private:
    bool writeNumber(const QJsonValue& value, const QString& path)
    {
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong) {
            out.append(QByteArray::number(variant.toLongLong()));
            return true;
        }
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            error = {JsonCodingError::Kind::invalidValue, path,
                     QStringLiteral("Unable to encode %1 in JSON.").arg(number)};
            return false;
        }
        out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
        return true;
    }

    void newline(int depth)
    {
        if (!m_pretty)
            return;
        out.append('\n');
        out.append(QByteArray(depth * 2, ' '));
    }

    bool writeArray(const QJsonArray& array, const QString& path, int depth)
    {
        if (array.isEmpty()) {
            out.append("[]");
            return true;
        }
        out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            newline(depth + 1);
            if (!write(array.at(i), path + QStringLiteral("[%1]").arg(i), depth + 1))
                return false;
        }
        newline(depth);
        out.append(']');
        return true;
    }

    bool writeObject(const QJsonObject& object, const QString& path, int depth)
    {
        if (object.isEmpty()) {
            out.append("{}");
            return true;
        }
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end());
        out.append('{');
        bool first = true;
        for (const QString& key : keys) {
            if (!first)
                out.append(',');
            first = false;
            newline(depth + 1);
            appendString(out, key);
            out.append(m_pretty ? " : " : ":");
            if (!write(object.value(key), path.isEmpty() ? key : path + u'.' + key, depth + 1))
                return false;
        }
        newline(depth);
        out.append('}');
        return true;
    }

    bool m_pretty;
};

JsonResult<QByteArray> writeJson(const QJsonValue& value, bool pretty)
{
    Writer writer(pretty);
    if (!writer.write(value, QString(), 0))
        return std::unexpected(writer.error);
    return writer.out;
}

} // namespace

JsonResult<QByteArray> writeJsonCompact(const QJsonValue& value)
{
    return writeJson(value, false);
}

JsonResult<QByteArray> writeJsonPretty(const QJsonValue& value)
{
    return writeJson(value, true);
}

JsonResult<QJsonValue> parseJson(const QByteArray& text)
{
    // Wrapping in an array lets the parser take bare scalars; a second element means it was not one value.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::unexpected(JsonCodingError{
            JsonCodingError::Kind::dataCorrupted, QString(),
            QStringLiteral("The given data was not valid JSON (%1).")
                .arg(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not one value"))});
    return document.array().at(0);
}

} // namespace quaymark
