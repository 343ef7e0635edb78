#include "App/Notes/LevelDBLogWriter.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"

#include <QDir>

#include <array>

namespace quaymark::LevelDBLogWriter {

namespace {

constexpr qsizetype logBlockSize = 32768;
constexpr qsizetype logHeaderSize = 7;
enum LogRecordType : char { fullRecord = 1, firstRecord = 2, middleRecord = 3, lastRecord = 4 };

const std::array<quint32, 256>& crc32cTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
            values[i] = crc;
        }
        return values;
    }();
    return table;
}

void appendFixed32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void appendFixed64(QByteArray& out, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void appendVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void appendLengthPrefixed(QByteArray& out, const QByteArray& bytes)
{
    appendVarint(out, quint64(bytes.size()));
    out.append(bytes);
}

} // namespace

quint32 maskedCrc32c(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = crc32cTable()[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    return ((crc >> 15) | (crc << 17)) + 0xA282EAD8u;
}

QByteArray logRecord(const QByteArray& payload)
{
    QByteArray out;
    qsizetype offset = 0;
    bool first = true;
    do {
        const qsizetype left = logBlockSize - (out.size() % logBlockSize);
        if (left < logHeaderSize) {
            out.append(QByteArray(left, '\0'));
            continue;
        }
        const qsizetype room = left - logHeaderSize;
        const qsizetype length = std::min(room, payload.size() - offset);
        const bool last = offset + length == payload.size();
        const char type = first && last ? fullRecord : first ? firstRecord : last ? lastRecord : middleRecord;
        const QByteArray fragment = payload.mid(offset, length);
        appendFixed32(out, maskedCrc32c(QByteArray(1, type) + fragment));
        out.append(char(length & 0xFF));
        out.append(char((length >> 8) & 0xFF));
        out.append(type);
        out.append(fragment);
        offset += length;
        first = false;
    } while (offset < payload.size());
    return out;
}

QByteArray writeBatch(quint64 sequence, const QList<Put>& puts)
{
    QByteArray batch;
    appendFixed64(batch, sequence);
    appendFixed32(batch, quint32(puts.size()));
    for (const Put& put : puts) {
        batch.append(char(1)); // a value, not a deletion
        appendLengthPrefixed(batch, put.first);
        appendLengthPrefixed(batch, put.second);
    }
    return batch;
}

bool writeFolder(const QString& folder, const QList<Put>& puts)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    // The manifest: the comparator, log 3, next file 4, last sequence before the log's batch.
    QByteArray edit;
    appendVarint(edit, 1);
    appendLengthPrefixed(edit, QByteArrayLiteral("leveldb.BytewiseComparator"));
    appendVarint(edit, 2);
    appendVarint(edit, 3);
    appendVarint(edit, 3);
    appendVarint(edit, 4);
    appendVarint(edit, 4);
    appendVarint(edit, 0);
    const QString owner = QStringLiteral("demo");
    return QuaymarkAtomicFile::write(dir.filePath(QStringLiteral("000003.log")), logRecord(writeBatch(1, puts)), owner).has_value()
        && QuaymarkAtomicFile::write(dir.filePath(QStringLiteral("MANIFEST-000002")), logRecord(edit), owner).has_value()
        && QuaymarkAtomicFile::write(dir.filePath(QStringLiteral("CURRENT")), QByteArrayLiteral("MANIFEST-000002\n"), owner)
               .has_value();
}

} // namespace quaymark::LevelDBLogWriter
