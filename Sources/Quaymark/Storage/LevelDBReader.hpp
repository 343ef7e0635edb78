#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

// Which user keys a scan offers.
struct LevelDBKeyMatch {
    enum class Kind { exact, suffix };
    Kind kind = Kind::exact;
    QByteArray bytes;

    [[gnu::always_inline]] bool matches(QByteArrayView key) const
    {
        const qsizetype n = bytes.size();
        if (kind == Kind::exact ? key.size() != n : key.size() < n)
            return false;
        // The last byte first: most keys differ there, and then no comparison call is made.
        return n == 0
            || (key[key.size() - 1] == bytes[n - 1] && std::memcmp(key.data() + (key.size() - n), bytes.constData(), size_t(n)) == 0);
    }
};

// The points where readers of the same files differ in how much damage they accept.
struct LevelDBFormatRules {
    qint64 maximumSnappyOutputBytes = 32LL * 1024 * 1024;
    int maximumVarintBytes = 9; // 9: 63 bits; 10: the whole 64 bits
    qsizetype blockTrailerBytes = 5; // a table block's compression type and checksum
    bool requiresTableMagic = true;
    bool overlongLogRecordEndsFile = false; // else the walk goes on with the next log block

    // The published format as written, with the caps of a lookup in another program's folder.
    static LevelDBFormatRules strict() { return {}; }
};

// Scans of LevelDB's own files (write-ahead logs, write batches, sorted tables and their blocks,
// raw Snappy) without the library: no lock, no manifest, checksums never verified. Every length
// and position read is checked against what is left and every sum against overflow; nothing
// recurses. Damage ends the smallest unit it is in (a log block's rest, a batch's rest, a table
// block, a block's remaining entries) and what came before counts. Pure functions; any thread.
namespace LevelDBReader {

// The callback of a scan: a matching record's sequence number and its value (none: a deletion).
// The value view is valid only during the call.
using Offer = std::function<void(quint64 sequence, std::optional<QByteArrayView> value)>;

// A bounded cursor over bytes: every read checks what is left.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes, int maximumVarintBytes = 10)
        : m_bytes(bytes), m_maximumVarintBytes(maximumVarintBytes)
    {
    }
    // A base-128 little-endian number of at most `maximumVarintBytes` bytes (10 holds 64 bits, the
    // tenth carrying only the top bit); none when it does not end in time.
    std::optional<quint64> varint()
    {
        // One or two bytes, the common cases, without the loop.
        if (m_position < m_bytes.size()) {
            const quint8 first = static_cast<quint8>(m_bytes[m_position]);
            if ((first & 0x80) == 0) {
                ++m_position;
                return first;
            }
            if (m_maximumVarintBytes >= 2 && m_position + 1 < m_bytes.size()) {
                const quint8 second = static_cast<quint8>(m_bytes[m_position + 1]);
                if ((second & 0x80) == 0) {
                    m_position += 2;
                    return quint64(first & 0x7F) | (quint64(second) << 7);
                }
            }
        }
        return longVarint();
    }
    // The next `count` bytes; none when fewer are left.
    std::optional<QByteArrayView> take(quint64 count)
    {
        if (count > static_cast<quint64>(remaining()))
            return std::nullopt;
        const QByteArrayView bytes = m_bytes.sliced(m_position, static_cast<qsizetype>(count));
        m_position += static_cast<qsizetype>(count);
        return bytes;
    }
    std::optional<quint8> byte()
    {
        if (atEnd())
            return std::nullopt;
        return static_cast<quint8>(m_bytes[m_position++]);
    }
    qsizetype position() const { return m_position; }
    qsizetype remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return m_position >= m_bytes.size(); }

private:
    std::optional<quint64> longVarint();

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    int m_maximumVarintBytes = 10;
};

// The bytes of one block of a log file: physical records never cross a block's end.
inline constexpr qsizetype logBlockBytes = 32768;

// A log file scanned in pieces as it is read. Each piece starts on a block boundary and is a
// whole number of blocks, but the file's last piece; a batch split across pieces is joined.
class LogScan {
public:
    LogScan(LevelDBKeyMatch key, Offer offer, LevelDBFormatRules rules)
        : m_key(std::move(key)), m_offer(std::move(offer)), m_rules(rules)
    {
    }
    // False when the rules end the file here; the rest of it is then not to be fed.
    bool feed(QByteArrayView blocks);

private:
    void batch(QByteArrayView batch);

