#include "Storage/LevelDBReader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>


namespace quaymark::LevelDBReader {

namespace {

constexpr qsizetype levelDBLogHeaderSize = 7;
constexpr qsizetype levelDBBatchHeaderSize = 12;
constexpr qsizetype levelDBTableFooterSize = 48;
constexpr qsizetype levelDBInternalKeyTrailerSize = 8;
constexpr quint64 levelDBTableMagic = 0xdb4775248b80fb57ULL;
// Snappy's densest element is a 3-byte copy of 64 bytes, so no stream yields more than this many
// bytes per input byte: a larger declared length is refused before any storage is reserved.
constexpr quint64 levelDBSnappyMaximumExpansion = 22;

bool levelDBSnappyInto(QByteArrayView input, qint64 maximumOutputBytes, int maximumVarintBytes, QByteArray& output);

// The hot loops' cursor: the same checks as ByteReader, on plain positions, kept inline.
struct LevelDBCursor {
    const char* data;
    qsizetype size;
    qsizetype at = 0;
    int maximumVarintBytes;

    [[gnu::always_inline]] bool atEnd() const { return at >= size; }
    [[gnu::always_inline]] bool varint(quint64& value)
    {
        // One or two bytes, the common cases, in place.
        if (at < size) {
            const quint8 first = static_cast<quint8>(data[at]);
            if ((first & 0x80) == 0) {
                value = first;
                ++at;
                return true;
            }
            if (maximumVarintBytes >= 2 && at + 1 < size && (static_cast<quint8>(data[at + 1]) & 0x80) == 0) {
                value = quint64(first & 0x7F) | (quint64(static_cast<quint8>(data[at + 1])) << 7);
                at += 2;
                return true;
            }
        }
        ByteReader reader(QByteArrayView(data + at, size - at), maximumVarintBytes);
        const std::optional<quint64> read = reader.varint();
        if (!read)
            return false;
        at += reader.position();
        value = *read;
        return true;
    }
    [[gnu::always_inline]] bool take(quint64 count, QByteArrayView& bytes)
    {
        if (count > static_cast<quint64>(size - at))
            return false;
        bytes = QByteArrayView(data + at, static_cast<qsizetype>(count));
        at += static_cast<qsizetype>(count);
        return true;
    }
};

// Whether [offset, offset + size) and the block trailer after it lie in a file of `length` bytes,
// without overflow.
bool levelDBBlockFits(quint64 length, quint64 offset, quint64 size, const LevelDBFormatRules& rules)
{
    const quint64 trailer = static_cast<quint64>(rules.blockTrailerBytes);
    return trailer >= 1 && offset <= length && size <= length - offset && trailer <= length - offset - size;
}

// The contents of a block given with its trailer: a view of them when stored plainly (a copy in
// `storage` when `keep`), else decompressed into `storage`.
std::optional<QByteArrayView> levelDBBlockContents(QByteArrayView stored, quint64 size, const LevelDBFormatRules& rules,
                                                   QByteArray& storage, bool keep)
{
    const QByteArrayView contents = stored.first(static_cast<qsizetype>(size));
    switch (static_cast<quint8>(stored[static_cast<qsizetype>(size)])) {
    case 0:
        if (!keep)
            return contents;
        storage = contents.toByteArray();
        return QByteArrayView(storage);
    case 1:
        if (!levelDBSnappyInto(contents, rules.maximumSnappyOutputBytes, rules.maximumVarintBytes, storage))
            return std::nullopt;
        return QByteArrayView(storage);
    default: return std::nullopt;
    }
}

// The block's contents without a copy when stored plainly, else decompressed into `storage`.
std::optional<QByteArrayView> levelDBBlockView(QByteArrayView file, quint64 offset, quint64 size,
                                               const LevelDBFormatRules& rules, QByteArray& storage)
{
    if (!levelDBBlockFits(static_cast<quint64>(file.size()), offset, size, rules))
        return std::nullopt;
    const auto trailer = static_cast<quint64>(rules.blockTrailerBytes);
    return levelDBBlockContents(file.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size + trailer)), size,
                                rules, storage, false);
}

