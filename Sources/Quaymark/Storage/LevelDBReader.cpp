#include "Storage/LevelDBReader.hpp"

#include <cstring>
#include <limits>

namespace quaymark::LevelDBReader {

namespace {

constexpr qsizetype levelDBLogBlockSize = 32768;
constexpr qsizetype levelDBLogHeaderSize = 7;
constexpr qsizetype levelDBBatchHeaderSize = 12;
constexpr qsizetype levelDBTableFooterSize = 48;
constexpr qsizetype levelDBInternalKeyTrailerSize = 8;
constexpr quint64 levelDBTableMagic = 0xdb4775248b80fb57ULL;
// Snappy's densest element is a 3-byte copy of 64 bytes, so no stream yields more than this many
// bytes per input byte: a larger declared length is refused before any storage is reserved.
constexpr quint64 levelDBSnappyMaximumExpansion = 22;

// The block's contents without a copy when stored plainly, else decompressed into `storage`.
std::optional<QByteArrayView> levelDBBlockView(QByteArrayView file, quint64 offset, quint64 size,
                                               const LevelDBFormatRules& rules, QByteArray& storage)
{
    const quint64 length = static_cast<quint64>(file.size());
    const quint64 trailer = static_cast<quint64>(rules.blockTrailerBytes);
    // offset + size + trailer <= length, without overflow.
    if (trailer < 1 || offset > length || size > length - offset || trailer > length - offset - size)
        return std::nullopt;
    const QByteArrayView contents = file.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
    switch (static_cast<quint8>(file[static_cast<qsizetype>(offset + size)])) {
    case 0: return contents;
    case 1: {
        std::optional<QByteArray> decompressed = snappy(contents, rules.maximumSnappyOutputBytes, rules.maximumVarintBytes);
        if (!decompressed)
            return std::nullopt;
        storage = std::move(*decompressed);
        return QByteArrayView(storage);
    }
    default: return std::nullopt;
    }
}

template <typename Visit>
void levelDBEachEntry(QByteArrayView block, int maximumVarintBytes, Visit&& visit)
{
    const qsizetype m = block.size();
    if (m < 4)
        return;
    const qint64 restarts = static_cast<qint64>(littleEndian(block, m - 4, 4));
    const qint64 end = static_cast<qint64>(m) - 4 - 4 * restarts;
    if (end <= 0)
        return;
    ByteReader reader(block.first(static_cast<qsizetype>(end)), maximumVarintBytes);
    QByteArray key;
    while (!reader.atEnd()) {
        const std::optional<quint64> shared = reader.varint();
        if (!shared)
            return;
        const std::optional<quint64> unshared = reader.varint();
        if (!unshared)
            return;
        const std::optional<quint64> valueLength = reader.varint();
        if (!valueLength || *shared > static_cast<quint64>(key.size()))
            return;
        const std::optional<QByteArrayView> unsharedBytes = reader.take(*unshared);
        if (!unsharedBytes)
            return;
        const std::optional<QByteArrayView> value = reader.take(*valueLength);
        if (!value)
            return;
        key.truncate(static_cast<qsizetype>(*shared));
        key.append(*unsharedBytes);
        visit(QByteArrayView(key), *value);
    }
}

} // namespace

std::optional<quint64> ByteReader::varint()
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

std::optional<QByteArrayView> ByteReader::take(quint64 count)
{
    if (count > static_cast<quint64>(remaining()))
        return std::nullopt;
    const QByteArrayView bytes = m_bytes.sliced(m_position, static_cast<qsizetype>(count));
    m_position += static_cast<qsizetype>(count);
    return bytes;
}

std::optional<quint8> ByteReader::byte()
{
    if (atEnd())
        return std::nullopt;
    return static_cast<quint8>(m_bytes[m_position++]);
}

quint64 littleEndian(QByteArrayView bytes, qsizetype offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

void scanLog(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    const qsizetype n = bytes.size();
    QByteArray fragments;
    for (qsizetype blockStart = 0; blockStart < n; blockStart += levelDBLogBlockSize) {
        const qsizetype blockEnd = std::min(n, blockStart + levelDBLogBlockSize);
        qsizetype position = blockStart;
        while (blockEnd - position >= levelDBLogHeaderSize) {
            const qsizetype length = static_cast<qsizetype>(littleEndian(bytes, position + 4, 2));
            const quint8 type = static_cast<quint8>(bytes[position + 6]);
            if (type == 0)
                break; // the zero fill at a block's end
            if (length > blockEnd - position - levelDBLogHeaderSize) {
                if (rules.overlongLogRecordEndsFile)
                    return;
                break;
            }
            const QByteArrayView payload = bytes.sliced(position + levelDBLogHeaderSize, length);
            switch (type) {
            case 1:
                scanBatch(payload, key, offer, rules);
                fragments.clear();
                break;
            case 2: fragments = payload.toByteArray(); break;
            case 3: fragments.append(payload); break;
            case 4:
                fragments.append(payload);
                scanBatch(fragments, key, offer, rules);
                fragments.clear();
                break;
            default: fragments.clear(); break;
            }
            position += levelDBLogHeaderSize + length;
        }
    }
}

void scanBatch(QByteArrayView batch, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    if (batch.size() < levelDBBatchHeaderSize)
        return;
    const quint64 sequence = littleEndian(batch, 0, 8);
    const quint64 count = littleEndian(batch, 8, 4);
    ByteReader reader(batch.sliced(levelDBBatchHeaderSize), rules.maximumVarintBytes);
    for (quint64 k = 0; k < count; ++k) {
        const std::optional<quint8> tag = reader.byte();
        if (!tag || reader.atEnd() || (*tag != 0 && *tag != 1))
            return;
        const std::optional<quint64> keyLength = reader.varint();
        if (!keyLength)
            return;
        const std::optional<QByteArrayView> recordKey = reader.take(*keyLength);
        if (!recordKey)
            return;
        // A number past the largest ends the batch: the records from there on have none.
        if (sequence > std::numeric_limits<quint64>::max() - k)
            return;
        const quint64 recordSequence = sequence + k;
        if (*tag == 0) {
            if (key.matches(*recordKey))
                offer(recordSequence, std::nullopt);
            continue;
        }
        const std::optional<quint64> valueLength = reader.varint();
        if (!valueLength)
            return;
        const std::optional<QByteArrayView> value = reader.take(*valueLength);
        if (!value)
            return;
        if (key.matches(*recordKey))
            offer(recordSequence, *value);
    }
}

void scanTable(QByteArrayView bytes, const LevelDBKeyMatch& key, const Offer& offer, const LevelDBFormatRules& rules)
{
    const qsizetype n = bytes.size();
    if (n < levelDBTableFooterSize)
        return;
    if (rules.requiresTableMagic && littleEndian(bytes, n - 8, 8) != levelDBTableMagic)
        return;
    ByteReader footer(bytes.sliced(n - levelDBTableFooterSize), rules.maximumVarintBytes);
    const std::optional<quint64> metaOffset = footer.varint();
    const std::optional<quint64> metaSize = metaOffset ? footer.varint() : std::nullopt;
    const std::optional<quint64> indexOffset = metaSize ? footer.varint() : std::nullopt;
    const std::optional<quint64> indexSize = indexOffset ? footer.varint() : std::nullopt;
    if (!indexSize)
        return;
    QByteArray indexStorage;
    const std::optional<QByteArrayView> index = levelDBBlockView(bytes, *indexOffset, *indexSize, rules, indexStorage);
    if (!index)
        return;
    const qsizetype minimumKeyLength = key.bytes.size() + levelDBInternalKeyTrailerSize;
    QByteArray dataStorage;
    levelDBEachEntry(*index, rules.maximumVarintBytes, [&](QByteArrayView, QByteArrayView handle) {
        ByteReader reader(handle, rules.maximumVarintBytes);
        const std::optional<quint64> offset = reader.varint();
        const std::optional<quint64> size = offset ? reader.varint() : std::nullopt;
        if (!size)
            return;
        const std::optional<QByteArrayView> data = levelDBBlockView(bytes, *offset, *size, rules, dataStorage);
        if (!data)
            return;
        levelDBEachEntry(*data, rules.maximumVarintBytes, [&](QByteArrayView internalKey, QByteArrayView value) {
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
    if (input.isEmpty())
        return std::nullopt;
    ByteReader header(input, maximumVarintBytes);
    const std::optional<quint64> declared = header.varint();
    if (!declared || *declared > static_cast<quint64>(std::max<qint64>(maximumOutputBytes, 0))
        || *declared > static_cast<quint64>(input.size()) * levelDBSnappyMaximumExpansion)
        return std::nullopt;
    const auto* in = reinterpret_cast<const quint8*>(input.data());
    const quint64 n = static_cast<quint64>(input.size());
    quint64 position = static_cast<quint64>(header.position());
    QByteArray output(static_cast<qsizetype>(*declared), Qt::Uninitialized);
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
                    return std::nullopt;
                lengthMinusOne = littleEndian(input, static_cast<qsizetype>(position), static_cast<int>(width));
                position += width;
            }
            length = lengthMinusOne + 1;
            if (length > n - position)
                return std::nullopt;
            // Output past the declared length fails the final check whatever follows.
            if (length > limit - produced)
                return std::nullopt;
            std::memcpy(out + produced, in + position, static_cast<size_t>(length));
            position += length;
            produced += length;
            continue;
        }
        case 1:
            if (n - position < 1)
                return std::nullopt;
            length = 4 + ((tag >> 2) & 7);
            offset = (static_cast<quint64>(tag >> 5) << 8) | in[position];
            position += 1;
            break;
        case 2:
            if (n - position < 2)
                return std::nullopt;
            length = (tag >> 2) + 1;
            offset = littleEndian(input, static_cast<qsizetype>(position), 2);
            position += 2;
            break;
        default:
            if (n - position < 4)
                return std::nullopt;
            length = (tag >> 2) + 1;
            offset = littleEndian(input, static_cast<qsizetype>(position), 4);
            position += 4;
            break;
        }
        if (offset == 0 || offset > produced || length > limit - produced)
            return std::nullopt;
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
    if (produced != limit)
        return std::nullopt;
    return output;
}

} // namespace quaymark::LevelDBReader
