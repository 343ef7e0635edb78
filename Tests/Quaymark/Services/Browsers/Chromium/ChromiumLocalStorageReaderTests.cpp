#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include "Support/LevelDBTestWriter.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace quaymark {
namespace {

namespace ldb = leveldbtest;
using Reader = ChromiumLocalStorageReader;

const QString testOrigin = QStringLiteral("https://app.example");
const QString testKey = QStringLiteral("unread-v1");

QByteArray target() { return ldb::storageKey(testOrigin, testKey); }

QByteArray logOf(const QList<QByteArray>& batches)
{
    ldb::LogWriter log;
    for (const QByteArray& batch : batches)
        log.addRecord(batch);
    return log.bytes();
}

QByteArray valueBatch(quint64 sequence, const QString& text) { return ldb::writeBatch(sequence, {{target(), ldb::latin1Value(text)}}); }
QByteArray deletionBatch(quint64 sequence) { return ldb::writeBatch(sequence, {{target(), std::nullopt}}); }

class LocalStorageFolder : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Rewrites the file with other contents of the same size and the same modification date.
    void replaceKeepingStamp(const QString& name, char fill) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        const QByteArray garbage(file.size(), fill);
        file.seek(0);
        file.write(garbage);
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    void touch(const QString& name, int secondsLater) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(secondsLater),
                                     QFileDevice::FileModificationTime));
    }
    std::optional<QString> latest() const { return Reader::latestValue(dir.path(), testOrigin, testKey); }
};

struct FolderCase {
    const char* name;
    std::function<void(LocalStorageFolder&)> fill;
    std::optional<QString> expected;
};

class LatestValueCases : public LocalStorageFolder, public ::testing::WithParamInterface<int> {};

const QList<FolderCase>& folderCases()
{
    static const QList<FolderCase> cases = {
        {"BookkeepingFilesOnly",
         [](LocalStorageFolder& f) {
             f.write("LOCK", "");
             f.write("CURRENT", "MANIFEST-000001\n");
             f.write("MANIFEST-000001", valueBatch(1, "in the manifest"));
             f.write("LOG", "info log");
         },
         std::nullopt},
        {"DeletedInANewerRecord",
         [](LocalStorageFolder& f) { f.write("000003.log", logOf({valueBatch(5, "old"), deletionBatch(6)})); },
         std::nullopt},
        {"WrittenAgainAfterDeletion",
         [](LocalStorageFolder& f) {
             f.write("000003.log", logOf({valueBatch(5, "old"), deletionBatch(6), valueBatch(7, "again")}));
         },
         QStringLiteral("again")},
        {"SameRecordInLogAndTable",
         [](LocalStorageFolder& f) {
             f.write("000003.log", logOf({valueBatch(9, "same")}));
             ldb::TableWriter table;
             table.add(target(), 9, ldb::latin1Value("same"));
             f.write("000005.ldb", table.finish());
         },
         QStringLiteral("same")},
        {"EqualSequencesTheFileListedLastWins",
         [](LocalStorageFolder& f) {
             f.write("000003.log", logOf({valueBatch(9, "from the log")}));
             ldb::TableWriter table;
             table.add(target(), 9, ldb::latin1Value("from the table"));
             f.write("000005.ldb", table.finish());
         },
         QStringLiteral("from the table")},
        {"NewerTableBeatsOlderLog",
         [](LocalStorageFolder& f) {
             f.write("000009.log", logOf({valueBatch(3, "log")}));
             ldb::TableWriter table(ldb::Compression::none);
             table.add(target(), 40, ldb::latin1Value("table"));
             f.write("000002.ldb", table.finish());
         },
         QStringLiteral("table")},
        {"OtherOriginsAndKeysIgnored",
         [](LocalStorageFolder& f) {
             f.write("000003.log",
                     logOf({valueBatch(2, "mine"),
                            ldb::writeBatch(10, {{ldb::storageKey("https://other.example", testKey), ldb::latin1Value("x")},
                                                 {ldb::storageKey(testOrigin, "unread-v2"), ldb::latin1Value("y")},
                                                 {target() + "z", ldb::latin1Value("z")}})}));
         },
         QStringLiteral("mine")},
        {"OnlyLogAndTableNamesAreRead",
         [](LocalStorageFolder& f) {
             f.write("000003.log", logOf({valueBatch(2, "log")}));
             f.write("000004.LOG", logOf({valueBatch(20, "upper case")}));
             f.write("000005.sst", logOf({valueBatch(30, "sst")}));
             f.write("LOG.old", logOf({valueBatch(40, "old info log")}));
         },
         QStringLiteral("log")},
        {"LaterRecordOfOneBatchWins",
         [](LocalStorageFolder& f) {
             f.write("000003.log", logOf({ldb::writeBatch(100, {{target(), ldb::latin1Value("first")},
                                                                {"_other", ldb::latin1Value("-")},
                                                                {target(), ldb::utf16Value(QStringLiteral("third ✓"))}})}));
         },
         QStringLiteral("third ✓")},
        {"EmptyValueIsAbsent",
         [](LocalStorageFolder& f) { f.write("000003.log", logOf({ldb::writeBatch(1, {{target(), QByteArray()}})})); },
         std::nullopt},
        {"SnappyTableWithManyBlocks",
         [](LocalStorageFolder& f) {
             ldb::TableWriter table(ldb::Compression::snappy, 512);
             for (int i = 0; i < 400; ++i)
                 table.add(ldb::storageKey(testOrigin, QStringLiteral("k%1").arg(i, 4, 10, QChar('0'))), 1000 + i,
                           ldb::latin1Value(QString(60, QChar('a' + i % 26))));
             table.add(target(), 77, ldb::latin1Value("deep in the table"));
             f.write("000007.ldb", table.finish());
         },
         QStringLiteral("deep in the table")},
    };
    return cases;
}

