#include "Views/Browsers/Favicons/FaviconImageCache.hpp"

#include "Foundation/SerialQueue.hpp"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QWidget>

#include <cmath>
#include <utility>

namespace quaymark {

namespace {

struct Entry {
    QImage image;
    QSize box; // the box it was decoded for (invalid: none, its natural size)

    // Good for a wanted box: decoded for no box or one as large, or smaller than its box on both
    // sides (so never scaled down).
    bool covers(QSize wanted) const
    {
        if (!box.isValid())
            return true;
        if (wanted.isValid() && wanted.width() <= box.width() && wanted.height() <= box.height())
            return true;
        return image.width() < box.width() && image.height() < box.height();
    }
};

struct Waiter {
    QPointer<QObject> receiver;
    std::function<void()> landed;
};

struct Pending {
    QSize box;
    QList<QString> keys;
    QList<Waiter> waiters;
};

} // namespace

struct FaviconImageStore::Shared {
    explicit Shared(int limit)
        : images(limit)
        , byData(limit)
        , undecodableKeys(limit)
        , undecodableData(limit)
    {
    }

    // Under the mutex: the held image of the key or of its data (then also put under the key).
    std::optional<QImage> held(const QString& key, const QByteArray& data, QSize box)
    {
        if (const Entry* entry = images.object(key); entry && entry->covers(box))
            return entry->image;
        if (const Entry* same = data.isEmpty() ? nullptr : byData.object(data); same && same->covers(box)) {
            const Entry copy = *same;
            images.insert(key, new Entry(copy), 1);
            return copy.image;
        }
        return std::nullopt;
    }

    bool isUndecodable(const QString& key, const QByteArray& data) const
    {
        return data.isEmpty() || undecodableKeys.contains(key) || undecodableData.contains(data);
    }

    // Under the mutex: a decode's result put under its keys and its data.
    void store(const QList<QString>& keys, const QByteArray& data, QSize box, const std::optional<QImage>& decoded)
    {
        // The data is a key too: an icon of more than a few hundred kilobytes is held by its keys alone.
        const bool byItsData = data.size() <= maximumDataKeyBytes;
        if (!decoded) {
            for (const QString& key : keys)
                undecodableKeys.insert(key, new bool(true), 1);
            if (byItsData)
                undecodableData.insert(data, new bool(true), 1);
            return;
        }
        const Entry entry{*decoded, box};
        for (const QString& key : keys)
            images.insert(key, new Entry(entry), 1);
        if (byItsData)
            byData.insert(data, new Entry(entry), 1);
    }

    std::optional<QImage> decode(const QByteArray& data, QSize box) const
    {
        return decoder ? decoder(data, box) : FaviconDecoding::decode(data, box);
    }

    mutable QMutex mutex;
    QCache<QString, Entry> images;
    QCache<QByteArray, Entry> byData;
    QCache<QString, bool> undecodableKeys;
    QCache<QByteArray, bool> undecodableData;
    QHash<QByteArray, Pending> pending; // by data: one decode however many keys wait for it
    int decodes = 0;
    Executor executor;
    Decoder decoder;
    QObject* deliverer = nullptr; // on the store's thread; none once the store is gone
};

FaviconImageStore::FaviconImageStore(int limit, Executor executor, Decoder decoder)
    : m_shared(std::make_shared<Shared>(limit))
{
    m_shared->executor = std::move(executor);
    m_shared->decoder = std::move(decoder);
}

FaviconImageStore::~FaviconImageStore()
{
    QObject* deliverer = nullptr;
    {
        QMutexLocker lock(&m_shared->mutex);
        deliverer = std::exchange(m_shared->deliverer, nullptr);
    }
    // Calls queued for it go with it; a decode still running finds no one to tell.
    delete deliverer;
}

std::optional<QImage> FaviconImageStore::image(const QString& key, const QByteArray& data, QSize box)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        if (std::optional<QImage> held = m_shared->held(key, data, box))
            return held;
        if (m_shared->isUndecodable(key, data))
            return std::nullopt;
        ++m_shared->decodes;
    }
    // Decoded outside the lock; a race only decodes the same data twice.
    std::optional<QImage> decoded = m_shared->decode(data, box);
    QMutexLocker lock(&m_shared->mutex);
    m_shared->store({key}, data, box, decoded);
    return decoded;
}

FaviconImageStore::Answer FaviconImageStore::request(const QString& key, const QByteArray& data, QSize box,
                                                     QObject* receiver, std::function<void()> landed)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QMutexLocker lock(&shared->mutex);
    if (std::optional<QImage> held = shared->held(key, data, box))
        return {State::ready, std::move(*held)};
    if (shared->isUndecodable(key, data))
        return {State::undecodable, {}};
    if (!shared->deliverer)
        shared->deliverer = new QObject;
    const auto waiting = shared->pending.find(data);
    if (waiting != shared->pending.end()) {
        if (!waiting->keys.contains(key))
            waiting->keys.append(key);
        if (receiver && landed)
            waiting->waiters.append({receiver, std::move(landed)});
        return {};
    }
    Pending& started = shared->pending[data];
    started.box = box;
    started.keys.append(key);
    if (receiver && landed)
        started.waiters.append({receiver, std::move(landed)});
    ++shared->decodes;
    auto job = [shared, data, box] {
        const std::optional<QImage> decoded = shared->decode(data, box);
        QMutexLocker lock(&shared->mutex);
        Pending done = shared->pending.take(data);
        shared->store(done.keys, data, box, decoded);
        if (!shared->deliverer || done.waiters.isEmpty())
            return;
        // Posted under the lock: the store cannot delete its deliverer meanwhile.
        QMetaObject::invokeMethod(
            shared->deliverer,
            [waiters = std::move(done.waiters)] {
                for (const Waiter& waiter : waiters)
                    if (waiter.receiver)
                        waiter.landed();
            },
            Qt::QueuedConnection);
    };
    Executor executor = shared->executor;
    lock.unlock();
    if (executor)
        executor(std::move(job));
    else
        SerialQueue::runConcurrently(std::move(job));
    return {};
}

std::optional<QImage> FaviconImageStore::cached(const QString& key) const
{
    QMutexLocker lock(&m_shared->mutex);
    if (const Entry* held = m_shared->images.object(key))
        return held->image;
    return std::nullopt;
}

bool FaviconImageStore::contains(const QString& key) const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->images.contains(key);
}

int FaviconImageStore::count() const
{
    QMutexLocker lock(&m_shared->mutex);
    return static_cast<int>(m_shared->images.count());
}

int FaviconImageStore::limit() const
{
    QMutexLocker lock(&m_shared->mutex);
    return static_cast<int>(m_shared->images.maxCost());
}

int FaviconImageStore::decodeCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->decodes;
}

int FaviconImageStore::decodesInFlight() const
{
    QMutexLocker lock(&m_shared->mutex);
    return static_cast<int>(m_shared->pending.size());
}

FaviconImageStore& FaviconImageCache::images()
{
    static FaviconImageStore store;
    return store;
}

QSize faviconBox(QSizeF points, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return QSize(int(std::ceil(points.width() * ratio)), int(std::ceil(points.height() * ratio)));
}

std::optional<QImage> faviconForView(QWidget* view, const QString& key, const QByteArray& data, QSizeF points,
                                     FaviconImageStore& store)
{
    // Called only while the view is alive.
    FaviconImageStore::Answer answer
        = store.request(key, data, faviconBox(points, view->devicePixelRatioF()), view, [view] { view->update(); });
    if (answer.state != FaviconImageStore::State::ready)
        return std::nullopt;
    return std::move(answer.image);
}

} // namespace quaymark
