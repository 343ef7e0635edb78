#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <expected>

namespace quaymark {

// Reads XML property lists (as applications keep their Info.plist) into QVariant values:
// dict -> QVariantMap, array -> QVariantList, string -> QString, integer -> qint64, real -> double,
// true/false -> bool, data -> QByteArray, date -> QDateTime. Binary property lists are refused.
namespace PropertyListReader {

std::expected<QVariant, QString> parse(const QByteArray& data);
std::expected<QVariant, QString> readFile(const QString& path);

} // namespace PropertyListReader
} // namespace quaymark