TEST_P(LatestValueCases, GivesTheNewestRecord)
{
    const FolderCase& c = folderCases().at(GetParam());
    SCOPED_TRACE(c.name);
    c.fill(*this);
    EXPECT_EQ(latest(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ChromiumLocalStorageReader, LatestValueCases, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(folderCases().at(info.param).name);
                         });

TEST(ChromiumLocalStorageReader, MissingFolderGivesNothing)
{
    EXPECT_FALSE(Reader::latestValue(QStringLiteral("/nonexistent/Local Storage/leveldb"), testOrigin, testKey));
}

TEST(ChromiumLocalStorageReader, DecodesStoredValues)
{
    const struct {
        QByteArray value;
        std::optional<QString> text;
    } cases[] = {
        {QByteArray("\x01hello", 6), QStringLiteral("hello")},
        {QByteArray("\x01", 1), QString()},
        {QByteArray("\x05\xE9t\xE9", 4), QStringLiteral("été")},
        {ldb::utf16Value(QStringLiteral("未读 ok")), QStringLiteral("未读 ok")},
        {QByteArray("\0a\0b", 4), std::nullopt}, // odd UTF-16 length
        {QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto text = Reader::decodeValue(c.value);
        EXPECT_EQ(text.has_value(), c.text.has_value()) << c.value.toHex().constData();
        if (text && c.text) {
            EXPECT_EQ(*text, *c.text);
        }
    }
}

TEST(ChromiumLocalStorageReader, JoinsFragmentsAcrossBlocks)
{
    // A value larger than two blocks: first, middle and last fragments.
    const QString big(70000, QChar('q'));
    ldb::LogWriter log;
    log.addRecord(valueBatch(3, "small"));
    log.addRecord(valueBatch(4, big));
    log.addRecord(valueBatch(5, "after"));
    ASSERT_GT(log.bytes().size(), 2 * ldb::LogWriter::blockSize);
    const auto entries = Reader::logEntries(log.bytes(), target());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].sequence, 4u);
    EXPECT_EQ(Reader::decodeValue(*entries[1].value), big);
    EXPECT_EQ(entries[2].sequence, 5u);
}