// The key of a block's entry, rebuilt from the previous key's first bytes and its own; the storage
// grows to the longest key and is kept between blocks.
struct LevelDBEntryKey {
    std::vector<char> bytes;
    qsizetype size = 0;

    [[gnu::always_inline]] void rebuild(qsizetype shared, QByteArrayView unshared)
    {
        // Both lengths lie within one block, so the sum does not overflow.
        const qsizetype length = shared + unshared.size();
        if (static_cast<size_t>(length) > bytes.size())
            bytes.resize(std::max<size_t>(static_cast<size_t>(length), 2 * bytes.size()));
        if (!unshared.isEmpty())
            std::memcpy(bytes.data() + shared, unshared.data(), static_cast<size_t>(unshared.size()));
        size = length;
    }
    QByteArrayView view() const { return QByteArrayView(bytes.data(), size); }
};

// The entries of a block; `key` is the caller's buffer for the rebuilt keys, kept between blocks.
template <typename Visit>
void levelDBEachEntry(QByteArrayView block, int maximumVarintBytes, LevelDBEntryKey& key, Visit&& visit)
{
    key.size = 0;
    const qsizetype m = block.size();
    if (m < 4)
        return;
    const qint64 restarts = static_cast<qint64>(littleEndian(block, m - 4, 4));
    const qint64 end = static_cast<qint64>(m) - 4 - 4 * restarts;
    if (end <= 0)
        return;
    LevelDBCursor reader{block.data(), static_cast<qsizetype>(end), 0, maximumVarintBytes};
    quint64 shared = 0;
    quint64 unshared = 0;
    quint64 valueLength = 0;
    QByteArrayView unsharedBytes;
    QByteArrayView value;
    while (!reader.atEnd()) {
        if (!reader.varint(shared) || !reader.varint(unshared) || !reader.varint(valueLength)
            || shared > static_cast<quint64>(key.size) || !reader.take(unshared, unsharedBytes)
            || !reader.take(valueLength, value))
            return;
        key.rebuild(static_cast<qsizetype>(shared), unsharedBytes);
        visit(key.view(), value);
    }
}

template <typename Visit>
void levelDBEachEntry(QByteArrayView block, int maximumVarintBytes, Visit&& visit)
{
    LevelDBEntryKey key;
    levelDBEachEntry(block, maximumVarintBytes, key, std::forward<Visit>(visit));
}

} // namespace

