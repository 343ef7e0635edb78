#include "Services/Conversations/AIConversationData.hpp"

#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariant>

#include <cmath>

namespace quaymark::aiconversations {

QString applicationSupportFolder(const QString& home, const QString& appName)
{
    return QDir(platform::XdgUserDirectories::configHomeBelow(home)).filePath(appName);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QList<QByteArrayView> splitLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        qsizetype breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f')
            breakLength = 1;
        else if (c == '\r')
            breakLength = (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        else if (c == 0xC2 && i + 1 < size && data[i + 1] == 0x85)
            breakLength = 2;
        else if (c == 0xE2 && i + 2 < size && data[i + 1] == 0x80 && (data[i + 2] == 0xA8 || data[i + 2] == 0xA9))
            breakLength = 3;
        if (breakLength == 0) {
            ++i;
            continue;
        }
        lines.append(text.sliced(start, i - start));
        i += breakLength;
        start = i;
    }
    if (start < size)
        lines.append(text.sliced(start));
    return lines;
}

QList<QJsonObject> jsonObjectLines(QByteArrayView text)
{
    QList<QJsonObject> objects;
    for (QByteArrayView line : splitLines(text)) {
        if (line.isEmpty())
            continue;
        const std::optional<QJsonValue> value = parseJsonValue(line);
        if (value && value->isObject())
            objects.append(value->toObject());
    }
    return objects;
}

std::optional<QJsonValue> parseJsonValue(QByteArrayView text)
{
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QJsonObject> readJsonObjectFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isJsonInteger(const QJsonValue& value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!isJsonInteger(value))
        return std::nullopt;
    return value.toInteger();
}

QDateTime dateFromMilliseconds(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

std::optional<QDateTime> dateFromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) > 1.0e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    const int hour = match.capturedView(4).toInt();
    const int minute = match.capturedView(5).toInt();
    const int second = match.capturedView(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        QString fraction = match.captured(7);
        fraction = (fraction + QStringLiteral("00")).left(3);
        milliseconds = fraction.toInt();
    }
    int offsetSeconds = 0;
    if (!match.hasCaptured(8)) {
        const int offsetHours = match.capturedView(10).toInt();
        const int offsetMinutes = match.capturedView(11).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (match.capturedView(9) == u'-' ? -1 : 1);
    }
    // A leap second counts as the last moment of its minute.
    const QTime time(hour, minute, std::min(second, 59), milliseconds);
    QDateTime result(date, time, QTimeZone(offsetSeconds));
    if (!result.isValid())
        return std::nullopt;
    return result.toUTC();
}

} // namespace quaymark::aiconversations
