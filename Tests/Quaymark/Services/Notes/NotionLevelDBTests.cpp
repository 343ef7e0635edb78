#include "Services/Notes/NotionLevelDB.hpp"

#include "Support/LevelDBFixtureDatabase.hpp"
#include "Support/LevelDBTestWriter.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quaymark {
namespace {

namespace ldb = leveldbtest;

class NotionLevelDBFolder : public ::testing::Test {
protected:
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QStringList names(const QString& suffix) const
    {
        return QDir(path()).entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    }
    std::optional<QByteArray> lookup(QByteArrayView suffix) const { return NotionLevelDB::value(suffix, path()); }

    QTemporaryDir m_dir;
};

// A Local Storage key of the Notion app: origin, a 0x00 0x01 separator, the entry's name.
QByteArray notionStorageKey(const char* name)
{
    return QByteArray("_app://notion") + QByteArray("\0\x01", 2) + name;
}

QByteArray logOf(const QList<QByteArray>& batches)
{
    ldb::LogWriter log;
    for (const QByteArray& batch : batches)
        log.addRecord(batch);
    return log.bytes();
}

TEST_F(NotionLevelDBFolder, NewestRecordWinsAcrossLogsAndTablesOfARealDatabase)
{
    const QByteArray key = notionStorageKey("recents:user-1");
    const QByteArray big = QByteArray("compressible page list ").repeated(4000); // over two log blocks
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.isOpen()) << db.error();
        ASSERT_TRUE(db.put(key, "in a table"));
        ASSERT_TRUE(db.put(notionStorageKey("other"), "other"));
        db.compact();
    }
    ASSERT_FALSE(names(".ldb").isEmpty());
    EXPECT_EQ(lookup("recents:user-1"), QByteArray("in a table"));
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.put(key, big)); // newer, in the log
    }
    EXPECT_EQ(lookup("recents:user-1"), big);
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.remove(key));
    }
    EXPECT_EQ(lookup("recents:user-1"), std::nullopt);
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.write({{key, QByteArray("again")}, {notionStorageKey("x"), std::nullopt}}));
        db.compact(); // a Snappy table now holds the newest record
        EXPECT_EQ(db.get(key), QByteArray("again"));
    }
    EXPECT_EQ(lookup("recents:user-1"), QByteArray("again"));
    EXPECT_EQ(lookup("user-1"), QByteArray("again")); // any tail of the key
    EXPECT_EQ(lookup("recents:user-2"), std::nullopt);
}

TEST_F(NotionLevelDBFolder, AnOlderLogLosesToANewerTableAndANewerLogWins)
{
    const QByteArray key = "page-key";
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.put(key, "old, in a log"));
    }
    ASSERT_EQ(names(".log").size(), 1);
    const QString staleLog = file(names(".log").first());
    QFile::copy(staleLog, file("stale.keep"));
    {
        ldb::FixtureDatabase db(path());
        ASSERT_TRUE(db.put(key, "new, in a table"));
        db.compact();
    }
    // The old log back beside the table, as a copy made while the database moved on.
    ASSERT_TRUE(QFile::copy(file("stale.keep"), file("000001.log")));
    EXPECT_EQ(lookup("page-key"), QByteArray("new, in a table"));
    write("999999.log", logOf({ldb::writeBatch(1000, {{key, QByteArray("newest, in a log")}})}));
    EXPECT_EQ(lookup("page-key"), QByteArray("newest, in a log"));
}

TEST_F(NotionLevelDBFolder, EqualSequenceNumbersGoToTheRecordReadLater)
{
    write("000005.log", logOf({ldb::writeBatch(7, {{"a:key", QByteArray("first")}}),
                               ldb::writeBatch(7, {{"b:key", QByteArray("second")}}),
                               ldb::writeBatch(6, {{"c:key", QByteArray("older")}})}));
    EXPECT_EQ(lookup("key"), QByteArray("second"));
    // The empty suffix matches every key: the newest record of the folder.
    write("000006.log", logOf({ldb::writeBatch(8, {{"z", QByteArray("newest of all")}})}));
    EXPECT_EQ(lookup(""), QByteArray("newest of all"));
}

