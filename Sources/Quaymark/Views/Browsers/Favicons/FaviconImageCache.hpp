#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>

#include <optional>

namespace quaymark {

// Decoded favicon images under string keys, at most `limit` of them; the least recently used
// image goes first. Data that does not decode is never stored. The same bytes under another key
// (one site's icon in many tabs) are decoded once: the images are also held by their data, as
// many. Safe to use from any thread.
class FaviconImageStore {
public:
    static constexpr int defaultLimit = 400;
    static constexpr qsizetype maximumDataKeyBytes = 256 * 1024;

    explicit FaviconImageStore(int limit = defaultLimit);

    // The image held under the key (the data is not looked at then); otherwise the data decoded
    // and stored under the key. None when the data is not an image.
    std::optional<QImage> image(const QString& key, const QByteArray& data);
    // The image held under the key, without decoding anything.
    std::optional<QImage> cached(const QString& key) const;
    bool contains(const QString& key) const;
    int count() const;
    int limit() const;
    // Counts every decode attempt, for tests of the once-per-key rule.
    int decodeCount() const;

private:
    mutable QMutex m_mutex;
    mutable QCache<QString, QImage> m_images;
    QCache<QByteArray, QImage> m_byData;
    int m_decodes = 0;
};

// The program's one favicon image cache (tab rows, closed tabs, recent activity).
namespace FaviconImageCache {
FaviconImageStore& images();
inline std::optional<QImage> image(const QString& key, const QByteArray& data)
{
    return images().image(key, data);
}
} // namespace FaviconImageCache

} // namespace quaymark
