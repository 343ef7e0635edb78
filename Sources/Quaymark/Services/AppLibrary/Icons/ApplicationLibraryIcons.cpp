#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconPreloadPolicy.hpp"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace quaymark {

struct ApplicationLibraryIcons::IconLoadRun {
    quint64 generation = 0;
    QList<LoadedLaunchpadIcon> batch;
    QList<LaunchpadIconTarget> unapplied; // taken, their icons not yet published
    bool renderedInBatch = false;
    std::atomic<bool> cancelled{false}; // read by the job off the main thread
};

ApplicationLibraryIcons::ApplicationLibraryIcons(std::shared_ptr<ApplicationIconLoader> loader, Scheduler& scheduler,
                                                 Executor executor, QObject* parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_scheduler(scheduler)
    , m_executor(std::move(executor))
{
    if (!m_executor) {
        m_queue = std::make_unique<SerialQueue>(QStringLiteral("Quaymark.ApplicationIcons"));
        m_executor = [queue = m_queue.get()](std::function<void()> job) { queue->async(std::move(job)); };
    }
}

ApplicationLibraryIcons::~ApplicationLibraryIcons()
{
    cancelRun();
    m_queue.reset();
}

void ApplicationLibraryIcons::cancelRun()
{
    if (m_iconLoadTask)
        m_iconLoadTask->cancelled = true;
    m_iconLoadTask.reset();
    m_pause.cancel();
}

void ApplicationLibraryIcons::catalogueRefreshStarted()
{
    ++m_iconLoadGeneration;
    if (m_iconLoadTask)
        m_pendingBeforeRefresh.append(m_iconLoadTask->unapplied);
    cancelRun();
    for (const QString& id : pendingOrder())
        m_pendingBeforeRefresh.append(LaunchpadIconTarget{id, m_pendingIconTargets.value(id)});
    m_pendingIconTargets.clear();
    m_pendingIconTargetOrder.clear();
    m_pendingIconTargetIndex = 0;
}

QHash<QString, QImage> ApplicationLibraryIcons::catalogueRefreshFinished(const QList<LaunchpadAppInfo>& published)
{
    QHash<QString, QImage> retained = ApplicationIconPreloadPolicy::retainedIcons(published);
    m_iconCache.clear();
    m_pendingBeforeRefresh.clear();
    return retained;
}

void ApplicationLibraryIcons::catalogueChangeFollowed(const QList<LaunchpadAppInfo>& published, const QList<LaunchpadAppInfo>& changedRows,
                                                      const QSet<QString>& changedIDs, const QList<LaunchpadAppInfo>& gone)
{
    for (const QString& id : changedIDs)
        m_iconCache.remove(id);
    QSet<QString> goneIDs;
    for (const LaunchpadAppInfo& app : gone) {
        m_iconCache.remove(app.id);
        goneIDs.insert(app.id);
    }
    const QList<LaunchpadIconTarget> waiting = std::exchange(m_pendingBeforeRefresh, {});
    // No catalogue told yet: the whole list is, as a preload tells it.
    if (m_retainedURLs.isEmpty() || published.isEmpty()) {
        preloadIcons(published);
        return;
    }
    for (const LaunchpadAppInfo& app : gone)
        if (m_retainedURLs.remove(app.appURL) && !m_retainAdded.remove(app.appURL))
            m_retainRemoved.insert(app.appURL);
    // The unchanged rows' icons still to load keep their turn; the changed rows' come after.
    for (const LaunchpadIconTarget& target : waiting)
        if (!goneIDs.contains(target.id) && !changedIDs.contains(target.id))
            enqueue(target.id, target.appURL, false);
    // A new application is among those without an icon in memory.
    QList<QUrl> unretained;
    enqueueMissing(changedRows, &unretained);
    for (const QUrl& url : std::as_const(unretained)) {
        m_retainedURLs.insert(url);
        if (!m_retainRemoved.remove(url))
            m_retainAdded.insert(url);
    }
    if (m_catalogueToRetain) {
        // A whole list still waits for the loader: it goes as the catalogue is now.
        m_catalogueToRetain = QList<QUrl>(m_retainedURLs.cbegin(), m_retainedURLs.cend());
        m_retainAdded.clear();
        m_retainRemoved.clear();
    }
    startLoadingOrRetain();
}

void ApplicationLibraryIcons::enqueueMissing(const QList<LaunchpadAppInfo>& apps, QList<QUrl>* unretained)
{
    // Only the applications without an icon are ordered: the stable order of a part is the
    // whole's order restricted to it, and after a change that is the changed entries alone.
    QList<LaunchpadAppInfo> missing;
    for (const LaunchpadAppInfo& app : apps)
        if (!m_iconCache.contains(app.id)) {
            missing.append(app);
            if (unretained && !m_retainedURLs.contains(app.appURL))
                unretained->append(app.appURL);
        }
    for (const LaunchpadAppInfo& app : ApplicationIconPreloadPolicy::orderedApps(missing))
        enqueue(app.id, app.appURL, false);
}

void ApplicationLibraryIcons::startLoadingOrRetain()
{
    if (!m_pendingIconTargets.isEmpty())
        startIconLoadTaskIfNeeded();
    if (!m_iconLoadTask)
        retainCatalogueIfChanged();
}

void ApplicationLibraryIcons::preloadIcons(const QList<LaunchpadAppInfo>& apps)
{
    m_pendingBeforeRefresh.clear();
    QSet<QUrl> urls;
    urls.reserve(apps.size());
    for (const LaunchpadAppInfo& app : apps)
        urls.insert(app.appURL);
    enqueueMissing(apps, nullptr);
    // The disk cache keeps the files of this catalogue only (an empty list is no catalogue),
    // told once the loader is idle.
    if (!urls.isEmpty() && urls != m_retainedURLs) {
        m_retainedURLs = urls;
        m_catalogueToRetain = QList<QUrl>(urls.cbegin(), urls.cend());
        m_retainAdded.clear();
        m_retainRemoved.clear();
    }
    startLoadingOrRetain();
}

void ApplicationLibraryIcons::retainCatalogueIfChanged()
{
    if (m_catalogueToRetain) {
        m_executor([loader = m_loader, list = std::move(*m_catalogueToRetain)] { loader->retainOnly(list); });
        m_catalogueToRetain.reset();
        return;
    }
    if (m_retainAdded.isEmpty() && m_retainRemoved.isEmpty())
        return;
    m_executor([loader = m_loader, added = QList<QUrl>(m_retainAdded.cbegin(), m_retainAdded.cend()),
                removed = QList<QUrl>(m_retainRemoved.cbegin(), m_retainRemoved.cend())] { loader->retainChanges(added, removed); });
    m_retainAdded.clear();
    m_retainRemoved.clear();
}

std::optional<QImage> ApplicationLibraryIcons::requestIcon(const QString& id, const QUrl& appURL)
{
    if (const auto found = m_iconCache.find(id); found != m_iconCache.end()) {
        found->lastUse = ++m_useClock;
        return found->icon;
    }
    enqueue(id, appURL, true);
    if (!m_pendingIconTargets.isEmpty())
        startIconLoadTaskIfNeeded();
    return std::nullopt;
}

void ApplicationLibraryIcons::removeIcons(const QStringList& ids)
{
    for (const QString& id : ids)
        m_iconCache.remove(id);
}

void ApplicationLibraryIcons::enqueue(const QString& id, const QUrl& appURL, bool first)
{
    const bool pending = m_pendingIconTargets.contains(id);
    if (!pending && m_pendingIconTargets.size() >= kPendingTargetLimit)
        return;
    m_pendingIconTargets.insert(id, appURL);
    if (first) {
        // Taken next; a later occurrence of the id finds no target and is passed over.
        m_pendingIconTargetOrder.insert(m_pendingIconTargetIndex, id);
    } else if (!pending) {
        m_pendingIconTargetOrder.append(id);
    }
    if (m_pendingIconTargetOrder.size() > kMaximumOrderLength)
        compactOrder();
}

void ApplicationLibraryIcons::compactOrder()
{
    m_pendingIconTargetOrder = pendingOrder();
    m_pendingIconTargetIndex = 0;
}

QStringList ApplicationLibraryIcons::pendingOrder() const
{
    QStringList order;
    QSet<QString> seen;
    for (qsizetype index = m_pendingIconTargetIndex; index < m_pendingIconTargetOrder.size(); ++index) {
        const QString& id = m_pendingIconTargetOrder.at(index);
        if (m_pendingIconTargets.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            order.append(id);
        }
    }
    return order;
}

std::optional<LaunchpadIconTarget> ApplicationLibraryIcons::nextIconTarget(quint64 generation)
{
    if (generation != m_iconLoadGeneration)
        return std::nullopt;
    while (m_pendingIconTargetIndex < m_pendingIconTargetOrder.size()) {
        const QString id = m_pendingIconTargetOrder.at(m_pendingIconTargetIndex);
        ++m_pendingIconTargetIndex;
        const auto found = m_pendingIconTargets.constFind(id);
        if (found == m_pendingIconTargets.cend())
            continue;
        LaunchpadIconTarget target{id, *found};
        m_pendingIconTargets.erase(found);
        if (m_pendingIconTargetIndex >= m_pendingIconTargetOrder.size()) {
            m_pendingIconTargetOrder.clear();
            m_pendingIconTargetIndex = 0;
        }
        return target;
    }
    m_pendingIconTargetOrder.clear();
    m_pendingIconTargetIndex = 0;
    return std::nullopt;
}

QStringList ApplicationLibraryIcons::evictBeyondLimit(const QSet<QString>& keep)
{
    QStringList evicted;
    const qsizetype excess = m_iconCache.size() - kMemoryIconLimit;
    if (excess <= 0)
        return evicted;
    QList<std::pair<quint64, QString>> uses;
    uses.reserve(m_iconCache.size());
    for (auto it = m_iconCache.cbegin(); it != m_iconCache.cend(); ++it) {
        if (!keep.contains(it.key()))
            uses.append({it->lastUse, it.key()});
    }
    std::sort(uses.begin(), uses.end());
    for (qsizetype index = 0; index < std::min<qsizetype>(excess, uses.size()); ++index) {
        m_iconCache.remove(uses.at(index).second);
        evicted.append(uses.at(index).second);
    }
    return evicted;
}

void ApplicationLibraryIcons::applyIcons(const QList<LoadedLaunchpadIcon>& icons, quint64 generation)
{
    if (generation != m_iconLoadGeneration || icons.isEmpty())
        return;
    QHash<QString, QImage> loaded;
    QSet<QString> keep;
    for (const LoadedLaunchpadIcon& icon : icons) {
        loaded.insert(icon.id, icon.icon);
        m_iconCache.insert(icon.id, CachedIcon{icon.icon, ++m_useClock});
        keep.insert(icon.id);
    }
    const QStringList evicted = evictBeyondLimit(keep);
    Q_EMIT iconsLoaded(loaded, evicted);
}

void ApplicationLibraryIcons::finishIconLoad(const QList<LoadedLaunchpadIcon>& batch, quint64 generation)
{
    if (generation != m_iconLoadGeneration)
        return;
    applyIcons(batch, generation);
    m_iconLoadTask.reset();
    m_pause.cancel();
    if (!m_pendingIconTargets.isEmpty())
        startIconLoadTaskIfNeeded();
    if (!m_iconLoadTask)
        retainCatalogueIfChanged();
}

void ApplicationLibraryIcons::startIconLoadTaskIfNeeded()
{
    if (m_iconLoadTask)
        return;
    auto run = std::make_shared<IconLoadRun>();
    run->generation = m_iconLoadGeneration;
    m_iconLoadTask = run;
    step(run);
}

void ApplicationLibraryIcons::step(const std::shared_ptr<IconLoadRun>& run)
{
    if (run->cancelled)
        return;
    const std::optional<LaunchpadIconTarget> target = nextIconTarget(run->generation);
    if (!target) {
        finishIconLoad(run->batch, run->generation);
        return;
    }
    run->unapplied.append(*target);
    // The job ends before this object does (its queue is drained first), so it may post to it.
    m_executor([this, run, loader = m_loader, target = *target] {
        if (run->cancelled)
            return;
        ApplicationIconLoadResult result = loader->load(target);
        QMetaObject::invokeMethod(
            this, [this, run, id = target.id, result = std::move(result)] { loaded(run, id, result); }, Qt::QueuedConnection);
    });
}

void ApplicationLibraryIcons::loaded(const std::shared_ptr<IconLoadRun>& run, const QString& id,
                                     const ApplicationIconLoadResult& result)
{
    if (run->cancelled || run != m_iconLoadTask)
        return;
    const bool rendered = !result.fromDiskCache;
    run->batch.append(LoadedLaunchpadIcon{id, result.icon});
    if (run->batch.size() >= kBatchSize) {
        applyIcons(run->batch, run->generation);
        run->unapplied.clear();
        const Duration pause = run->renderedInBatch || rendered ? kPauseAfterRenderedBatch : kPauseAfterCachedBatch;
        run->batch.clear();
        run->renderedInBatch = false;
        pauseThenStep(run, pause);
        return;
    }
    if (rendered) {
        run->renderedInBatch = true;
        pauseThenStep(run, kPauseAfterRenderedIcon);
        return;
    }
    step(run);
}

void ApplicationLibraryIcons::pauseThenStep(const std::shared_ptr<IconLoadRun>& run, Duration pause)
{
    m_pause = ScheduledTask(&m_scheduler, m_scheduler.after(pause, this, [this, run] { step(run); }));
}

} // namespace quaymark
