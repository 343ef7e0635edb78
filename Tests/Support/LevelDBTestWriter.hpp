#pragma once

// A small writer of LevelDB logs and tables for tests and benchmarks: 32 KiB log blocks with
// fragmented records, write batches, tables with prefix-compressed blocks, restart arrays, an index
// block and a footer, blocks optionally Snappy-compressed (libsnappy).

#include <QByteArray>
#include <QList>
#include <QString>

#include <snappy.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quaymark::leveldbtest {

inline QByteArray varint(quint64 value)
{
    QByteArray out;
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
    return out;
}

inline QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline QByteArray storageKey(const QString& origin, const QString& key)
{
    return QByteArray("_") + origin.toUtf8() + QByteArray("\0\x01", 2) + key.toUtf8();
}

// A stored value: 0x01 + Latin-1, or 0x00 + UTF-16 little-endian.
inline QByteArray latin1Value(const QString& text) { return QByteArray("\x01", 1) + text.toLatin1(); }
inline QByteArray utf16Value(const QString& text)
{
    QByteArray out("\0", 1);
    for (const QChar c : text)
        out.append(littleEndian(c.unicode(), 2));
    return out;
}

struct BatchRecord {
    QByteArray key;
    std::optional<QByteArray> value; // none: a deletion
};

inline QByteArray writeBatch(quint64 sequence, const QList<BatchRecord>& records)
{
    QByteArray out = littleEndian(sequence, 8) + littleEndian(static_cast<quint64>(records.size()), 4);
    for (const BatchRecord& record : records) {
        out.append(record.value ? '\x01' : '\x00');
        out.append(varint(static_cast<quint64>(record.key.size()))).append(record.key);
        if (record.value)
            out.append(varint(static_cast<quint64>(record.value->size()))).append(*record.value);
    }
    return out;
}

// Records split over 32 KiB blocks as LevelDB writes them: a block tail under 7 bytes is zero
// padding, and a record that does not fit is cut into first, middle and last fragments.
class LogWriter {
public:
    static constexpr int blockSize = 32768;
    static constexpr int headerSize = 7;

