#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <expected>

namespace quaymark {

// Reads property lists, binary ("bplist00") and XML alike, as applications keep their Info.plist,
// into QVariant values: dict -> QVariantMap, array -> QVariantList, string -> QString,
// integer -> qint64, real -> double, true/false -> bool, data -> QByteArray, date -> QDateTime (UTC).
// Anything unreadable, nested deeper than maximumDepth levels, holding more than maximumValues values
// once shared objects are expanded, or holding keyed-archive references is an error.
namespace PropertyListReader {

// Containers nested deeper than this are refused rather than followed.
inline constexpr int maximumDepth = 64;
// A binary list may share one object among many references; libplist copies each, so the values
// it would build (each container and scalar, shared ones counted at every use) are counted first.
inline constexpr quint64 maximumValues = quint64(1) << 18;

std::expected<QVariant, QString> parse(const QByteArray& data);
std::expected<QVariant, QString> readFile(const QString& path);

} // namespace PropertyListReader
} // namespace quaymark