std::optional<quint64> ByteReader::longVarint()
{
    quint64 value = 0;
    for (int i = 0; i < m_maximumVarintBytes && i < 10; ++i) {
        if (atEnd())
            return std::nullopt;
        const quint8 byte = static_cast<quint8>(m_bytes[m_position++]);
        const quint64 group = byte & 0x7F;
        // A tenth byte may only carry the top bit of 64.
        if (i == 9 && group > 1)
            return std::nullopt;
        value |= group << (7 * i);
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

quint64 littleEndian(QByteArrayView bytes, qsizetype offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

bool LogScan::feed(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype blockStart = 0; blockStart < n; blockStart += logBlockBytes) {
        const qsizetype blockEnd = std::min(n, blockStart + logBlockBytes);
        qsizetype position = blockStart;
        while (blockEnd - position >= levelDBLogHeaderSize) {
            const qsizetype length = static_cast<qsizetype>(littleEndian(bytes, position + 4, 2));
            const quint8 type = static_cast<quint8>(bytes[position + 6]);
            if (type == 0)
                break; // the zero fill at a block's end
            if (length > blockEnd - position - levelDBLogHeaderSize) {
                if (m_rules.overlongLogRecordEndsFile)
                    return false;
                break;
            }
            const QByteArrayView payload = bytes.sliced(position + levelDBLogHeaderSize, length);
            switch (type) {
            case 1:
                batch(payload);
                m_fragments.truncate(0);
                break;
            case 2:
                m_fragments.truncate(0);
                m_fragments.append(payload);
                break;
            case 3: m_fragments.append(payload); break;
            case 4:
                m_fragments.append(payload);
                batch(m_fragments);
                m_fragments.truncate(0);
                break;
            default: m_fragments.truncate(0); break;
            }
            position += levelDBLogHeaderSize + length;
        }
    }
    return true;
}

void LogScan::batch(QByteArrayView bytes)
{
    scanBatch(bytes, m_key, m_offer, m_rules);
}

void scanLog(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    LogScan(key, offer, rules).feed(bytes);
}

void scanBatch(QByteArrayView batch, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    if (batch.size() < levelDBBatchHeaderSize)
        return;
    const quint64 sequence = littleEndian(batch, 0, 8);
    const quint64 count = littleEndian(batch, 8, 4);
    LevelDBCursor reader{batch.data(), batch.size(), levelDBBatchHeaderSize, rules.maximumVarintBytes};
    quint64 keyLength = 0;
    quint64 valueLength = 0;
    QByteArrayView recordKey;
    QByteArrayView value;
    for (quint64 k = 0; k < count; ++k) {
        if (reader.atEnd())
            return;
        const quint8 tag = static_cast<quint8>(reader.data[reader.at++]);
        if (reader.atEnd() || tag > 1 || !reader.varint(keyLength) || !reader.take(keyLength, recordKey))
            return;
        // A number past the largest ends the batch: the records from there on have none.
        if (sequence > std::numeric_limits<quint64>::max() - k)
            return;
        if (tag == 0) {
            if (key.matches(recordKey))
                offer(sequence + k, std::nullopt);
            continue;
        }
        if (!reader.varint(valueLength) || !reader.take(valueLength, value))
            return;
        if (key.matches(recordKey))
            offer(sequence + k, value);
    }
}

void scanTable(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    scanTable(
        static_cast<quint64>(bytes.size()),
        [bytes](quint64 offset, quint64 size) -> std::optional<QByteArrayView> {
            return bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
        },
        key, offer, rules);
}

void scanTable(quint64 length, const TableRead& read, const LevelDBKeyMatch& key, const Offer& offer,
               const LevelDBFormatRules& rules)
{
    if (length < static_cast<quint64>(levelDBTableFooterSize))
        return;
    const std::optional<QByteArrayView> footerBytes = read(length - levelDBTableFooterSize, levelDBTableFooterSize);
    if (!footerBytes)
        return;
    if (rules.requiresTableMagic && littleEndian(*footerBytes, levelDBTableFooterSize - 8, 8) != levelDBTableMagic)
        return;
    ByteReader footer(*footerBytes, rules.maximumVarintBytes);
    const std::optional<quint64> metaOffset = footer.varint();
    const std::optional<quint64> metaSize = metaOffset ? footer.varint() : std::nullopt;
    const std::optional<quint64> indexOffset = metaSize ? footer.varint() : std::nullopt;
    const std::optional<quint64> indexSize = indexOffset ? footer.varint() : std::nullopt;
    if (!indexSize)
        return;
    const auto trailer = static_cast<quint64>(rules.blockTrailerBytes);
    // The block's bytes and trailer, when they lie in the file and can be read.
    const auto stored = [&](quint64 offset, quint64 size) -> std::optional<QByteArrayView> {
        if (!levelDBBlockFits(length, offset, size, rules))
            return std::nullopt;
        const std::optional<QByteArrayView> bytes = read(offset, size + trailer);
        if (!bytes || static_cast<quint64>(bytes->size()) != size + trailer)
            return std::nullopt;
        return bytes;
    };
    // The index is kept whole: reads of data blocks may reuse the storage its bytes came in.
    QByteArray indexStorage;
    const std::optional<QByteArrayView> indexStored = stored(*indexOffset, *indexSize);
    const std::optional<QByteArrayView> index =
        indexStored ? levelDBBlockContents(*indexStored, *indexSize, rules, indexStorage, true) : std::nullopt;
    if (!index)
        return;
    const qsizetype minimumKeyLength = key.bytes.size() + levelDBInternalKeyTrailerSize;
    QByteArray dataStorage;
    LevelDBEntryKey indexKey;
    LevelDBEntryKey dataKey;
    levelDBEachEntry(*index, rules.maximumVarintBytes, indexKey, [&](QByteArrayView, QByteArrayView handle) {
        LevelDBCursor reader{handle.data(), handle.size(), 0, rules.maximumVarintBytes};
        quint64 offset = 0;
        quint64 size = 0;
        if (!reader.varint(offset) || !reader.varint(size))
            return;
        const std::optional<QByteArrayView> dataStored = stored(offset, size);
        const std::optional<QByteArrayView> data =
            dataStored ? levelDBBlockContents(*dataStored, size, rules, dataStorage, false) : std::nullopt;
        if (!data)
            return;
        levelDBEachEntry(*data, rules.maximumVarintBytes, dataKey, [&](QByteArrayView internalKey, QByteArrayView value) {
            if (internalKey.size() < minimumKeyLength)
                return;
            const qsizetype userKeyLength = internalKey.size() - levelDBInternalKeyTrailerSize;
            if (!key.matches(internalKey.first(userKeyLength)))
                return;
            const quint8 type = static_cast<quint8>(internalKey[userKeyLength]);
            const quint64 sequence = littleEndian(internalKey, userKeyLength + 1, 7);
            offer(sequence, type == 1 ? std::optional<QByteArrayView>(value) : std::nullopt);
        });
    });
}

TableWindow::TableWindow(qint64 length, Source source, qint64 windowBytes)
    : m_length(std::max<qint64>(length, 0)), m_source(std::move(source)), m_windowBytes(std::max<qint64>(windowBytes, 1))
{
}

std::optional<QByteArrayView> TableWindow::read(quint64 offset, quint64 size)
{
    if (offset > static_cast<quint64>(m_length) || size > static_cast<quint64>(m_length) - offset)
        return std::nullopt;
    if (size == 0)
        return QByteArrayView();
    const auto start = static_cast<qint64>(offset);
    const auto count = static_cast<qint64>(size);
    const auto served = [&]() -> std::optional<QByteArrayView> {
        return QByteArrayView(m_window).sliced(start - m_windowStart, count);
    };
    if (start >= m_windowStart && start - m_windowStart <= m_window.size() - count)
        return served();
    if (start < m_windowStart && ++m_readsBack > readsBackBeforeWhole)
        return fill(0, m_length) ? served() : std::nullopt;
    const bool atEnd = start + count == m_length;
    const qint64 from = atEnd ? std::max<qint64>(0, std::min(start, m_length - m_windowBytes)) : start;
    const qint64 to = std::max(start + count, std::min(m_length, from + m_windowBytes));
    return fill(from, to - from) ? served() : std::nullopt;
}

bool TableWindow::fill(qint64 from, qint64 count)
{
    // The window's bytes from `from` on are kept rather than read again.
    qint64 kept = 0;
    if (!m_failed && from >= m_windowStart && from < m_windowStart + m_window.size()) {
        kept = std::min(count, m_windowStart + m_window.size() - from);
        std::memmove(m_window.data(), m_window.constData() + (from - m_windowStart), size_t(kept));
    }
    m_windowStart = from;
    m_window.resize(static_cast<qsizetype>(count));
    m_bytesRead += count - kept;
    if (m_failed || !m_source(from + kept, m_window.data() + kept, count - kept)) {
        m_failed = true;
        m_window.clear();
        m_windowStart = 0;
        return false;
    }
    return true;
}

std::optional<QByteArray> block(QByteArrayView file, quint64 offset, quint64 size, const LevelDBFormatRules& rules)
{
    QByteArray storage;
    const std::optional<QByteArrayView> contents = levelDBBlockView(file, offset, size, rules, storage);
    if (!contents)
        return std::nullopt;
    return contents->toByteArray();
}

void forEachEntry(QByteArrayView block, const std::function<void(QByteArrayView, QByteArrayView)>& visit,
                  int maximumVarintBytes)
{
    levelDBEachEntry(block, maximumVarintBytes, visit);
}

QList<std::pair<QByteArray, QByteArray>> entries(QByteArrayView block, int maximumVarintBytes)
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    levelDBEachEntry(block, maximumVarintBytes, [&](QByteArrayView key, QByteArrayView value) {
        pairs.append({key.toByteArray(), value.toByteArray()});
    });
    return pairs;
}

std::optional<QByteArray> snappy(QByteArrayView input, qint64 maximumOutputBytes, int maximumVarintBytes)
{
    QByteArray output;
    if (!levelDBSnappyInto(input, maximumOutputBytes, maximumVarintBytes, output))
        return std::nullopt;
    return output;
}

namespace {

// Raw Snappy into `output`, whose storage is reused when large enough; false for damage.
bool levelDBSnappyInto(QByteArrayView input, qint64 maximumOutputBytes, int maximumVarintBytes, QByteArray& output)
{
    if (input.isEmpty())
        return false;
    ByteReader header(input, maximumVarintBytes);
    const std::optional<quint64> declared = header.varint();
    if (!declared || *declared > static_cast<quint64>(std::max<qint64>(maximumOutputBytes, 0))
        || *declared > static_cast<quint64>(input.size()) * levelDBSnappyMaximumExpansion)
        return false;
    const auto* in = reinterpret_cast<const quint8*>(input.data());
    const quint64 n = static_cast<quint64>(input.size());
    quint64 position = static_cast<quint64>(header.position());
    output.resize(static_cast<qsizetype>(*declared));
    char* out = output.data();
    const quint64 limit = *declared;
    quint64 produced = 0;
    while (position < n) {
        const quint8 tag = in[position++];
        quint64 length = 0;
        quint64 offset = 0;
        switch (tag & 3) {
        case 0: {
            quint64 lengthMinusOne = tag >> 2;
            if (lengthMinusOne >= 60) {
                const quint64 width = lengthMinusOne - 59;
                if (width > n - position)
                    return false;
                lengthMinusOne = littleEndian(input, static_cast<qsizetype>(position), static_cast<int>(width));
                position += width;
            }
            length = lengthMinusOne + 1;
            if (length > n - position)
                return false;
            // Output past the declared length fails the final check whatever follows.
            if (length > limit - produced)
                return false;
            std::memcpy(out + produced, in + position, static_cast<size_t>(length));
            position += length;
            produced += length;
            continue;
        }
        case 1:
            if (n - position < 1)
                return false;
            length = 4 + ((tag >> 2) & 7);
            offset = (static_cast<quint64>(tag >> 5) << 8) | in[position];
            position += 1;
            break;
        case 2:
            if (n - position < 2)
                return false;
            length = (tag >> 2) + 1;
            offset = littleEndian(input, static_cast<qsizetype>(position), 2);
            position += 2;
            break;
        default:
            if (n - position < 4)
                return false;
            length = (tag >> 2) + 1;
            offset = littleEndian(input, static_cast<qsizetype>(position), 4);
            position += 4;
            break;
        }
        if (offset == 0 || offset > produced || length > limit - produced)
            return false;
        char* to = out + produced;
        const char* from = to - offset;
        if (offset >= length) {
            std::memcpy(to, from, static_cast<size_t>(length));
        } else {
            // An offset shorter than the length repeats the bytes just produced.
            for (quint64 i = 0; i < length; ++i)
                to[i] = from[i];
        }
        produced += length;
    }
    return produced == limit;
}

} // namespace

} // namespace quaymark::LevelDBReader