TEST(ChromiumLocalStorageReader, SkipsShortBlockTailsAndStopsAtAPayloadCrossingItsBlock)
{
    // Fill the first block to leave 5 bytes: those are skipped, the next block is read.
    ldb::LogWriter log;
    const QByteArray first = valueBatch(1, "one");
    const int padding = ldb::LogWriter::blockSize - 5 - 2 * ldb::LogWriter::headerSize - static_cast<int>(first.size());
    log.addRecord(first);
    log.addPhysical(1, QByteArray(padding, '\x7F')); // not a batch: too short header is fine, no key
    ASSERT_EQ(log.bytes().size() % ldb::LogWriter::blockSize, ldb::LogWriter::blockSize - 5);
    log.addRecord(valueBatch(2, "two"));
    auto entries = Reader::logEntries(log.bytes(), target());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].sequence, 2u);

    // A header whose length runs past the block's end ends the file, later blocks included.
    ldb::LogWriter broken;
    broken.addRecord(valueBatch(1, "kept"));
    broken.addPhysical(1, QByteArray(100, 'x'));
    QByteArray bytes = broken.bytes();
    const qsizetype header = valueBatch(1, "kept").size() + ldb::LogWriter::headerSize;
    bytes[header + 4] = '\xFF';
    bytes[header + 5] = '\x7F'; // 32767 bytes
    bytes.append(QByteArray(ldb::LogWriter::blockSize * 2 - bytes.size(), 'x'));
    ldb::LogWriter tail;
    tail.addRecord(valueBatch(9, "lost"));
    bytes.append(tail.bytes());
    entries = Reader::logEntries(bytes, target());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].sequence, 1u);
}

TEST(ChromiumLocalStorageReader, UnknownRecordTypeSkipsTheRestOfItsBlock)
{
    ldb::LogWriter log;
    log.addPhysical(0, QByteArray());
    log.addRecord(valueBatch(1, "same block, skipped"));
    log.appendRaw(QByteArray(ldb::LogWriter::blockSize - log.bytes().size(), '\0'));
    log.addRecord(valueBatch(2, "next block"));
    const auto entries = Reader::logEntries(log.bytes(), target());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].sequence, 2u);
}

TEST(ChromiumLocalStorageReader, DamagedBatchKeepsTheRecordsBeforeIt)
{
    QByteArray batch = ldb::writeBatch(50, {{target(), ldb::latin1Value("a")}, {target(), std::nullopt}});
    batch.append('\x01').append(ldb::varint(1000)).append("short");
    const auto entries = Reader::batchEntries(batch, target());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (Reader::Entry{50, ldb::latin1Value("a")}));
    EXPECT_EQ(entries[1], (Reader::Entry{51, std::nullopt}));
    EXPECT_TRUE(Reader::batchEntries(QByteArray(11, '\0'), target()).isEmpty());
    // The counter never wraps: records after the largest sequence are not numbered.
    const auto wrapped = Reader::batchEntries(
        ldb::writeBatch(~0ULL, {{"_x", ldb::latin1Value("-")}, {target(), ldb::latin1Value("b")}}), target());
    EXPECT_TRUE(wrapped.isEmpty());
}

