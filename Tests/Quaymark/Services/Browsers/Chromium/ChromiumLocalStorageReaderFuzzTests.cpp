// Seeded random inputs for the Local Storage parsers: real logs, tables and Snappy streams with
// bytes flipped, cut or inserted, and plain random bytes. Besides surviving them (scripts/test
// --sanitize runs this under the address and undefined-behaviour sanitizers), the parsers
// must ignore what the formats leave unchecked and stay within what the input can hold.

#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include "Support/LevelDBTestWriter.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quaymark {
namespace {

namespace ldb = leveldbtest;
using Reader = ChromiumLocalStorageReader;

constexpr int fuzzCases = 3000;

QByteArray fuzzTarget() { return ldb::storageKey(QStringLiteral("https://fuzz.example"), QStringLiteral("k")); }

struct Seeds {
    QByteArray log;
    QList<qsizetype> logChecksums; // offsets of each record's 4 checksum bytes
    QByteArray table;
    QByteArray plainTable;
    QByteArray snappy;
    QByteArray snappyText;
};

const Seeds& seeds()
{
    static const Seeds s = [] {
        Seeds seeds;
        std::mt19937_64 random(7);
        ldb::LogWriter log;
        for (int i = 0; i < 40; ++i) {
            const QByteArray value = ldb::latin1Value(QString(static_cast<int>(random() % 3000), QChar('a' + i % 26)));
            log.addRecord(ldb::writeBatch(static_cast<quint64>(i * 3),
                                          {{fuzzTarget(), value}, {"_other", std::nullopt}, {fuzzTarget(), std::nullopt}}));
        }
        seeds.log = log.bytes();
        for (qsizetype offset = 0; offset + 7 <= seeds.log.size();) {
            const qsizetype inBlock = offset % ldb::LogWriter::blockSize;
            if (ldb::LogWriter::blockSize - inBlock < 7) {
                offset += ldb::LogWriter::blockSize - inBlock;
                continue;
            }
            seeds.logChecksums.append(offset);
            const auto length = static_cast<quint8>(seeds.log[offset + 4]) | (static_cast<quint8>(seeds.log[offset + 5]) << 8);
            offset += 7 + length;
        }
        for (auto compression : {ldb::Compression::snappy, ldb::Compression::none}) {
            ldb::TableWriter table(compression, 1024);
            for (int i = 0; i < 300; ++i)
                table.add(i % 7 == 0 ? fuzzTarget() : ldb::storageKey("https://fuzz.example", QString::number(i)),
                          static_cast<quint64>(i), i % 11 == 0 ? std::nullopt : std::optional(ldb::latin1Value("value")));
            (compression == ldb::Compression::snappy ? seeds.table : seeds.plainTable) = table.finish();
        }
        seeds.snappyText = QByteArray("the quick brown fox jumps over the lazy dog; ").repeated(80);
        seeds.snappy = ldb::snappyCompress(seeds.snappyText);
        return seeds;
    }();
    return s;
}

QByteArray mutate(QByteArray bytes, std::mt19937_64& random)
{
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = static_cast<qsizetype>(random() % static_cast<quint64>(bytes.size()));
        switch (random() % 6) {
        case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        case 1: bytes[at] = static_cast<char>(random()); break;
        case 2: bytes[at] = (random() % 2) ? '\xFF' : '\0'; break;
        case 3: bytes.truncate(at); break;
        case 4: bytes.insert(at, QByteArray(static_cast<qsizetype>(1 + random() % 16), static_cast<char>(random()))); break;
        default: bytes.remove(at, static_cast<qsizetype>(1 + random() % 16)); break;
        }
    }
    return bytes;
}

