#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTimeZone>

#include <snappy.h>

#include <limits>
#include <mutex>

namespace quaymark {

namespace {

constexpr qsizetype logBlockSize = 32768;
constexpr qsizetype logHeaderSize = 7;
constexpr qsizetype batchHeaderSize = 12;
constexpr qsizetype tableFooterSize = 48;
constexpr qsizetype internalKeyTrailerSize = 8;
// Snappy's densest element is a 3-byte copy of 64 bytes, so no stream yields more than this many
// bytes per input byte.
constexpr quint64 snappyMaximumExpansion = 22;

quint64 littleEndian(QByteArrayView bytes, qsizetype offset, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

struct FileStamp {
    quint64 size = 0;
    QDateTime modifiedAt;
    bool operator==(const FileStamp&) const = default;
};

// The size and date of a regular file (after links); none for anything else, so that a pipe or
// device with a matching name is never opened.
std::optional<FileStamp> fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid() || info.size() < 0)
        return std::nullopt;
    return FileStamp{static_cast<quint64>(info.size()), modified.toUTC()};
}

std::optional<QByteArray> readBoundedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ChromiumLocalStorageReader::maximumFileBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() > ChromiumLocalStorageReader::maximumFileBytes)
        return std::nullopt;
    return bytes;
}

// Calls `visit(key, value)` for each pair of a table block in order, up to the first damaged one.
// The key view is valid only during the call.
template <typename Visit>
void forEachBlockEntry(QByteArrayView block, Visit&& visit)
{
    const qsizetype m = block.size();
    if (m <= 3)
        return;
    const qint64 restarts = static_cast<qint64>(littleEndian(block, m - 4, 4));
    const qint64 end = static_cast<qint64>(m) - 4 - 4 * restarts;
    if (end <= 0)
        return;
    ChromiumLocalStorageReader::ByteReader reader(block);
    QByteArray key;
    while (reader.position() < end) {
        const auto shared = reader.varint();
        if (!shared || reader.atEnd())
            return;
        const auto unshared = reader.varint();
        if (!unshared || reader.atEnd())
            return;
        const auto valueLength = reader.varint();
        if (!valueLength || *shared > static_cast<quint64>(key.size()))
            return;
        const auto unsharedBytes = reader.take(*unshared);
        if (!unsharedBytes)
            return;
        const auto value = reader.take(*valueLength);
        if (!value)
            return;
        key.truncate(static_cast<qsizetype>(*shared));
        key.append(*unsharedBytes);
        visit(QByteArrayView(key), *value);
    }
}

struct LocalStorageCache {
    std::mutex lock;
    QHash<QString, ChromiumLocalStorageReader::CachedFile> files;
};

LocalStorageCache& cache()
{
    static LocalStorageCache shared;
    return shared;
}

} // namespace