    LevelDBKeyMatch m_key;
    Offer m_offer;
    LevelDBFormatRules m_rules;
    QByteArray m_fragments;
};

// The unsigned little-endian number of `width` (1 to 8) bytes at `offset`; the caller checks the range.
quint64 littleEndian(QByteArrayView bytes, qsizetype offset, int width);

// Offers every matching record of every complete batch of a log file.
void scanLog(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer,
             const LevelDBFormatRules& rules = LevelDBFormatRules::strict());
// Offers every matching record of one write batch, numbered from the batch's sequence number.
void scanBatch(QByteArrayView batch, const LevelDBKeyMatch& key, const Offer& offer,
               const LevelDBFormatRules& rules = LevelDBFormatRules::strict());
// Offers every matching entry of every readable data block of a table file.
void scanTable(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer,
               const LevelDBFormatRules& rules = LevelDBFormatRules::strict());
// The bytes [offset, offset + size) of a table file, which lie inside it; valid until the next
// call. None, or fewer bytes, when they cannot be read: that block is then skipped.
using TableRead = std::function<std::optional<QByteArrayView>(quint64 offset, quint64 size)>;
// The same over a table of `length` bytes read in ranges: the footer, the index, then each block.
void scanTable(quint64 length, const TableRead& read, const LevelDBKeyMatch& key, const Offer& offer,
               const LevelDBFormatRules& rules = LevelDBFormatRules::strict());

// The ranges of a table file through one window read ahead, so that blocks, which mostly follow
// one another, are scanned while their bytes are still in the processor's cache. The first read
// (the footer) takes the file's end, where the index lies too. An index that keeps pointing back
// has the file read whole once, which then serves every range: no file is read much more than
// twice, whatever its index lists.
class TableWindow {
public:
    // Fills `to` with the `count` bytes from `from`; false when they cannot all be read.
    using Source = std::function<bool(qint64 from, char* to, qint64 count)>;
    static constexpr qint64 defaultWindowBytes = 256 * 1024;
    static constexpr int readsBackBeforeWhole = 2;

    TableWindow(qint64 length, Source source, qint64 windowBytes = defaultWindowBytes);

    qint64 length() const { return m_length; }
    // Whether a read failed: the file changed under the reader and none of it should count.
    bool failed() const { return m_failed; }
    qint64 bytesRead() const { return m_bytesRead; }
    // A range inside the file, as `TableRead` takes it.
    std::optional<QByteArrayView> read(quint64 offset, quint64 size);

private:
    bool fill(qint64 from, qint64 count);

    const qint64 m_length;
    const Source m_source;
    const qint64 m_windowBytes;
    QByteArray m_window;
    qint64 m_windowStart = 0;
    qint64 m_bytesRead = 0;
    int m_readsBack = 0;
    bool m_failed = false;
};

// The contents of the table block at [offset, offset + size), decompressed; none when it and its
// trailer do not fit the file, its compression is unknown or its Snappy stream is damaged.
std::optional<QByteArray> block(QByteArrayView file, quint64 offset, quint64 size,
                                const LevelDBFormatRules& rules = LevelDBFormatRules::strict());
// Calls `visit(key, value)` for the entries of one block in stored order, up to the first damaged
// one; the key view is valid only during the call.
void forEachEntry(QByteArrayView block, const std::function<void(QByteArrayView key, QByteArrayView value)>& visit,
                  int maximumVarintBytes = 9);
// The key and value pairs of one block, up to the first damaged one.
QList<std::pair<QByteArray, QByteArray>> entries(QByteArrayView block, int maximumVarintBytes = 9);
// Raw Snappy; none for damage, a declared length above `maximumOutputBytes`, or an output other
// than the declared length.
std::optional<QByteArray> snappy(QByteArrayView input, qint64 maximumOutputBytes = 32LL * 1024 * 1024,
                                 int maximumVarintBytes = 9);

} // namespace LevelDBReader

} // namespace quaymark
