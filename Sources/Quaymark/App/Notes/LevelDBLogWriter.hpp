#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace quaymark {

// Writes a LevelDB folder holding one write batch in its log, as a database that was written to
// and not yet compacted leaves it: "CURRENT", a manifest naming the log, and the log itself.
namespace LevelDBLogWriter {

using Put = std::pair<QByteArray, QByteArray>; // key, value

// The masked CRC-32C LevelDB stores with each log record.
quint32 maskedCrc32c(const QByteArray& bytes);
// A log file's bytes holding `payload` as one logical record, split over 32 KiB blocks.
QByteArray logRecord(const QByteArray& payload);
// A write batch of puts, numbered from `sequence`.
QByteArray writeBatch(quint64 sequence, const QList<Put>& puts);

// Writes the folder afresh (its old "CURRENT", manifest and log replaced); false on failure.
bool writeFolder(const QString& folder, const QList<Put>& puts);

} // namespace LevelDBLogWriter

} // namespace quaymark
