#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include "Storage/LevelDBReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <limits>
#include <mutex>

namespace quaymark {

namespace {

// The application's own files: a checksum-less block trailer, a table without its magic number and
// full 64-bit numbers are read; a record past its log block ends the file.
LevelDBFormatRules chromiumLocalStorageRules()
{
    LevelDBFormatRules rules;
    rules.maximumSnappyOutputBytes = ChromiumLocalStorageReader::maximumBlockBytes;
    rules.maximumVarintBytes = 10;
    rules.blockTrailerBytes = 1;
    rules.requiresTableMagic = false;
    rules.overlongLogRecordEndsFile = true;
    return rules;
}

// The offers of one scan as entries; `key` is matched exactly.
template <typename Scan>
QList<ChromiumLocalStorageReader::Entry> chromiumLocalStorageEntries(QByteArrayView target, Scan&& scan)
{
    QList<ChromiumLocalStorageReader::Entry> entries;
    const LevelDBKeyMatch match{LevelDBKeyMatch::Kind::exact, target.toByteArray()};
    scan(match, [&](quint64 sequence, std::optional<QByteArrayView> value) {
        entries.append({sequence, value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt});
    });
    return entries;
}

// A file's records are kept by its size and its modification time to the millisecond (a date's):
// a file put back with the date it had counts as the same.
bool keepsRecords(const FileStamp& kept, const FileStamp& now)
{
    return kept.size == now.size && kept.modifiedMilliseconds() == now.modifiedMilliseconds();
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
    // Only regular files: a pipe or device with a matching name is never opened.
    const auto before = FileStamp::ofRegularFile(path);
    if (!before)
        return std::nullopt;
    LocalStorageCache& shared = cache();
    {
        std::lock_guard guard(shared.lock);
        const auto found = shared.files.constFind(path);
        if (found != shared.files.constEnd() && keepsRecords(found->stamp, *before) && found->targetKey == target)
            return found->entries;
    }
    if (before->size > maximumFileBytes)
        return std::nullopt;
    const auto bytes = readBoundedFile(path);
    if (!bytes)
        return std::nullopt;
    QList<Entry> entries = isLog ? logEntries(*bytes, target) : tableEntries(*bytes, target);
    // A file that changed while it was read is parsed again next time rather than remembered
    // under a date its contents may not match.
    if (const auto after = FileStamp::ofRegularFile(path); !after || !keepsRecords(*before, *after))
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
    shared.files.insert(path, CachedFile{*before, target, entries});
    return entries;
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::logEntries(QByteArrayView bytes,
                                                                               QByteArrayView target)
{
    return chromiumLocalStorageEntries(target, [&](const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer) {
        LevelDBReader::scanLog(bytes, match, offer, chromiumLocalStorageRules());
    });
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::batchEntries(QByteArrayView batch,
                                                                                 QByteArrayView target)
{
    return chromiumLocalStorageEntries(target, [&](const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer) {
        LevelDBReader::scanBatch(batch, match, offer, chromiumLocalStorageRules());
    });
}

QList<ChromiumLocalStorageReader::Entry> ChromiumLocalStorageReader::tableEntries(QByteArrayView bytes,
                                                                                 QByteArrayView target)
{
    return chromiumLocalStorageEntries(target, [&](const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer) {
        LevelDBReader::scanTable(bytes, match, offer, chromiumLocalStorageRules());
    });
}

QList<std::pair<QByteArray, QByteArray>> ChromiumLocalStorageReader::blockEntries(QByteArrayView block)
{
    return LevelDBReader::entries(block, chromiumLocalStorageRules().maximumVarintBytes);
}

std::optional<QByteArray> ChromiumLocalStorageReader::block(QByteArrayView file, quint64 offset, quint64 size)
{
    return LevelDBReader::block(file, offset, size, chromiumLocalStorageRules());
}

std::optional<QByteArray> ChromiumLocalStorageReader::snappyDecompress(QByteArrayView input)
{
    const LevelDBFormatRules rules = chromiumLocalStorageRules();
    return LevelDBReader::snappy(input, rules.maximumSnappyOutputBytes, rules.maximumVarintBytes);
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