TEST(ChromiumLocalStorageReader, TableSkipsUnreadableBlocksAndKeepsTheOthers)
{
    ldb::BlockBuilder good;
    good.add(ldb::internalKey(target(), 5, true), ldb::latin1Value("good"));
    ldb::BlockBuilder other;
    other.add(ldb::internalKey(target(), 6, false), QByteArray());
    ldb::TableWriter table(ldb::Compression::none);
    table.addRawBlock(other.finish(), '\x02');                                  // unknown compression
    table.addRawBlock(QByteArray("\x20\x05\x00garbage", 10), '\x01');            // bad Snappy stream
    table.addRawBlock(ldb::snappyCompress(good.finish()), '\x01');
    table.add(target(), 4, std::nullopt); // a deletion in a plain block
    const auto entries = Reader::tableEntries(table.finish(), target());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (Reader::Entry{5, ldb::latin1Value("good")}));
    EXPECT_EQ(entries[1], (Reader::Entry{4, std::nullopt}));
}

TEST(ChromiumLocalStorageReader, TableHandlesOutOfRangeAreRefused)
{
    EXPECT_FALSE(Reader::block(QByteArray(10, '\0'), 5, 5));  // the type byte would lie past the end
    EXPECT_TRUE(Reader::block(QByteArray(11, '\0'), 5, 5));
    EXPECT_FALSE(Reader::block(QByteArray(10, '\0'), ~0ULL, 2)); // offset + size overflows
    EXPECT_FALSE(Reader::block(QByteArray(10, '\0'), 2, ~0ULL - 1));
    EXPECT_TRUE(Reader::tableEntries(QByteArray(47, '\x01'), target()).isEmpty());
    // A footer varint running on for more than 10 bytes.
    EXPECT_TRUE(Reader::tableEntries(QByteArray(48, '\xFF'), target()).isEmpty());
    // Restart counts larger than the block.
    QByteArray block = ldb::BlockBuilder().finish();
    block.replace(block.size() - 4, 4, ldb::littleEndian(0xFFFFFFFFu, 4));
    EXPECT_TRUE(Reader::blockEntries(block).isEmpty());
}

TEST(ChromiumLocalStorageReader, BlockEntriesUndoPrefixCompression)
{
    ldb::BlockBuilder builder(3);
    const QList<QByteArray> keys = {"apple", "applet", "apply", "banana", "band", "bandana", "bandit"};
    for (const QByteArray& key : keys)
        builder.add(key, key.toUpper());
    const auto pairs = Reader::blockEntries(builder.finish());
    ASSERT_EQ(pairs.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(pairs[i].first, keys[i]);
        EXPECT_EQ(pairs[i].second, keys[i].toUpper());
    }
    // A shared length longer than the previous key stops the block.
    QByteArray damaged = ldb::varint(0) + ldb::varint(1) + ldb::varint(0) + "a" + ldb::varint(5) + ldb::varint(1)
                         + ldb::varint(0) + "b" + ldb::littleEndian(0, 4) + ldb::littleEndian(1, 4);
    const auto kept = Reader::blockEntries(damaged);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].first, "a");
}

