#include "Views/Browsers/Favicons/FaviconImageCache.hpp"

#include <QMutexLocker>

namespace quaymark {

FaviconImageStore::FaviconImageStore(int limit)
    : m_images(limit)
    , m_byData(limit)
{
}

std::optional<QImage> FaviconImageStore::image(const QString& key, const QByteArray& data)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const QImage* held = m_images.object(key))
            return *held;
        if (const QImage* same = data.isEmpty() ? nullptr : m_byData.object(data)) {
            const QImage image = *same;
            m_images.insert(key, new QImage(image), 1);
            return image;
        }
        ++m_decodes;
    }
    // Decoded outside the lock; a race only decodes the same data twice.
    QImage decoded;
    if (data.isEmpty() || !decoded.loadFromData(data) || decoded.isNull())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    m_images.insert(key, new QImage(decoded), 1);
    // The data is the key: an icon of more than a few hundred kilobytes is held by its key alone.
    if (data.size() <= maximumDataKeyBytes)
        m_byData.insert(data, new QImage(decoded), 1);
    return decoded;
}

std::optional<QImage> FaviconImageStore::cached(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (const QImage* held = m_images.object(key))
        return *held;
    return std::nullopt;
}

bool FaviconImageStore::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(key);
}

int FaviconImageStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_images.count());
}

int FaviconImageStore::limit() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_images.maxCost());
}

int FaviconImageStore::decodeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

FaviconImageStore& FaviconImageCache::images()
{
    static FaviconImageStore store;
    return store;
}

} // namespace quaymark