TEST_F(NotionLevelDBFolder, FilesAreTakenByExactSuffixAndSizeBound)
{
    const auto padded = [](quint64 sequence, const QByteArray& value, qint64 size) {
        QByteArray bytes = logOf({ldb::writeBatch(sequence, {{"key", value}})});
        bytes.append(QByteArray(static_cast<qsizetype>(size) - bytes.size(), '\0')); // zero fill: nothing more
        return bytes;
    };
    const qint64 bound = NotionLevelDB::maximumFileBytes;
    ASSERT_EQ(bound, 8388608);
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        std::optional<QByteArray> value;
    } cases[] = {
        {"a log of exactly the bound", "000001.log", padded(1, "at the bound", bound), QByteArray("at the bound")},
        {"a log one byte past the bound", "000002.log", padded(2, "past the bound", bound + 1), std::nullopt},
        {"an upper-case suffix", "000003.LOG", logOf({ldb::writeBatch(3, {{"key", QByteArray("LOG")}})}), std::nullopt},
        {"the older table suffix", "000004.sst", ldb::TableWriter().finish(), std::nullopt},
        {"the info log", "LOG", logOf({ldb::writeBatch(5, {{"key", QByteArray("info")}})}), std::nullopt},
        {"an empty log", "000006.log", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile out(QDir(dir.path()).filePath(c.file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(NotionLevelDB::value("key", dir.path()), c.value);
    }
    // A folder named like a table is skipped; the other files still count.
    ASSERT_TRUE(QDir(path()).mkdir("000009.ldb"));
    write("000010.log", logOf({ldb::writeBatch(1, {{"key", QByteArray("beside a folder")}})}));
    EXPECT_EQ(lookup("key"), QByteArray("beside a folder"));
    EXPECT_EQ(NotionLevelDB::value("key", file("missing")), std::nullopt);
    EXPECT_EQ(NotionLevelDB::value("key", QString()), std::nullopt);
}

TEST_F(NotionLevelDBFolder, SnappyBlocksUpToTheBoundAreRead)
{
    const qint64 bound = NotionLevelDB::maximumSnappyOutputBytes;
    // One Snappy block of exactly `blockBytes` holding one entry of "key".
    const auto tableWithBlockOf = [](qint64 blockBytes, quint64 sequence) {
        qint64 valueBytes = blockBytes;
        QByteArray block;
        for (int attempt = 0; attempt < 3 && block.size() != blockBytes; ++attempt) {
            ldb::BlockBuilder builder;
            builder.add(ldb::internalKey("key", sequence, true), QByteArray(static_cast<qsizetype>(valueBytes), 'v'));
            block = builder.finish();
            valueBytes -= block.size() - blockBytes;
        }
        ldb::TableWriter table(ldb::Compression::none);
        table.addRawBlock(ldb::snappyCompress(block), '\x01');
        return std::pair(table.finish(), block.size());
    };
    const auto [atBoundTable, atBoundSize] = tableWithBlockOf(bound, 5);
    ASSERT_EQ(atBoundSize, bound);
    ASSERT_LT(atBoundTable.size(), NotionLevelDB::maximumFileBytes);
    write("000001.ldb", atBoundTable);
    const auto atBound = lookup("key");
    ASSERT_TRUE(atBound.has_value());
    EXPECT_GT(atBound->size(), bound - 32);
    // One byte more and the block is skipped; the older record of another file shows through.
    const auto [pastBoundTable, pastBoundSize] = tableWithBlockOf(bound + 1, 5);
    ASSERT_EQ(pastBoundSize, bound + 1);
    write("000001.ldb", pastBoundTable);
    write("000002.log", logOf({ldb::writeBatch(4, {{"key", QByteArray("older")}})}));
    EXPECT_EQ(lookup("key"), QByteArray("older"));
}

TEST_F(NotionLevelDBFolder, CutAndDamagedFilesKeepWhatCameBefore)
{
    {
        ldb::FixtureDatabase db(path(), false);
        ASSERT_TRUE(db.put("a:key", "one"));
        ASSERT_TRUE(db.put("b:key", "two"));
        ASSERT_TRUE(db.put("c:key", QByteArray("three, cut short").repeated(10)));
    }
    const QString log = file(names(".log").first());
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    ASSERT_TRUE(QFile::remove(log));
    write("000100.log", bytes.chopped(20)); // the last batch cut short
    EXPECT_EQ(lookup("key"), QByteArray("two"));
    // A table whose index lists a damaged block still gives the entries of its others.
    ldb::BlockBuilder good;
    good.add(ldb::internalKey("d:key", 50, true), "from the good block");
    ldb::TableWriter table(ldb::Compression::none);
    table.addRawBlock(good.finish(), '\x00');
    table.addRawBlock(QByteArray("\x40\x05\x00garbage", 10), '\x01');
    table.addRawBlock(QByteArray("\x03\x02", 2), '\x07');
    write("000200.ldb", table.finish());
    EXPECT_EQ(lookup("key"), QByteArray("from the good block"));
}

// A deletion counts in the very file that holds the record it deletes, whichever comes first in it.
TEST_F(NotionLevelDBFolder, ADeletionInTheSameFileAsItsRecordHidesIt)
{
    const QByteArray key = notionStorageKey("recents:user-1");
    struct Case {
        const char* what;
        QList<QByteArray> log; // batches of one log file; empty: a table instead
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"put, then its deletion", {ldb::writeBatch(5, {{key, QByteArray("old")}}), ldb::writeBatch(6, {{key, std::nullopt}})},
         std::nullopt},
        {"both in one batch", {ldb::writeBatch(5, {{key, QByteArray("old")}, {key, std::nullopt}})}, std::nullopt},
        {"the deletion read first", {ldb::writeBatch(9, {{key, std::nullopt}}), ldb::writeBatch(8, {{key, QByteArray("old")}})},
         std::nullopt},
        {"put again after the deletion",
         {ldb::writeBatch(5, {{key, QByteArray("old")}}), ldb::writeBatch(6, {{key, std::nullopt}}),
          ldb::writeBatch(7, {{key, QByteArray("new")}})},
         QByteArray("new")},
        {"a table holding both", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(file(name)));
        if (c.log.isEmpty()) {
            ldb::TableWriter table(ldb::Compression::none);
            table.add(key, 12, std::nullopt);
            table.add(key, 11, QByteArray("old"));
            write("000007.ldb", table.finish());
        } else {
            write("000007.log", logOf(c.log));
        }
        // An older record of the key in another file changes nothing.
        write("000001.log", logOf({ldb::writeBatch(1, {{key, QByteArray("oldest")}})}));
        EXPECT_EQ(lookup("recents:user-1"), c.expected);
    }
}

// Files scanned side by side merge as if read one by one in the listing's order: the highest
// number wins wherever it is, equal numbers go to the file listed later, deletions count.
TEST_F(NotionLevelDBFolder, ManyFilesMergeAsIfReadInTheListingsOrder)
{
    constexpr int fileCount = 12;
    const QByteArray filler(300 * 1024, 'f'); // enough bytes for the files to be shared out
    for (int i = 0; i < fileCount; ++i) {
        const QString name = QStringLiteral("%1.%2").arg(10 + i, 6, 10, QChar('0')).arg(i % 2 ? "log" : "ldb");
        const QByteArray value = name.toUtf8();
        if (i % 2) {
            write(name, logOf({ldb::writeBatch(10, {{"log:key", value}, {"filler", filler}})}));
        } else {
            ldb::TableWriter table(ldb::Compression::none);
            table.add("filler", 1, filler);
            table.add("table:key", 10, value);
            write(name, table.finish());
        }
    }
    QStringList taken;
    for (const QString& name : QDir(path()).entryList(QDir::Files, QDir::Unsorted)) {
        if (name.endsWith(".log") || name.endsWith(".ldb"))
            taken.append(name);
    }
    ASSERT_EQ(taken.size(), fileCount);
    // Every file holds the key at sequence 10 (a record of a log is numbered from its batch).
    EXPECT_EQ(lookup("key"), taken.last().toUtf8());

    write("000100.log", logOf({ldb::writeBatch(11, {{"gone:key", std::nullopt}})}));
    EXPECT_EQ(lookup("key"), std::nullopt);
    ldb::TableWriter newest;
    newest.add("newest:key", 12, QByteArray("newest"));
    write("000001.ldb", newest.finish());
    EXPECT_EQ(lookup("key"), QByteArray("newest"));
}

// A log of many read-sized pieces: a batch split over blocks on both sides of a piece's end is
// joined, and the newest record, near the end of the file, wins.
TEST_F(NotionLevelDBFolder, ALongLogIsReadWholeAcrossItsPieces)
{
    ldb::LogWriter log;
    quint64 sequence = 1;
    while (log.bytes().size() < 250 * 1024) {
        log.addRecord(ldb::writeBatch(sequence, {{notionStorageKey("filler"), QByteArray(3000, 'f')}}));
        ++sequence;
    }
    // Written from just before 256 KiB on, over more than two blocks.
    log.addRecord(ldb::writeBatch(sequence++, {{notionStorageKey("recents"), QByteArray(70000, 'r')}}));
    ASSERT_GT(log.bytes().size(), 8 * ldb::LogWriter::blockSize + 32768);
    write("000010.log", log.bytes());
    EXPECT_EQ(lookup(QByteArray("\0\x01recents", 9)), QByteArray(70000, 'r'));

    log.addRecord(ldb::writeBatch(sequence++, {{notionStorageKey("filler"), QByteArray("last")}}));
    write("000010.log", log.bytes());
    EXPECT_EQ(lookup("filler"), QByteArray("last"));
}

} // namespace
} // namespace quaymark