std::optional<quint64> ChromiumLocalStorageReader::ByteReader::varint()
{
    quint64 value = 0;
    for (int i = 0; i < 10; ++i) {
        if (atEnd())
            return std::nullopt;
        const quint8 byte = static_cast<quint8>(m_bytes[m_position++]);
        const quint64 group = byte & 0x7F;
        // The tenth byte may only carry the top bit of 64.
        if (i == 9 && group > 1)
            return std::nullopt;
        value |= group << (7 * i);
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArrayView> ChromiumLocalStorageReader::ByteReader::take(quint64 count)
{
    if (count > static_cast<quint64>(remaining()))
        return std::nullopt;
    const QByteArrayView bytes = m_bytes.sliced(m_position, static_cast<qsizetype>(count));
    m_position += static_cast<qsizetype>(count);
    return bytes;
}

std::optional<quint8> ChromiumLocalStorageReader::ByteReader::byte()
{
    if (atEnd())
        return std::nullopt;
    return static_cast<quint8>(m_bytes[m_position++]);
}

QByteArray ChromiumLocalStorageReader::targetKey(const QString& origin, const QString& key)
{
    QByteArray target;
    target.append('_').append(origin.toUtf8()).append('\0').append('\x01').append(key.toUtf8());
    return target;
}

std::optional<QString> ChromiumLocalStorageReader::latestValue(const QString& directory, const QString& origin,
                                                              const QString& key)
{
    const QByteArray target = targetKey(origin, key);
    const QDir folder(directory);
    if (!folder.exists())
        return std::nullopt;
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    std::optional<Entry> best;
    for (const QString& name : names) {
        const bool isLog = name.endsWith(QLatin1String(".log"));
        if (!isLog && !name.endsWith(QLatin1String(".ldb")))
            continue;
        const auto entries = cachedEntries(folder.filePath(name), isLog, target);
        if (!entries)
            continue;
        for (const Entry& entry : *entries) {
            if (!best || entry.sequence >= best->sequence)
                best = entry;
        }
    }
    if (!best || !best->value)
        return std::nullopt;
    return decodeValue(*best->value);
}

std::optional<QList<ChromiumLocalStorageReader::Entry>>
ChromiumLocalStorageReader::cachedEntries(const QString& path, bool isLog, const QByteArray& target)
{
    const auto before = fileStamp(path);
    if (!before)
        return std::nullopt;
    LocalStorageCache& shared = cache();
    {
        std::lock_guard guard(shared.lock);
        const auto found = shared.files.constFind(path);
        if (found != shared.files.constEnd() && found->size == before->size && found->modifiedAt == before->modifiedAt
            && found->targetKey == target)
            return found->entries;
    }
    if (before->size > static_cast<quint64>(maximumFileBytes))
        return std::nullopt;
    const auto bytes = readBoundedFile(path);
    if (!bytes)
        return std::nullopt;
    QList<Entry> entries = isLog ? logEntries(*bytes, target) : tableEntries(*bytes, target);
    // A file that changed while it was read is parsed again next time rather than remembered
    // under a date its contents may not match.
    if (fileStamp(path) != before)
        return entries;
    std::lock_guard guard(shared.lock);
    for (auto it = shared.files.begin(); it != shared.files.end();) {
        if (it.key() != path && !QFileInfo::exists(it.key()))
            it = shared.files.erase(it);
        else
            ++it;
    }
    if (shared.files.size() >= maximumCachedFiles && !shared.files.contains(path))
        shared.files.clear();
    shared.files.insert(path, CachedFile{before->size, before->modifiedAt, target, entries});
    return entries;
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::logEntries(QByteArrayView bytes,
                                                                               QByteArrayView target)
{
    QList<Entry> entries;
    const qsizetype n = bytes.size();
    qsizetype offset = 0;
    QByteArray fragments;
    while (n - offset >= logHeaderSize) {
        const qsizetype inBlock = offset % logBlockSize;
        if (logBlockSize - inBlock < logHeaderSize) {
            offset += logBlockSize - inBlock;
            continue;
        }
        const qsizetype length = static_cast<qsizetype>(littleEndian(bytes, offset + 4, 2));
        const quint8 type = static_cast<quint8>(bytes[offset + 6]);
        if (inBlock + logHeaderSize + length > logBlockSize || offset + logHeaderSize + length > n)
            break;
        const QByteArrayView payload = bytes.sliced(offset + logHeaderSize, length);
        switch (type) {
        case 1: entries.append(batchEntries(payload, target)); break;
        case 2: fragments = payload.toByteArray(); break;
        case 3: fragments.append(payload); break;
        case 4:
            fragments.append(payload);
            entries.append(batchEntries(fragments, target));
            fragments.clear();
            break;
        default: offset += logBlockSize - inBlock; continue;
        }
        offset += logHeaderSize + length;
    }
    return entries;
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::batchEntries(QByteArrayView batch,
                                                                                 QByteArrayView target)
{
    QList<Entry> entries;
    if (batch.size() < batchHeaderSize)
        return entries;
    quint64 sequence = littleEndian(batch, 0, 8);
    ByteReader reader(batch.sliced(batchHeaderSize));
    while (!reader.atEnd()) {
        const auto tag = reader.byte();
        const auto keyLength = reader.varint();
        if (!tag || !keyLength)
            break;
        const auto key = reader.take(*keyLength);
        if (!key)
            break;
        std::optional<QByteArray> value;
        if (*tag == 1) {
            const auto valueLength = reader.varint();
            if (!valueLength)
                break;
            const auto bytes = reader.take(*valueLength);
            if (!bytes)
                break;
            if (*key == target)
                value = bytes->toByteArray();
        }
        if (*key == target)
            entries.append(Entry{sequence, std::move(value)});
        // A counter that would wrap ends the batch: the records after it have no valid number.
        if (sequence == std::numeric_limits<quint64>::max())
            break;
        ++sequence;
    }
    return entries;
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::tableEntries(QByteArrayView bytes,
                                                                                 QByteArrayView target)
{
    QList<Entry> entries;
    if (bytes.size() < tableFooterSize)
        return entries;
    ByteReader footer(bytes.sliced(bytes.size() - tableFooterSize));
    if (!footer.varint() || !footer.varint())
        return entries;
    const auto indexOffset = footer.varint();
    const auto indexSize = footer.varint();
    if (!indexOffset || !indexSize)
        return entries;
    QByteArray indexStorage;
    const auto index = blockView(bytes, *indexOffset, *indexSize, indexStorage);
    if (!index)
        return entries;
    QByteArray dataStorage;
    forEachBlockEntry(*index, [&](QByteArrayView, QByteArrayView handle) {
        if (handle.isEmpty())
            return;
        ByteReader reader(handle);
        const auto offset = reader.varint();
        const auto size = reader.varint();
        if (!offset || !size)
            return;
        const auto data = blockView(bytes, *offset, *size, dataStorage);
        if (!data)
            return;
        forEachBlockEntry(*data, [&](QByteArrayView key, QByteArrayView value) {
            if (key.size() <= 7)
                return;
            const qsizetype userKeyLength = key.size() - internalKeyTrailerSize;
            if (key.first(userKeyLength) != target)
                return;
            const quint8 type = static_cast<quint8>(key[userKeyLength]);
            const quint64 sequence = littleEndian(key, userKeyLength + 1, 7);
            entries.append(Entry{sequence, type == 1 ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt});
        });
    });
    return entries;
}

QList<std::pair<QByteArray, QByteArray>> ChromiumLocalStorageReader::blockEntries(QByteArrayView block)
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    forEachBlockEntry(block, [&](QByteArrayView key, QByteArrayView value) {
        pairs.append({key.toByteArray(), value.toByteArray()});
    });
    return pairs;
}

std::optional<QByteArray> ChromiumLocalStorageReader::block(QByteArrayView file, quint64 offset, quint64 size)
{
    QByteArray storage;
    const auto contents = blockView(file, offset, size, storage);
    if (!contents)
        return std::nullopt;
    return contents->toByteArray();
}

std::optional<QByteArrayView> ChromiumLocalStorageReader::blockView(QByteArrayView file, quint64 offset, quint64 size,
                                                                    QByteArray& storage)
{
    const quint64 length = static_cast<quint64>(file.size());
    // offset + size + 1 <= length, without overflow.
    if (offset >= length || size >= length - offset)
        return std::nullopt;
    const QByteArrayView contents = file.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
    switch (static_cast<quint8>(file[static_cast<qsizetype>(offset + size)])) {
    case 0: return contents;
    case 1: {
        auto decompressed = snappyDecompress(contents);
        if (!decompressed)
            return std::nullopt;
        storage = std::move(*decompressed);
        return QByteArrayView(storage);
    }
    default: return std::nullopt;
    }
}

std::optional<QByteArray> ChromiumLocalStorageReader::snappyDecompress(QByteArrayView input)
{
    if (input.isEmpty())
        return std::nullopt;
    size_t declared = 0;
    if (!snappy::GetUncompressedLength(input.data(), static_cast<size_t>(input.size()), &declared))
        return std::nullopt;
    // A declared length the input cannot produce is refused before any storage is reserved.
    if (declared > static_cast<quint64>(maximumBlockBytes)
        || declared > static_cast<quint64>(input.size()) * snappyMaximumExpansion)
        return std::nullopt;
    QByteArray output(static_cast<qsizetype>(declared), Qt::Uninitialized);
    if (!snappy::RawUncompress(input.data(), static_cast<size_t>(input.size()), output.data()))
        return std::nullopt;
    return output;
}

std::optional<QString> ChromiumLocalStorageReader::decodeValue(QByteArrayView value)
{
    if (value.isEmpty())
        return std::nullopt;
    const QByteArrayView text = value.sliced(1);
    if (value[0] != '\0')
        return QString::fromLatin1(text);
    if (text.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder(text);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

qsizetype ChromiumLocalStorageReader::cachedFileCount()
{
    std::lock_guard guard(cache().lock);
    return cache().files.size();
}

void ChromiumLocalStorageReader::clearCache()
{
    std::lock_guard guard(cache().lock);
    cache().files.clear();
}

} // namespace quaymark
