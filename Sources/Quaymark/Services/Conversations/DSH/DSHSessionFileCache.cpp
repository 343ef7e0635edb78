#include "Services/Conversations/DSH/DSHSessionFileCache.hpp"

#include "Services/Conversations/AIConversationData.hpp"
#include "Foundation/FileStamp.hpp"

#include <QFile>
#include <QTimeZone>

namespace quaymark::dsh {

std::optional<CachedEntry> SessionFileCache::read(const QString& path)
{
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp)
        return std::nullopt;

    {
        std::lock_guard guard(m_lock);
        const auto it = m_storage.constFind(path);
        if (it != m_storage.cend() && it->stamp.hasSizeAndTimeOf(*stamp))
            return it->entry;
    }

    const std::optional<QByteArray> bytes = aiconversations::readWholeFile(path);
    if (!bytes)
        return std::nullopt;

    const QDateTime modifiedAt = QDateTime::fromMSecsSinceEpoch(stamp->modifiedNanoseconds / 1'000'000, QTimeZone::utc());
    std::optional<CachedEntry> entry = decodeProjectionFile(*bytes, modifiedAt);
    if (!entry)
        return std::nullopt;

    std::lock_guard guard(m_lock);
    if (m_storage.size() > kPruneThreshold) {
        for (auto it = m_storage.begin(); it != m_storage.end();) {
            if (FileStamp::ofEntry(it.key()).has_value())
                ++it;
            else
                it = m_storage.erase(it);
        }
    }
    m_storage.insert(path, Record{*stamp, *entry});
    return entry;
}

qsizetype SessionFileCache::storedCount() const
{
    std::lock_guard guard(m_lock);
    return m_storage.size();
}

} // namespace quaymark::dsh
