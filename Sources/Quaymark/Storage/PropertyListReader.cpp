#include "Storage/PropertyListReader.hpp"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

namespace quaymark::PropertyListReader {

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int maximumDepth = 64;

std::expected<QVariant, QString> readValue(QXmlStreamReader& xml, int depth);

std::expected<QVariant, QString> readDict(QXmlStreamReader& xml, int depth)
{
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::unexpected(QStringLiteral("expected a key in a dict"));
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::unexpected(QStringLiteral("a key without a value"));
        auto value = readValue(xml, depth + 1);
        if (!value)
            return value;
        map.insert(key, *value);
    }
    return QVariant(map);
}

std::expected<QVariant, QString> readValue(QXmlStreamReader& xml, int depth)
{
    if (depth > maximumDepth)
        return std::unexpected(QStringLiteral("property list nested too deeply"));
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readDict(xml, depth);
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement()) {
            auto value = readValue(xml, depth + 1);
            if (!value)
                return value;
            list.append(*value);
        }
        return QVariant(list);
    }
    if (name == QLatin1String("string"))
        return QVariant(xml.readElementText());
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qint64 value = xml.readElementText().trimmed().toLongLong(&ok);
        if (!ok)
            return std::unexpected(QStringLiteral("bad integer"));
        return QVariant(value);
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double value = xml.readElementText().trimmed().toDouble(&ok);
        if (!ok)
            return std::unexpected(QStringLiteral("bad real"));
        return QVariant(value);
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        xml.skipCurrentElement();
        return QVariant(value);
    }
    if (name == QLatin1String("data"))
        return QVariant(QByteArray::fromBase64(xml.readElementText().toLatin1()));
    if (name == QLatin1String("date"))
        return QVariant(QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate));
    return std::unexpected(QStringLiteral("unknown property list element %1").arg(name.toString()));
}

} // namespace

std::expected<QVariant, QString> parse(const QByteArray& data)
{
    if (data.startsWith("bplist"))
        return std::unexpected(QStringLiteral("binary property lists are not read"));
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::unexpected(QStringLiteral("not a property list"));
    if (!xml.readNextStartElement())
        return std::unexpected(QStringLiteral("empty property list"));
    auto value = readValue(xml, 0);
    if (!value)
        return value;
    if (xml.hasError())
        return std::unexpected(xml.errorString());
    return value;
}

std::expected<QVariant, QString> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    return parse(file.readAll());
}

} // namespace quaymark::PropertyListReader
