#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <expected>

namespace quaymark {

// Reads property lists, binary ("bplist00") and XML alike, as applications keep their Info.plist,
// into QVariant values: dict -> QVariantMap, array -> QVariantList, string -> QString,
// integer -> qint64, real -> double, true/false -> bool, data -> QByteArray, date -> QDateTime (UTC).
// Anything unreadable, nested deeper than 64 levels or holding keyed-archive references is an error.
namespace PropertyListReader {

std::expected<QVariant, QString> parse(const QByteArray& data);
std::expected<QVariant, QString> readFile(const QString& path);

} // namespace PropertyListReader
} // namespace quaymark