    void addRecord(const QByteArray& payload)
    {
        qsizetype left = payload.size();
        qsizetype position = 0;
        bool begin = true;
        do {
            const int inBlock = static_cast<int>(m_bytes.size() % blockSize);
            const int room = blockSize - inBlock;
            if (room < headerSize) {
                m_bytes.append(QByteArray(room, '\0'));
                continue;
            }
            const qsizetype available = room - headerSize;
            const qsizetype length = std::min(left, available);
            const bool end = length == left;
            const char type = begin && end ? 1 : begin ? 2 : end ? 4 : 3;
            addPhysical(type, payload.mid(position, length));
            position += length;
            left -= length;
            begin = false;
        } while (left > 0);
    }
    // One physical record exactly as given (for damaged logs).
    void addPhysical(char type, const QByteArray& payload)
    {
        m_bytes.append("\xAB\xCD\xEF\x01", 4); // checksum, never verified
        m_bytes.append(littleEndian(static_cast<quint64>(payload.size()), 2));
        m_bytes.append(type);
        m_bytes.append(payload);
    }
    void appendRaw(const QByteArray& bytes) { m_bytes.append(bytes); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

inline QByteArray internalKey(const QByteArray& userKey, quint64 sequence, bool isValue)
{
    return userKey + littleEndian((sequence << 8) | (isValue ? 1 : 0), 8);
}

// One block: prefix-compressed entries with a restart point every `restartInterval` entries.
class BlockBuilder {
public:
    explicit BlockBuilder(int restartInterval = 16) : m_interval(restartInterval) {}
    void add(const QByteArray& key, const QByteArray& value)
    {
        qsizetype shared = 0;
        if (m_counter < m_interval) {
            while (shared < key.size() && shared < m_last.size() && key[shared] == m_last[shared])
                ++shared;
        } else {
            m_restarts.append(static_cast<quint32>(m_bytes.size()));
            m_counter = 0;
        }
        m_bytes.append(varint(static_cast<quint64>(shared)))
            .append(varint(static_cast<quint64>(key.size() - shared)))
            .append(varint(static_cast<quint64>(value.size())))
            .append(key.mid(shared))
            .append(value);
        m_last = key;
        ++m_counter;
        ++m_entries;
    }
    QByteArray finish() const
    {
        QByteArray out = m_bytes;
        for (quint32 restart : m_restarts)
            out.append(littleEndian(restart, 4));
        out.append(littleEndian(static_cast<quint64>(m_restarts.size()), 4));
        return out;
    }
    qsizetype size() const { return m_bytes.size() + 4 * (m_restarts.size() + 1); }
    int entries() const { return m_entries; }
    const QByteArray& lastKey() const { return m_last; }

private:
    int m_interval;
    int m_counter = 0;
    int m_entries = 0;
    QByteArray m_bytes;
    QByteArray m_last;
    QList<quint32> m_restarts{0};
};

enum class Compression { none, snappy };

// A table file: data blocks of about `blockSize` bytes, an empty metaindex block, the index block
// and the 48-byte footer. Keys are added in the order they are given.
class TableWriter {
public:
    explicit TableWriter(Compression compression = Compression::snappy, int blockSize = 4096)
        : m_compression(compression), m_blockSize(blockSize)
    {
    }
    void add(const QByteArray& userKey, quint64 sequence, const std::optional<QByteArray>& value)
    {
        m_data.add(internalKey(userKey, sequence, value.has_value()), value.value_or(QByteArray()));
        if (m_data.size() >= m_blockSize)
            flush();
    }
    // Appends a data block as given (contents and compression type byte) and lists it in the index.
    void addRawBlock(const QByteArray& contents, char type)
    {
        flush();
        const quint64 offset = static_cast<quint64>(m_file.size());
        m_file.append(contents).append(type).append("\0\0\0\0", 4);
        m_index.add(QByteArray("raw") + QByteArray::number(offset), varint(offset) + varint(static_cast<quint64>(contents.size())));
    }
    QByteArray finish()
    {
        flush();
        const auto meta = writeBlock(BlockBuilder().finish());
        const auto index = writeBlock(m_index.finish());
        QByteArray footer = varint(meta.first) + varint(meta.second) + varint(index.first) + varint(index.second);
        footer.append(QByteArray(40 - footer.size(), '\0'));
        footer.append(littleEndian(0xdb4775248b80fb57ULL, 8));
        return m_file + footer;
    }

private:
    void flush()
    {
        if (m_data.entries() == 0)
            return;
        const auto handle = writeBlock(m_data.finish());
        m_index.add(m_data.lastKey(), varint(handle.first) + varint(handle.second));
        m_data = BlockBuilder();
    }
    std::pair<quint64, quint64> writeBlock(const QByteArray& contents)
    {
        QByteArray stored = contents;
        char type = 0;
        if (m_compression == Compression::snappy) {
            std::string compressed;
            snappy::Compress(contents.constData(), static_cast<size_t>(contents.size()), &compressed);
            stored = QByteArray(compressed.data(), static_cast<qsizetype>(compressed.size()));
            type = 1;
        }
        const quint64 offset = static_cast<quint64>(m_file.size());
        m_file.append(stored).append(type).append("\0\0\0\0", 4);
        return {offset, static_cast<quint64>(stored.size())};
    }

    Compression m_compression;
    int m_blockSize;
    QByteArray m_file;
    BlockBuilder m_data;
    BlockBuilder m_index{1};
};

inline QByteArray snappyCompress(const QByteArray& bytes)
{
    std::string compressed;
    snappy::Compress(bytes.constData(), static_cast<size_t>(bytes.size()), &compressed);
    return QByteArray(compressed.data(), static_cast<qsizetype>(compressed.size()));
}

} // namespace quaymark::leveldbtest
