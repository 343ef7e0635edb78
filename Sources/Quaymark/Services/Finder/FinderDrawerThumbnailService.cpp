#include "Services/Finder/FinderDrawerThumbnailService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Files/DirectoryListing.hpp"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>

namespace quaymark {

namespace {

QPointer<FinderDrawerThumbnailService>& installedThumbnailService()
{
    static QPointer<FinderDrawerThumbnailService> service;
    return service;
}

// Idle workers leave after this long, so an idle drawer holds no threads.
constexpr int kWorkerExpiryMs = 5000;

} // namespace

FinderDrawerThumbnailService::FinderDrawerThumbnailService(std::shared_ptr<platform::Thumbnails> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_images(kCacheLimit), m_largeImages(kLargeCacheLimit), m_misses(kMissLimit)
{
    m_pool.setMaxThreadCount(kWorkerThreads);
    m_pool.setExpiryTimeout(kWorkerExpiryMs);
    m_describePool.setMaxThreadCount(1);
    m_describePool.setExpiryTimeout(kWorkerExpiryMs);
}

FinderDrawerThumbnailService::~FinderDrawerThumbnailService()
{
    if (installedThumbnailService() == this)
        installedThumbnailService() = nullptr;
    m_queue.clear();
    m_pool.waitForDone();
    m_describePool.waitForDone();
}

FinderDrawerThumbnailService* FinderDrawerThumbnailService::shared()
{
    return installedThumbnailService().data();
}

void FinderDrawerThumbnailService::installShared(FinderDrawerThumbnailService* service)
{
    installedThumbnailService() = service;
}

QString FinderDrawerThumbnailService::key(const FinderDrawerFileItem& item, QSize pixelSize)
{
    // Seconds in the shortest form that reads back the same, an integral one with ".0": an edit
    // within the same second still changes the key.
    const double modified = item.modifiedAt ? double(item.modifiedAt->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    QString seconds = QString::number(modified, 'f', QLocale::FloatingPointShortest);
    if (!seconds.contains(QLatin1Char('.')))
        seconds += QStringLiteral(".0");
    return item.url.path() + QLatin1Char('|') + QString::number(pixelSize.width()) + QLatin1Char('x')
           + QString::number(pixelSize.height()) + QLatin1Char('|') + seconds + QLatin1Char('|')
           + QString::number(item.fileSize.value_or(0));
}

std::optional<QImage> FinderDrawerThumbnailService::cached(const QString& key) const
{
    if (const QImage* image = m_images.object(key))
        return *image;
    if (const QImage* image = m_largeImages.object(key))
        return *image;
    return std::nullopt;
}

void FinderDrawerThumbnailService::request(const FinderDrawerFileItem& item, QSize pixelSize, Completion completion)
{
    requestOutcome(item, pixelSize, [completion = std::move(completion)](std::optional<QImage> image) {
        if (image && completion)
            completion(std::move(*image));
    });
}

void FinderDrawerThumbnailService::requestOutcome(const FinderDrawerFileItem& item, QSize pixelSize, Outcome outcome)
{
    const QString itemKey = key(item, pixelSize);
    if (auto image = cached(itemKey)) {
        outcome(std::move(image));
        return;
    }
    if (item.isDirectory || !item.url.isLocalFile() || pixelSize.isEmpty() || m_misses.object(itemKey)) {
        outcome(std::nullopt);
        return;
    }
    auto running = m_jobs.find(itemKey);
    if (running != m_jobs.end()) {
        running->waiting.append(std::move(outcome));
        // Asked again: it moves to the front of the waiting line.
        if (m_queue.removeOne(itemKey))
            m_queue.append(itemKey);
        return;
    }
    m_jobs.insert(itemKey, Job{item.url.toLocalFile(), pixelSize, {std::move(outcome)}});
    m_queue.append(itemKey);
    while (m_queue.size() > kQueueLimit)
        m_jobs.remove(m_queue.takeFirst());
    startNext();
}

void FinderDrawerThumbnailService::startNext()
{
    while (m_running < kWorkerThreads && !m_queue.isEmpty()) {
        const QString jobKey = m_queue.takeLast();
        const Job& job = m_jobs[jobKey];
        ++m_running;
        m_pool.start([this, jobKey, path = job.path, size = job.pixelSize, backend = m_backend] {
            std::optional<QImage> image = backend ? backend->thumbnail(path, size) : std::nullopt;
            if (image && image->isNull())
                image.reset();
            QMetaObject::invokeMethod(this, [this, jobKey, image = std::move(image)]() mutable { finish(jobKey, std::move(image)); },
                                      Qt::QueuedConnection);
        });
    }
}

void FinderDrawerThumbnailService::finish(const QString& jobKey, std::optional<QImage> image)
{
    --m_running;
    Job job = m_jobs.take(jobKey);
    if (!image)
        m_misses.insert(jobKey, new bool(true));
    else if (std::max(job.pixelSize.width(), job.pixelSize.height()) > kSmallEdge)
        m_largeImages.insert(jobKey, new QImage(*image));
    else
        m_images.insert(jobKey, new QImage(*image));
    const QList<Outcome> waiting = std::move(job.waiting);
    for (const Outcome& outcome : waiting)
        outcome(image);
    startNext();
}

void FinderDrawerThumbnailService::describe(const QUrl& url, std::function<void(FinderDrawerFileItem)> deliver)
{
    m_describePool.start([this, path = url.toLocalFile(), deliver = std::move(deliver)]() mutable {
        FinderDrawerFileItem item = fileItem(path);
        QMetaObject::invokeMethod(this, [item = std::move(item), deliver = std::move(deliver)] { deliver(item); },
                                  Qt::QueuedConnection);
    });
}

FinderDrawerFileItem FinderDrawerThumbnailService::fileItem(const QString& path)
{
    FinderDrawerFileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.id = standardizedPath(path);
    item.name = QFileInfo(path).fileName();
    item.isHidden = item.name.startsWith(QLatin1Char('.'));
    item.iconURL = item.url;
    // Read by the path's bytes; a link's facts are its target's.
    const std::optional<platform::DirectoryEntry> entry = platform::DirectoryListing::entry(path);
    if (!entry)
        return item;
    item.isAlias = entry->isSymbolicLink;
    std::optional<platform::DirectoryEntry> facts = entry;
    if (entry->isSymbolicLink) {
        facts = entry->linkTarget ? platform::DirectoryListing::entry(*entry->linkTarget) : std::nullopt;
        if (entry->linkTarget) {
            item.targetURL = QUrl::fromLocalFile(*entry->linkTarget);
            item.iconURL = *item.targetURL;
        }
    }
    if (!facts)
        return item;
    item.isDirectory = facts->isDirectory;
    if (facts->modifiedAt)
        item.modifiedAt = facts->modifiedAt->toUTC();
    if (facts->isRegularFile)
        item.fileSize = facts->size;
    return item;
}

} // namespace quaymark
