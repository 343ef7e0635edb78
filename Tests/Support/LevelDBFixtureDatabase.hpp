#pragma once

// Real LevelDB folders written by Debian's libleveldb (Snappy on), for tests that read them back
// with our own reader. Link QuaymarkTestLevelDB. Only tests use it; the program never links it.

#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quaymark::leveldbtest {

class FixtureDatabase {
public:
    // Opens (creating when missing) the database in `folder`; `isOpen()` says whether it worked.
    explicit FixtureDatabase(const QString& folder, bool compress = true)
    {
        leveldb::Options options;
        options.create_if_missing = true;
        options.compression = compress ? leveldb::kSnappyCompression : leveldb::kNoCompression;
        leveldb::DB* db = nullptr;
        m_status = leveldb::DB::Open(options, folder.toStdString(), &db);
        m_db.reset(db);
    }

    bool isOpen() const { return m_db != nullptr; }
    std::string error() const { return m_status.ToString(); }

    bool put(const QByteArray& key, const QByteArray& value)
    {
        return m_db->Put(leveldb::WriteOptions(), slice(key), slice(value)).ok();
    }
    bool remove(const QByteArray& key) { return m_db->Delete(leveldb::WriteOptions(), slice(key)).ok(); }
    // One batch: the pairs with a null value are deletions.
    bool write(const QList<std::pair<QByteArray, std::optional<QByteArray>>>& records)
    {
        leveldb::WriteBatch batch;
        for (const auto& [key, value] : records) {
            if (value)
                batch.Put(slice(key), slice(*value));
            else
                batch.Delete(slice(key));
        }
        return m_db->Write(leveldb::WriteOptions(), &batch).ok();
    }
    // Moves what the log holds into sorted tables (".ldb"); later writes go to a new log.
    void compact() { m_db->CompactRange(nullptr, nullptr); }
    std::optional<QByteArray> get(const QByteArray& key) const
    {
        std::string value;
        if (!m_db->Get(leveldb::ReadOptions(), slice(key), &value).ok())
            return std::nullopt;
        return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
    }
    // Closes the database; its files stay.
    void close() { m_db.reset(); }

private:
    static leveldb::Slice slice(const QByteArray& bytes)
    {
        return leveldb::Slice(bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    leveldb::Status m_status;
    std::unique_ptr<leveldb::DB> m_db;
};

} // namespace quaymark::leveldbtest
