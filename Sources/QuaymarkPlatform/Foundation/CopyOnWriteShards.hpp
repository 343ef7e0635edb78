#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <cstddef>
#include <utility>

namespace quaymark {

// A table by text key in shards that copies share (Qt's implicit sharing) until one of the copies
// changes one of them: a copy changed at a few keys copies only their shards.
template <typename Value, std::size_t ShardCount>
class CopyOnWriteShards {
public:
    const Value* find(const QString& key) const
    {
        const QHash<QString, Value>& shard = m_shards[shardOf(key)];
        const auto found = shard.constFind(key);
        return found == shard.constEnd() ? nullptr : &*found;
    }
    bool contains(const QString& key) const { return m_shards[shardOf(key)].contains(key); }
    // The value of the key to change, its shard copied first when shared; null when there is none.
    Value* change(const QString& key)
    {
        QHash<QString, Value>& shard = m_shards[shardOf(key)];
        if (!shard.contains(key))
            return nullptr;
        return &shard[key];
    }
    void insert(const QString& key, Value value) { m_shards[shardOf(key)].insert(key, std::move(value)); }
    void remove(const QString& key)
    {
        // A shard is copied only where it holds the key (QHash::remove detaches first).
        if (QHash<QString, Value>& shard = m_shards[shardOf(key)]; shard.contains(key))
            shard.remove(key);
    }

private:
    static std::size_t shardOf(const QString& key) { return qHash(key) % ShardCount; }
    std::array<QHash<QString, Value>, ShardCount> m_shards;
};

} // namespace quaymark
