#include "Storage/LevelDBReader.hpp"

#include "Support/LevelDBTestWriter.hpp"

#include <gtest/gtest.h>

#include <QList>

#include <cstring>

namespace quaymark {
namespace {

namespace ldb = leveldbtest;
using Offered = std::pair<quint64, std::optional<QByteArray>>;

LevelDBKeyMatch suffixMatch(const QByteArray& suffix) { return {LevelDBKeyMatch::Kind::suffix, suffix}; }

template <typename Scan>
QList<Offered> offeredBy(Scan&& scan)
{
    QList<Offered> offered;
    scan([&](quint64 sequence, std::optional<QByteArrayView> value) {
        offered.append({sequence, value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt});
    });
    return offered;
}

QList<Offered> batchOffers(const QByteArray& batch, const QByteArray& suffix)
{
    return offeredBy([&](const LevelDBReader::Offer& offer) { LevelDBReader::scanBatch(batch, suffixMatch(suffix), offer); });
}
QList<Offered> logOffers(const QByteArray& log, const QByteArray& suffix)
{
    return offeredBy([&](const LevelDBReader::Offer& offer) { LevelDBReader::scanLog(log, suffixMatch(suffix), offer); });
}
QList<Offered> tableOffers(const QByteArray& table, const QByteArray& suffix)
{
    return offeredBy([&](const LevelDBReader::Offer& offer) { LevelDBReader::scanTable(table, suffixMatch(suffix), offer); });
}

TEST(LevelDBKeyMatch, SuffixAndExactKeys)
{
    const struct {
        LevelDBKeyMatch match;
        QByteArray key;
        bool matches;
    } cases[] = {
        {suffixMatch("key"), "prefix:key", true},
        {suffixMatch("key"), "key", true},       // exactly as long as the suffix
        {suffixMatch("key"), "ey", false},       // shorter than the suffix
        {suffixMatch("key"), "key:prefix", false},
        {suffixMatch(""), "anything", true},     // the empty suffix matches every key
        {suffixMatch(""), "", true},
        {{LevelDBKeyMatch::Kind::exact, "key"}, "prefix:key", false},
        {{LevelDBKeyMatch::Kind::exact, "key"}, "key", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match.matches(c.key), c.matches) << c.key.constData();
}

TEST(LevelDBReaderVarint, NineBytesAtMostUnlessTenAreAllowed)
{
    const QByteArray nineBytes = QByteArray(8, '\xFF') + '\x7F'; // 63 bits set
    const QByteArray tenBytes = QByteArray(9, '\xFF') + '\x01';
    const struct {
        QByteArray bytes;
        int maximum;
        std::optional<quint64> value;
    } cases[] = {
        {ldb::varint(300), 9, 300},
        {nineBytes, 9, 0x7FFFFFFFFFFFFFFFULL},
        {QByteArray(9, '\xFF') + '\x00', 9, std::nullopt}, // the ninth byte still continues
        {tenBytes, 9, std::nullopt},
        {tenBytes, 10, ~0ULL},
        {QByteArray(9, '\xFF') + '\x02', 10, std::nullopt}, // more than 64 bits
        {QByteArray("\x80", 1), 9, std::nullopt},            // runs past the end
    };
    for (const auto& c : cases) {
        LevelDBReader::ByteReader reader(c.bytes, c.maximum);
        EXPECT_EQ(reader.varint(), c.value) << c.bytes.toHex().constData();
    }
}

TEST(LevelDBReaderBatch, RecordsAreNumberedAndEndQuietlyAtDamage)
{
    const QByteArray k = "k";
    const QByteArray whole = ldb::writeBatch(100, {{"a:k", QByteArray("one")}, {"other", QByteArray("x")},
                                                   {"b:k", std::nullopt}, {"c:k", QByteArray("three")}});
    EXPECT_EQ(batchOffers(whole, k),
              (QList<Offered>{{100, QByteArray("one")}, {102, std::nullopt}, {103, QByteArray("three")}}));

    QByteArray fewerCounted = whole;
    fewerCounted.replace(8, 4, ldb::littleEndian(2, 4));
    QByteArray zeroCounted = whole;
    zeroCounted.replace(8, 4, ldb::littleEndian(0, 4));
    QByteArray unknownTag = ldb::writeBatch(7, {{"a:k", QByteArray("kept")}});
    unknownTag.append('\x02').append(ldb::varint(3)).append("b:k");
    unknownTag.replace(8, 4, ldb::littleEndian(2, 4));
    QByteArray keyEndsTheBatch = ldb::writeBatch(7, {{"a:k", QByteArray("kept")}});
    keyEndsTheBatch.append('\x01').append(ldb::varint(3)).append("b:k");
    keyEndsTheBatch.replace(8, 4, ldb::littleEndian(2, 4));
    QByteArray valuePastTheEnd = ldb::writeBatch(7, {{"a:k", QByteArray("kept")}, {"b:k", QByteArray("cut")}});
    valuePastTheEnd.chop(1);
    QByteArray tagOnly = ldb::writeBatch(7, {{"a:k", QByteArray("kept")}});
    tagOnly.append('\x00');
    tagOnly.replace(8, 4, ldb::littleEndian(2, 4));
    const struct {
        const char* name;
        QByteArray batch;
        QList<Offered> offered;
    } cases[] = {
        {"the count ends the batch", fewerCounted, {{100, QByteArray("one")}}},
        {"a count of 0", zeroCounted, {}},
        {"shorter than its header", QByteArray(11, '\0'), {}},
        {"an unknown tag", unknownTag, {{7, QByteArray("kept")}}},
        {"a value record's key at the end", keyEndsTheBatch, {{7, QByteArray("kept")}}},
        {"a value past the end", valuePastTheEnd, {{7, QByteArray("kept")}}},
        {"a tag with nothing after it", tagOnly, {{7, QByteArray("kept")}}},
        {"numbers past the largest", ldb::writeBatch(~0ULL, {{"a:k", QByteArray("last")}, {"b:k", QByteArray("none")}}),
         {{~0ULL, QByteArray("last")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batchOffers(c.batch, k), c.offered) << c.name;
}

TEST(LevelDBReaderLog, FragmentsJoinAcrossBlocksAndDamageEndsOnlyItsBlock)
{
    const QByteArray big(70000, 'q');
    ldb::LogWriter log;
    log.addRecord(ldb::writeBatch(1, {{"k", QByteArray("small")}}));
    log.addRecord(ldb::writeBatch(2, {{"k", big}}));
    log.addRecord(ldb::writeBatch(3, {{"k", QByteArray("after")}}));
    ASSERT_GT(log.bytes().size(), 2 * ldb::LogWriter::blockSize);
    EXPECT_EQ(logOffers(log.bytes(), "k"),
              (QList<Offered>{{1, QByteArray("small")}, {2, big}, {3, QByteArray("after")}}));

    // A record cut short at the end: the batches before it count.
    EXPECT_EQ(logOffers(log.bytes().chopped(10), "k"), (QList<Offered>{{1, QByteArray("small")}, {2, big}}));

    // A length running past its block drops the rest of that block only.
    ldb::LogWriter damaged;
    damaged.addRecord(ldb::writeBatch(1, {{"k", QByteArray("kept")}}));
    const qsizetype second = damaged.bytes().size();
    damaged.addRecord(ldb::writeBatch(2, {{"k", QByteArray("lost")}}));
    QByteArray bytes = damaged.bytes();
    bytes.replace(second + 4, 2, ldb::littleEndian(65535, 2));
    bytes.append(QByteArray(ldb::LogWriter::blockSize - bytes.size(), '\0'));
    ldb::LogWriter next;
    next.addRecord(ldb::writeBatch(3, {{"k", QByteArray("next block")}}));
    bytes.append(next.bytes());
    EXPECT_EQ(logOffers(bytes, "k"), (QList<Offered>{{1, QByteArray("kept")}, {3, QByteArray("next block")}}));

    // An unknown record type empties the fragments and the walk goes on with the next record;
    // a last fragment without a first is joined to nothing.
    ldb::LogWriter odd;
    const QByteArray batch = ldb::writeBatch(5, {{"k", QByteArray("whole")}});
    odd.addPhysical(2, batch.first(6));
    odd.addPhysical(9, QByteArray("??"));
    odd.addPhysical(4, batch.sliced(6));
    odd.addPhysical(1, ldb::writeBatch(6, {{"k", QByteArray("full")}}));
    EXPECT_EQ(logOffers(odd.bytes(), "k"), (QList<Offered>{{6, QByteArray("full")}}));
}

// A log fed in pieces of `blocksPerPiece` blocks offers what the whole file offers: a batch
// fragmented over several blocks is joined across pieces, and damage ends what it ended before.
TEST(LevelDBReaderLog, PiecesOfWholeBlocksOfferWhatTheWholeFileOffers)
{
    ldb::LogWriter log;
    log.addRecord(ldb::writeBatch(1, {{"k", QByteArray("small")}, {"other", QByteArray("x")}}));
    log.addRecord(ldb::writeBatch(3, {{"k", QByteArray(100000, 'b')}})); // first, middles and last
    log.addRecord(ldb::writeBatch(4, {{"k", QByteArray("after")}}));
    log.addRecord(ldb::writeBatch(5, {{"unrelated", QByteArray(40000, 'u')}}));
    log.addRecord(ldb::writeBatch(6, {{"k", std::nullopt}}));
    const QByteArray whole = log.bytes();
    QByteArray overlong = whole;
    overlong.replace(LevelDBReader::logBlockBytes * 3 + 4, 2, ldb::littleEndian(65535, 2));
    for (const QByteArray& file : {whole, whole.chopped(20), overlong}) {
        for (const bool overlongEndsFile : {false, true}) {
            LevelDBFormatRules rules;
            rules.overlongLogRecordEndsFile = overlongEndsFile;
            const auto scanWhole = [&](const LevelDBReader::Offer& offer) {
                LevelDBReader::scanLog(file, suffixMatch("k"), offer, rules);
            };
            const QList<Offered> expected = offeredBy(scanWhole);
            for (const qsizetype blocksPerPiece : {1, 2, 5}) {
                const qsizetype piece = blocksPerPiece * LevelDBReader::logBlockBytes;
                const LevelDBKeyMatch match = suffixMatch("k");
                const QList<Offered> pieces = offeredBy([&](const LevelDBReader::Offer& offer) {
                    LevelDBReader::LogScan scan(match, offer, rules);
                    for (qsizetype at = 0; at < file.size(); at += piece) {
                        if (!scan.feed(QByteArrayView(file).sliced(at, std::min(piece, file.size() - at))))
                            break;
                    }
                });
                EXPECT_EQ(pieces, expected) << blocksPerPiece << " blocks a piece, " << file.size() << " bytes";
            }
        }
    }
}

QByteArray snappyStream(quint64 declared, const QByteArray& elements) { return ldb::varint(declared) + elements; }

TEST(LevelDBReaderSnappy, EveryElementKind)
{
    const QByteArray sixtyFour(64, 'L');
    const struct {
        const char* name;
        QByteArray stream;
        std::optional<QByteArray> output;
    } cases[] = {
        {"short literal", snappyStream(3, QByteArray("\x08" "abc", 4)), QByteArray("abc")},
        {"literal with one length byte", snappyStream(64, QByteArray("\xF0\x3F", 2) + sixtyFour), sixtyFour},
        {"literal with two length bytes", snappyStream(64, QByteArray("\xF4\x3F\x00", 3) + sixtyFour), sixtyFour},
        {"literal with three length bytes", snappyStream(64, QByteArray("\xF8\x3F\x00\x00", 4) + sixtyFour), sixtyFour},
        {"literal with four length bytes", snappyStream(64, QByteArray("\xFC\x3F\x00\x00\x00", 5) + sixtyFour), sixtyFour},
        // Copy, 1-byte offset: length 4 + bits 2-4, offset high bits 5-7 above the next byte.
        {"copy with a 1-byte offset", snappyStream(9, QByteArray("\x10" "abcde", 6) + QByteArray("\x01\x05", 2)),
         QByteArray("abcdeabcd")},
        {"copy with a 2-byte offset", snappyStream(7, QByteArray("\x08" "abc", 4) + QByteArray("\x0E\x03\x00", 3)),
         QByteArray("abcabca")},
        {"copy with a 4-byte offset", snappyStream(6, QByteArray("\x08" "abc", 4) + QByteArray("\x0B\x02\x00\x00\x00", 5)),
         QByteArray("abcbcb")},
        {"an overlapping copy repeats", snappyStream(9, QByteArray("\x04" "ab", 3) + QByteArray("\x0D\x02", 2)),
         QByteArray("ababababa")},
        {"nothing but a length of 0", QByteArray(1, '\0'), QByteArray()},
        {"empty input", QByteArray(), std::nullopt},
        {"declared more than produced", snappyStream(5, QByteArray("\x08" "abc", 4)), std::nullopt},
        {"declared less than produced", snappyStream(2, QByteArray("\x08" "abc", 4)), std::nullopt},
        {"literal past the input", snappyStream(10, QByteArray("\x24" "ab", 3)), std::nullopt},
        {"literal length bytes past the input", snappyStream(64, QByteArray("\xF4\x3F", 2)), std::nullopt},
        {"copy offset 0", snappyStream(8, QByteArray("\x0C" "abcd", 5) + QByteArray("\x01\x00", 2)), std::nullopt},
        {"copy offset beyond the output", snappyStream(9, QByteArray("\x0C" "abcd", 5) + QByteArray("\x05\x09", 2)), std::nullopt},
        {"copy offset bytes past the input", snappyStream(7, QByteArray("\x08" "abc", 4) + QByteArray("\x0E\x03", 2)), std::nullopt},
        {"copy past the declared length", snappyStream(5, QByteArray("\x08" "abc", 4) + QByteArray("\x0E\x03\x00", 3)), std::nullopt},
        {"length varint of ten bytes", QByteArray(9, '\x80') + QByteArray("\x00", 1), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelDBReader::snappy(c.stream), c.output) << c.name;
    // The copy with offset high bits: 0x21 = length 4 + 0, offset (1 << 8) | 4 = 260.
    const QByteArray literal = QByteArray("y") + QByteArray(259, 'x');
    const auto copied = LevelDBReader::snappy(snappyStream(264, QByteArray("\xFC\x03\x01\x00\x00", 5) + literal
                                                                    + QByteArray("\x21\x04", 2)));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, literal + literal.first(4));
    // Streams of the real compressor round-trip.
    const QByteArray text = QByteArray("abcabcabcabcabcabc-xyz-").repeated(500);
    EXPECT_EQ(LevelDBReader::snappy(ldb::snappyCompress(text)), text);
}

TEST(LevelDBReaderSnappy, TheDeclaredLengthIsCappedAtItsBound)
{
    const qint64 cap = 32LL * 1024 * 1024;
    const QByteArray atBound(static_cast<qsizetype>(cap), 'a');
    const auto decompressed = LevelDBReader::snappy(ldb::snappyCompress(atBound));
    ASSERT_TRUE(decompressed.has_value());
    EXPECT_EQ(decompressed->size(), cap);
    EXPECT_FALSE(LevelDBReader::snappy(ldb::snappyCompress(atBound + 'a')).has_value());
    // A declared length the input could never produce is refused before any storage is taken.
    EXPECT_FALSE(LevelDBReader::snappy(snappyStream(cap, QByteArray("\x08" "abc", 4))).has_value());
}

TEST(LevelDBReaderTable, EveryListedBlockIsReadAndDamagedOnesAreSkipped)
{
    const QByteArray k = ":k";
    ldb::BlockBuilder good;
    good.add(ldb::internalKey("a:k", 5, true), "good");
    ldb::BlockBuilder other;
    other.add(ldb::internalKey("b:k", 6, true), "other");
    ldb::TableWriter table(ldb::Compression::none);
    table.addRawBlock(other.finish(), '\x02');                        // unknown compression
    table.addRawBlock(QByteArray("\x20\x05\x00garbage", 10), '\x01');  // damaged Snappy
    table.addRawBlock(ldb::snappyCompress(good.finish()), '\x01');
    table.add("c:k", 4, std::nullopt); // a deletion in a plain block
    table.add("k", 3, QByteArray("short")); // user key shorter than the suffix
    const QByteArray bytes = table.finish();
    EXPECT_EQ(tableOffers(bytes, k), (QList<Offered>{{5, QByteArray("good")}, {4, std::nullopt}}));

    QByteArray noMagic = bytes;
    noMagic[noMagic.size() - 1] = 'x';
    const struct {
        const char* name;
        QByteArray table;
    } empty[] = {
        {"without its magic number", noMagic},
        {"shorter than a footer", bytes.right(47)},
        {"footer numbers that never end", QByteArray(40, '\xFF') + ldb::littleEndian(0xdb4775248b80fb57ULL, 8)},
        {"an index block past the end", ldb::varint(0) + ldb::varint(0) + ldb::varint(1000) + ldb::varint(10)
                                            + QByteArray(35, '\0') + ldb::littleEndian(0xdb4775248b80fb57ULL, 8)},
    };
    for (const auto& c : empty)
        EXPECT_TRUE(tableOffers(c.table, k).isEmpty()) << c.name;
}

// A table of `blocks` plain data blocks of one entry each (key "block-<n>:k", sequence n + 1),
// whose index lists them in `order`.
QByteArray tableListingBlocks(int blocks, const QList<int>& order)
{
    QByteArray file;
    QList<QByteArray> handles;
    for (int b = 0; b < blocks; ++b) {
        ldb::BlockBuilder block;
        block.add(ldb::internalKey("block-" + QByteArray::number(b) + ":k", quint64(b + 1), true),
                  QByteArray(700 + 37 * b, char('a' + b % 26)));
        const QByteArray contents = b % 3 == 0 ? ldb::snappyCompress(block.finish()) : block.finish();
        handles.append(ldb::varint(quint64(file.size())) + ldb::varint(quint64(contents.size())));
        file.append(contents).append(b % 3 == 0 ? '\x01' : '\x00').append("\0\0\0\0", 4);
    }
    ldb::BlockBuilder index(1);
    for (const int b : order)
        index.add("i" + QByteArray::number(b), handles[b]);
    const QByteArray indexBlock = index.finish();
    const quint64 indexOffset = quint64(file.size());
    file.append(indexBlock).append('\x00').append("\0\0\0\0", 4);
    QByteArray footer = ldb::varint(0) + ldb::varint(0) + ldb::varint(indexOffset) + ldb::varint(quint64(indexBlock.size()));
    footer.append(QByteArray(40 - footer.size(), '\0'));
    return file + footer + ldb::littleEndian(0xdb4775248b80fb57ULL, 8);
}

// A table read in ranges through a window offers what the whole file offers, and however its
// index jumps about, no byte is read more often than the index goes over the file.
TEST(LevelDBReaderTable, AWindowReadAheadOffersWhatTheWholeFileOffers)
{
    constexpr int blocks = 40;
    QList<int> inOrder;
    QList<int> reversed;
    QList<int> alternating;
    for (int b = 0; b < blocks; ++b) {
        inOrder.append(b);
        reversed.prepend(b);
        alternating.append(b % 2 ? blocks - 1 - b / 2 : b / 2);
    }
    const QList<int> twice = inOrder + inOrder;
    const struct {
        const char* name;
        QList<int> order;
        qint64 windowBytes;
        int passes; // how often the file may be read, besides a few windows
    } cases[] = {
        {"in file order", inOrder, 4096, 1},
        {"in file order, blocks larger than the window", inOrder, 512, 1},
        {"reversed", reversed, 4096, 1},
        {"from both ends", alternating, 4096, 1},
        {"every block twice", twice, 4096, 2},
        {"a window larger than the file", reversed, 1 << 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = tableListingBlocks(blocks, c.order);
        const qint64 length = file.size();
        LevelDBReader::TableWindow window(length, [&file](qint64 from, char* to, qint64 count) {
            std::memcpy(to, file.constData() + from, size_t(count));
            return true;
        }, c.windowBytes);
        const QList<Offered> ranged = offeredBy([&](const LevelDBReader::Offer& offer) {
            LevelDBReader::scanTable(
                quint64(length), [&window](quint64 offset, quint64 size) { return window.read(offset, size); },
                suffixMatch(":k"), offer);
        });
        EXPECT_EQ(ranged.size(), c.order.size());
        EXPECT_EQ(ranged, tableOffers(file, ":k"));
        EXPECT_FALSE(window.failed());
        EXPECT_LE(window.bytesRead(), c.passes * length + 6 * std::min<qint64>(c.windowBytes, length));
    }
}

TEST(LevelDBReaderTable, AFailedRangeReadSkipsItsBlockAndMarksTheWindow)
{
    const QByteArray file = tableListingBlocks(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const qint64 cut = file.size() / 2; // the file as another program left it while it was read
    LevelDBReader::TableWindow window(file.size(), [&](qint64 from, char* to, qint64 count) {
        if (from < cut && from + count > cut)
            return false;
        std::memcpy(to, file.constData() + from, size_t(count));
        return true;
    }, 1024);
    const QList<Offered> offered = offeredBy([&](const LevelDBReader::Offer& offer) {
        LevelDBReader::scanTable(
            quint64(file.size()), [&window](quint64 offset, quint64 size) { return window.read(offset, size); },
            suffixMatch(":k"), offer);
    });
    EXPECT_TRUE(window.failed());
    EXPECT_LT(offered.size(), 10);
    EXPECT_EQ(window.read(0, 1), std::nullopt); // nothing more is read once a read failed
    EXPECT_EQ(window.read(quint64(file.size()), 1), std::nullopt); // past the end
}

TEST(LevelDBReaderTable, BlockBoundsNeedTheFiveByteTrailer)
{
    const QByteArray file(15, '\0');
    EXPECT_TRUE(LevelDBReader::block(file, 5, 5).has_value());
    EXPECT_FALSE(LevelDBReader::block(file.chopped(1), 5, 5).has_value());
    EXPECT_FALSE(LevelDBReader::block(file, ~0ULL, 2).has_value()); // offset + size overflows
    EXPECT_FALSE(LevelDBReader::block(file, 2, ~0ULL - 1).has_value());
    EXPECT_FALSE(LevelDBReader::block(file, 2, ~0ULL - 4).has_value());
    // Restart counts larger than the block leave no entries.
    QByteArray restarts = ldb::BlockBuilder().finish();
    restarts.replace(restarts.size() - 4, 4, ldb::littleEndian(0xFFFFFFFFu, 4));
    EXPECT_TRUE(LevelDBReader::entries(restarts).isEmpty());
}

} // namespace
} // namespace quaymark
