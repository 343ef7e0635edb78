#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quaymark::aiconversations {

// The folder an assistant's Linux build keeps its application data in under `home`: <appName> in
// the configuration home ($XDG_CONFIG_HOME for the user's own home, else home/.config). Dot-folders
// of the home folder (".dived", ".dsh", ...) need no mapping.
QString applicationSupportFolder(const QString& home, const QString& appName);

// A line-break character: LF, VT, FF, CR, U+0085, U+2028 or U+2029.
bool isLineBreak(QChar c);

// The lines of a JSON-lines text, cut at every line break (LF, VT, FF, CR, CR LF, U+0085, U+2028,
// U+2029 in UTF-8). Empty lines are kept; the views point into `text`.
QList<QByteArrayView> splitLines(QByteArrayView text);

// The JSON objects of a JSON-lines text, in order; empty lines and lines that are not one JSON
// object are skipped.
QList<QJsonObject> jsonObjectLines(QByteArrayView text);

// Any JSON value, a scalar at the top level included; none for text that is not one JSON value.
std::optional<QJsonValue> parseJsonValue(QByteArrayView text);

// A whole file's bytes; none when it cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString& path);
// The JSON object a whole file holds; none when it cannot be read or is not one JSON object.
std::optional<QJsonObject> readJsonObjectFile(const QString& path);

// The number was written as an integer (no fraction or exponent) and fits 64 bits.
bool isJsonInteger(const QJsonValue& value);
// The exact 64-bit integer of a JSON integer; none for any other value.
std::optional<qint64> jsonInteger(const QJsonValue& value);

// Milliseconds since 1970-01-01 UTC as a date.
QDateTime dateFromMilliseconds(qint64 milliseconds);
// Seconds (with fraction) since 1970-01-01 UTC as a date; none when not finite.
std::optional<QDateTime> dateFromSeconds(double seconds);

// An ISO 8601 internet date-time ("2025-03-04T10:20:30.123456Z", "...+02:00", fraction optional);
// none for anything else.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

} // namespace quaymark::aiconversations