QByteArray randomBytes(std::mt19937_64& random)
{
    QByteArray bytes(static_cast<qsizetype>(random() % 4096), Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Entries must be records of the target, with values no larger than the input could hold.
void expectPlausible(const QList<Reader::Entry>& entries, qsizetype inputSize, quint64 expansion)
{
    for (const Reader::Entry& entry : entries) {
        if (entry.value) {
            ASSERT_LE(static_cast<quint64>(entry.value->size()), static_cast<quint64>(inputSize) * expansion);
        }
    }
}

TEST(ChromiumLocalStorageReaderFuzz, MutatedLogsTablesAndStreams)
{
    const Seeds& s = seeds();
    const QByteArray target = fuzzTarget();
    std::mt19937_64 random(20261218);
    for (int i = 0; i < fuzzCases; ++i) {
        SCOPED_TRACE(i);
        switch (i % 5) {
        case 0: {
            const QByteArray input = mutate(s.log, random);
            expectPlausible(Reader::logEntries(input, target), input.size(), 1);
            break;
        }
        case 1: {
            const QByteArray input = mutate(i % 2 ? s.table : s.plainTable, random);
            expectPlausible(Reader::tableEntries(input, target), input.size(), 22);
            break;
        }
        case 2: {
            const QByteArray input = mutate(s.snappy, random);
            if (const auto output = Reader::snappyDecompress(input)) {
                Reader::ByteReader header(input);
                ASSERT_EQ(header.varint(), static_cast<quint64>(output->size()));
            }
            break;
        }
        case 3: {
            const QByteArray input = randomBytes(random);
            Reader::logEntries(input, target);
            Reader::tableEntries(input, target);
            Reader::blockEntries(input);
            Reader::batchEntries(input, target);
            Reader::snappyDecompress(input);
            Reader::decodeValue(input);
            break;
        }
        default: {
            const QByteArray input = mutate(s.table, random);
            Reader::blockEntries(input);
            Reader::block(input, random() % 4096, random() % 4096);
            break;
        }
        }
    }
}

TEST(ChromiumLocalStorageReaderFuzz, ChecksumsAndMagicAreNeverRead)
{
    const Seeds& s = seeds();
    const QByteArray target = fuzzTarget();
    const auto logExpected = Reader::logEntries(s.log, target);
    const auto tableExpected = Reader::tableEntries(s.table, target);
    ASSERT_EQ(logExpected.size(), 80);
    ASSERT_FALSE(tableExpected.isEmpty());
    std::mt19937_64 random(99);
    for (int i = 0; i < 200; ++i) {
        QByteArray log = s.log;
        for (qsizetype offset : s.logChecksums)
            log[offset + static_cast<qsizetype>(random() % 4)] = static_cast<char>(random());
        ASSERT_EQ(Reader::logEntries(log, target), logExpected);
        QByteArray table = s.table;
        for (int b = 0; b < 8; ++b)
            table[table.size() - 1 - b] = static_cast<char>(random()); // the magic number
        ASSERT_EQ(Reader::tableEntries(table, target), tableExpected);
    }
}

TEST(ChromiumLocalStorageReaderFuzz, ACutLogGivesAPrefixOfItsEntries)
{
    const Seeds& s = seeds();
    const QByteArray target = fuzzTarget();
    const auto full = Reader::logEntries(s.log, target);
    std::mt19937_64 random(3);
    for (int i = 0; i < 300; ++i) {
        const qsizetype cut = static_cast<qsizetype>(random() % static_cast<quint64>(s.log.size()));
        const auto entries = Reader::logEntries(s.log.first(cut), target);
        ASSERT_LE(entries.size(), full.size());
        ASSERT_EQ(entries, full.first(entries.size())) << cut;
    }
}

TEST(ChromiumLocalStorageReaderFuzz, SnappyRoundTripsRandomData)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 300; ++i) {
        QByteArray data = randomBytes(random);
        // Runs of repeats give the stream copies as well as literals.
        for (qsizetype at = 0; at + 64 < data.size(); at += 200)
            data.replace(at + 32, 32, data.mid(at, 32));
        ASSERT_EQ(Reader::snappyDecompress(ldb::snappyCompress(data)), data);
    }
}

TEST(ChromiumLocalStorageReaderFuzz, ABlockUpToItsBoundDecompressesAndOnePastIsRefused)
{
    // A run of one byte packs tightly enough to declare either length within the expansion bound.
    const QByteArray atBound(static_cast<qsizetype>(Reader::maximumBlockBytes), 'a');
    const auto decompressed = Reader::snappyDecompress(ldb::snappyCompress(atBound));
    ASSERT_TRUE(decompressed.has_value());
    EXPECT_EQ(decompressed->size(), atBound.size());
    EXPECT_FALSE(Reader::snappyDecompress(ldb::snappyCompress(atBound + 'a')).has_value());
}

} // namespace
} // namespace quaymark
