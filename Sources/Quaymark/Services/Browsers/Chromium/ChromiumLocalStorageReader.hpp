#pragma once

#include "Foundation/FileStamp.hpp"
#include "Storage/LevelDBReader.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace quaymark {

// Reads one web-storage value from the Local Storage folder (a LevelDB database) of a
// Chromium-based application, without the database's lock or manifest: every log and table file
// is scanned for records of the one key and the record with the highest sequence number wins.
// Files are only read. Safe from any thread; blocks on file reads.
class ChromiumLocalStorageReader {
public:
    ChromiumLocalStorageReader() = delete;

    // One record of the sought key; no value for a deletion.
    struct Entry {
        quint64 sequence = 0;
        std::optional<QByteArray> value;
        bool operator==(const Entry&) const = default;
    };

    // The matching records of one file, kept until the file's size or date (its modification time
    // to the millisecond) or the key changes.
    struct CachedFile {
        FileStamp stamp;
        QByteArray targetKey;
        QList<Entry> entries;
    };

    // A bounded cursor over bytes (numbers of up to 10 bytes).
    using ByteReader = LevelDBReader::ByteReader;

    // Files above this size are not read (the application's own logs and tables stay far below).
    static constexpr qint64 maximumFileBytes = 256LL * 1024 * 1024;
    // The decompressed size of one block is never allowed past this.
    static constexpr qint64 maximumBlockBytes = 64LL * 1024 * 1024;
    // The cache holds at most this many files; a store past it empties the cache first.
    static constexpr qsizetype maximumCachedFiles = 256;

    // The text of the newest record of `key` for `origin` in the folder; none when there is no
    // record, the newest is a deletion or its value cannot be decoded.
    static std::optional<QString> latestValue(const QString& directory, const QString& origin, const QString& key);

    // "_" + origin + 0x00 0x01 + key, in UTF-8.
    static QByteArray targetKey(const QString& origin, const QString& key);

    static QList<Entry> logEntries(QByteArrayView bytes, QByteArrayView targetKey);
    static QList<Entry> batchEntries(QByteArrayView batch, QByteArrayView targetKey);
    static QList<Entry> tableEntries(QByteArrayView bytes, QByteArrayView targetKey);
    // All key and value pairs of one table block, up to the first damaged one.
    static QList<std::pair<QByteArray, QByteArray>> blockEntries(QByteArrayView block);
    // The contents of one table block, decompressed; none when out of range or unreadable.
    static std::optional<QByteArray> block(QByteArrayView file, quint64 offset, quint64 size);
    // Snappy raw format; none for malformed input or a length other than the declared one.
    static std::optional<QByteArray> snappyDecompress(QByteArrayView input);
    // 0x00 + UTF-16 little-endian, or any other byte + ISO Latin-1.
    static std::optional<QString> decodeValue(QByteArrayView value);

    // For tests and measurements: the number of files in the cache, and emptying it.
    static qsizetype cachedFileCount();
    static void clearCache();

private:
    static std::optional<QList<Entry>> cachedEntries(const QString& path, bool isLog, const QByteArray& targetKey);
};

} // namespace quaymark
