// The demo home's Local Storage folder is a LevelDB database that LevelDB itself opens: its
// recents key holds the value the Notion reader decodes.
#include "App/Notes/DemoNotionHome.hpp"
#include "App/Notes/LevelDBLogWriter.hpp"
#include "Services/Notes/Notion/NotionRecents.hpp"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <leveldb/db.h>

#include <memory>
#include <string>

using namespace quaymark;

namespace notion_local_storage_log_test {

std::string bytes(const QByteArray& array)
{
    return std::string(array.constData(), size_t(array.size()));
}

// LevelDB's own reading of a folder; it recovers the log, so it reads a copy.
std::unique_ptr<leveldb::DB> openCopy(const QString& folder, const QTemporaryDir& scratch)
{
    const QString copy = scratch.filePath("copy");
    QDir().mkpath(copy);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::copy(QDir(folder).filePath(name), QDir(copy).filePath(name));
    leveldb::Options options;
    options.create_if_missing = false;
    options.paranoid_checks = true;
    leveldb::DB* db = nullptr;
    const leveldb::Status status = leveldb::DB::Open(options, QFile::encodeName(copy).toStdString(), &db);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return std::unique_ptr<leveldb::DB>(db);
}

TEST(NotionLocalStorageLog, LevelDBReadsEveryPutOfTheWrittenLogAcrossBlocks)
{
    QTemporaryDir dir;
    // Values larger than one 32 KiB log block make the record span blocks.
    const QList<LevelDBLogWriter::Put> puts{{"alpha", "1"}, {"large", QByteArray(70'000, 'x')}, {"omega", QByteArray(1, '\0')}};
    ASSERT_TRUE(LevelDBLogWriter::writeFolder(dir.filePath("db"), puts));
    auto db = openCopy(dir.filePath("db"), dir);
    ASSERT_TRUE(db);
    for (const auto& [key, value] : puts) {
        std::string read;
        ASSERT_TRUE(db->Get(leveldb::ReadOptions(), bytes(key), &read).ok()) << key.constData();
        EXPECT_EQ(read, bytes(value)) << key.constData();
    }
}

TEST(NotionLocalStorageLog, TheDemoHomesRecentsKeyHoldsTheValueTheReaderDecodes)
{
    QTemporaryDir home;
    ASSERT_TRUE(DemoNotionHome::write(home.path(), QDateTime::currentDateTimeUtc()));
    QTemporaryDir scratch;
    auto db = openCopy(NotionRecents::folder(DemoNotionHome::directory(home.path())), scratch);
    ASSERT_TRUE(db);
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    const QByteArray suffix = NotionRecents::keySuffix(DemoNotionHome::userID, DemoNotionHome::spaceID);
    std::optional<QByteArray> value;
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
        const QByteArray key(it->key().data(), qsizetype(it->key().size()));
        if (key.endsWith(suffix))
            value = QByteArray(it->value().data(), qsizetype(it->value().size()));
    }
    ASSERT_TRUE(value.has_value());
    ASSERT_FALSE(value->isEmpty());
    EXPECT_EQ(value->at(0), '\0'); // UTF-16LE text
    const QStringList ids = NotionRecents::decode(*value, DemoNotionHome::spaceID);
    EXPECT_EQ(ids.size(), 5);
}

} // namespace notion_local_storage_log_test
