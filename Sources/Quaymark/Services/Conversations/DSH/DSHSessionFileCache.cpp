#include "Services/Conversations/DSH/DSHSessionFileCache.hpp"

#include "Services/Conversations/AIConversationData.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

namespace quaymark::dsh {

namespace {

struct FileStamp {
    quint64 size = 0;
    qint64 modifiedNs = 0;
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(NativePath::toNative(path).constData(), &info) != 0 || info.st_size < 0)
        return std::nullopt;
    return FileStamp{static_cast<quint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0;
}

} // namespace

std::optional<CachedEntry> SessionFileCache::read(const QString& path)
{
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp)
        return std::nullopt;

    {
        std::lock_guard guard(m_lock);
        const auto it = m_storage.constFind(path);
        if (it != m_storage.cend() && it->size == stamp->size && it->modifiedNs == stamp->modifiedNs)
            return it->entry;
    }

    const std::optional<QByteArray> bytes = aiconversations::readWholeFile(path);
    if (!bytes)
        return std::nullopt;

    const QDateTime modifiedAt = QDateTime::fromMSecsSinceEpoch(stamp->modifiedNs / 1'000'000, QTimeZone::utc());
    std::optional<CachedEntry> entry = decodeProjectionFile(*bytes, modifiedAt);
    if (!entry)
        return std::nullopt;

    std::lock_guard guard(m_lock);
    if (m_storage.size() > kPruneThreshold) {
        for (auto it = m_storage.begin(); it != m_storage.end();) {
            if (exists(it.key()))
                ++it;
            else
                it = m_storage.erase(it);
        }
    }
    m_storage.insert(path, Record{stamp->size, stamp->modifiedNs, *entry});
    return entry;
}

qsizetype SessionFileCache::storedCount() const
{
    std::lock_guard guard(m_lock);
    return m_storage.size();
}

} // namespace quaymark::dsh