TEST(ChromiumLocalStorageReader, SnappyStreams)
{
    const QByteArray text = QByteArray("abcabcabcabcabcabc-xyz-").repeated(50);
    EXPECT_EQ(Reader::snappyDecompress(ldb::snappyCompress(text)), text);
    EXPECT_EQ(Reader::snappyDecompress(QByteArray(1, '\0')), QByteArray());
    const struct {
        const char* name;
        QByteArray stream;
    } refused[] = {
        {"empty", QByteArray()},
        {"declared length larger than produced", ldb::varint(5) + QByteArray("\x08" "abc", 4)},
        {"declared length smaller than produced", ldb::varint(2) + QByteArray("\x08" "abc", 4)},
        {"copy offset 0", ldb::varint(8) + QByteArray("\x0C" "abcd", 5) + QByteArray("\x01\x00", 2)},
        {"copy offset beyond the output", ldb::varint(9) + QByteArray("\x0C" "abcd", 5) + QByteArray("\x05\x09", 2)},
        {"literal past the end", ldb::varint(10) + QByteArray("\x24" "ab", 3)},
        {"length varint never ends", QByteArray("\xFF\xFF", 2)},
        {"huge declared length", ldb::varint(0xFFFFFFFFu) + QByteArray("\x00" "a", 2)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(Reader::snappyDecompress(c.stream)) << c.name;
    // An overlapping copy repeats what it copies.
    EXPECT_EQ(Reader::snappyDecompress(ldb::varint(9) + QByteArray("\x04" "ab", 3) + QByteArray("\x0D\x02", 2)),
              QByteArray("ababababa"));
}

TEST_F(LocalStorageFolder, SteadyFilesAreNotReadAgain)
{
    write("000003.log", logOf({valueBatch(5, "log value")}));
    ldb::TableWriter table;
    table.add(target(), 2, ldb::latin1Value("table value"));
    write("000002.ldb", table.finish());
    ASSERT_EQ(latest(), QStringLiteral("log value"));

    // Same size and date: the remembered records still count, the bytes are not looked at.
    replaceKeepingStamp("000003.log", '\0');
    replaceKeepingStamp("000002.ldb", '\0');
    EXPECT_EQ(latest(), QStringLiteral("log value"));

    // A new date re-parses that file only: the (now empty) log has no record, the table's
    // remembered one wins.
    touch("000003.log", 5);
    EXPECT_EQ(latest(), QStringLiteral("table value"));
}

TEST_F(LocalStorageFolder, RemovedFilesLeaveTheCacheAtTheNextParse)
{
    write("000003.log", logOf({valueBatch(5, "first")}));
    write("000004.log", logOf({valueBatch(1, "other")}));
    ASSERT_EQ(latest(), QStringLiteral("first"));
    const QDateTime stamp = QFileInfo(path("000003.log")).fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(QFile::remove(path("000003.log")));
    // A changed file is parsed again, which drops the entries of files that are gone.
    write("000004.log", logOf({valueBatch(2, "other, longer")}));
    EXPECT_EQ(latest(), QStringLiteral("other, longer"));

    // Back with the old size and date but new contents: read afresh, since its entry was dropped.
    write("000003.log", logOf({valueBatch(6, "fresh")}));
    QFile restored(path("000003.log"));
    ASSERT_TRUE(restored.open(QIODevice::ReadWrite));
    ASSERT_TRUE(restored.setFileTime(stamp, QFileDevice::FileModificationTime));
    restored.close();
    EXPECT_EQ(latest(), QStringLiteral("fresh"));
}

TEST_F(LocalStorageFolder, OversizedAndSpecialFilesAreSkipped)
{
    write("000003.log", logOf({valueBatch(5, "normal")}));
    QFile huge(path("000009.log"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(Reader::maximumFileBytes + 1)); // sparse
    huge.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("000010.ldb"));
    EXPECT_EQ(latest(), QStringLiteral("normal"));
}

TEST_F(LocalStorageFolder, CacheStaysWithinItsBound)
{
    Reader::clearCache();
    for (int i = 0; i < Reader::maximumCachedFiles + 20; ++i)
        write(QStringLiteral("%1.log").arg(i, 6, 10, QChar('0')), logOf({valueBatch(static_cast<quint64>(i), "v")}));
    EXPECT_EQ(latest(), QStringLiteral("v"));
    EXPECT_LE(Reader::cachedFileCount(), Reader::maximumCachedFiles);
    EXPECT_GT(Reader::cachedFileCount(), 0);
}

TEST_F(LocalStorageFolder, ConcurrentCallersAgree)
{
    ldb::TableWriter table;
    for (int i = 0; i < 2000; ++i)
        table.add(ldb::storageKey(testOrigin, QString::number(i)), static_cast<quint64>(i), ldb::latin1Value("filler"));
    table.add(target(), 3000, ldb::latin1Value("shared"));
    write("000005.ldb", table.finish());
    write("000006.log", logOf({valueBatch(10, "older")}));
    std::vector<std::optional<QString>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                results[t] = latest();
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, QStringLiteral("shared"));
}

} // namespace
} // namespace quaymark
