#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/TabHistory/BrowserHistoryMenuService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

namespace {

BrowserHistoryMenuSnapshotStore* g_sharedHistoryStore = nullptr;

int historyThreadPriority(BrowserHistoryTaskPriority priority)
{
    return priority == BrowserHistoryTaskPriority::userInitiated ? 1 : 0;
}

// Runs the work on the pool and its answer on the main thread.
template <typename Result>
void runHistoryWork(BrowserHistoryTaskPriority priority, std::function<Result()> work, std::function<void(Result)> deliver)
{
    SerialQueue::runConcurrently(
        [work = std::move(work), deliver = std::move(deliver)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); },
                Qt::QueuedConnection);
        },
        historyThreadPriority(priority));
}

} // namespace

BrowserHistoryMenuSnapshotStore::BrowserHistoryMenuSnapshotStore(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
    if (!m_deps.clock)
        m_deps.clock = &SystemClock::shared();
    if (!m_deps.isAccessibilityTrusted)
        m_deps.isAccessibilityTrusted = [] { return false; };
}

BrowserHistoryMenuSnapshotStore::~BrowserHistoryMenuSnapshotStore()
{
    if (g_sharedHistoryStore == this)
        g_sharedHistoryStore = nullptr;
}

BrowserHistoryMenuSnapshotStore::Dependencies
BrowserHistoryMenuSnapshotStore::serviceDependencies(std::shared_ptr<platform::Accessibility> accessibility,
                                                     std::shared_ptr<platform::Workspace> workspace)
{
    Dependencies deps;
    const BrowserHistoryMenuService::Dependencies service{accessibility, workspace, nullptr, nullptr};
    deps.loader = [service](qint32 pid, BrowserHistoryTaskPriority priority,
                            std::function<void(BrowserHistoryMenuLoadResult)> deliver) {
        runHistoryWork<BrowserHistoryMenuLoadResult>(
            priority, [service, pid] { return BrowserHistoryMenuService(service).load(pid); }, std::move(deliver));
    };
    deps.performer = [service](BrowserHistoryMenuNode node, BrowserHistoryMenuSnapshot snapshot, qint32 pid,
                               std::function<void(BrowserHistoryMenuActionResult)> deliver) {
        runHistoryWork<BrowserHistoryMenuActionResult>(
            BrowserHistoryTaskPriority::userInitiated,
            [service, node = std::move(node), snapshot = std::move(snapshot), pid] {
                return BrowserHistoryMenuService(service).perform(node, snapshot, pid);
            },
            std::move(deliver));
    };
    deps.isAccessibilityTrusted = [accessibility] { return accessibility && accessibility->isProcessTrusted(); };
    return deps;
}

BrowserHistoryMenuSnapshotStore* BrowserHistoryMenuSnapshotStore::shared()
{
    return g_sharedHistoryStore;
}

void BrowserHistoryMenuSnapshotStore::installShared(BrowserHistoryMenuSnapshotStore* store)
{
    g_sharedHistoryStore = store;
}

std::optional<BrowserHistoryMenuSnapshot> BrowserHistoryMenuSnapshotStore::snapshot(const RunningAppInfo& app) const
{
    const auto it = m_snapshots.constFind(Key{app.id, app.pid});
    return it == m_snapshots.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QDateTime> BrowserHistoryMenuSnapshotStore::loadedAt(const RunningAppInfo& app) const
{
    const auto it = m_loadedAt.constFind(Key{app.id, app.pid});
    return it == m_loadedAt.cend() ? std::nullopt : std::optional(*it);
}

bool BrowserHistoryMenuSnapshotStore::isLoading(const QString& appID, qint32 pid) const
{
    return m_inFlight.contains(Key{appID, pid});
}

void BrowserHistoryMenuSnapshotStore::requestLatest(const RunningAppInfo& app, bool force, BrowserHistoryTaskPriority priority,
                                                    LoadCompletion completion)
{
    const Key key{app.id, app.pid};
    const auto stored = m_snapshots.constFind(key);
    const auto date = m_loadedAt.constFind(key);
    if (!force && stored != m_snapshots.cend() && date != m_loadedAt.cend()
        && date->msecsTo(m_deps.clock->now()) < refreshInterval.count()) {
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion), snapshot = *stored] { completion(snapshot); }, Qt::QueuedConnection);
        return;
    }
    request(app.id, app.pid, priority, std::move(completion));
}

void BrowserHistoryMenuSnapshotStore::prefetch(const RunningAppInfo& app, bool force)
{
    if (!app.isRunning || !BrowserHistoryMenuPolicy::supports(app.bundleIdentifier, app.bundleURL)
        || !m_deps.isAccessibilityTrusted())
        return;
    const auto date = m_loadedAt.constFind(Key{app.id, app.pid});
    if (!force && date != m_loadedAt.cend() && date->msecsTo(m_deps.clock->now()) < refreshInterval.count())
        return;
    request(app.id, app.pid, BrowserHistoryTaskPriority::utility, {});
}

void BrowserHistoryMenuSnapshotStore::request(const QString& appID, qint32 pid, BrowserHistoryTaskPriority priority,
                                              LoadCompletion completion)
{
    const Key key{appID, pid};
    if (const auto running = m_inFlight.constFind(key); running != m_inFlight.cend()) {
        if (completion)
            (*running)->waiters.append(std::move(completion));
        return;
    }
    std::optional<BrowserHistoryMenuSnapshot> previous;
    if (const auto it = m_snapshots.constFind(key); it != m_snapshots.cend())
        previous = *it;
    auto load = std::make_shared<Load>();
    if (completion)
        load->waiters.append(std::move(completion));
    m_inFlight.insert(key, load);
    if (!m_deps.loader) {
        finish(key, load, std::unexpected(BrowserHistoryMenuFailure::menuUnavailable), previous);
        return;
    }
    QPointer<BrowserHistoryMenuSnapshotStore> self(this);
    m_deps.loader(pid, priority, [self, key, load, previous](BrowserHistoryMenuLoadResult result) {
        if (self)
            self->finish(key, load, std::move(result), previous);
    });
}

void BrowserHistoryMenuSnapshotStore::finish(const Key& key, const std::shared_ptr<Load>& load,
                                             BrowserHistoryMenuLoadResult result,
                                             const std::optional<BrowserHistoryMenuSnapshot>& previous)
{
    if (result)
        result = preferringComplete(std::move(*result), previous);
    // Only the load the store still waits for is stored: a pruned instance (the browser quit)
    // stays forgotten, and so does one whose load a later prune and request replaced.
    const auto current = m_inFlight.constFind(key);
    if (current != m_inFlight.cend() && *current == load) {
        m_inFlight.remove(key);
        if (result) {
            m_snapshots.insert(key, *result);
            m_loadedAt.insert(key, m_deps.clock->now());
        }
    }
    const QList<LoadCompletion> waiters = std::move(load->waiters);
    load->waiters.clear();
    for (const auto& waiter : waiters)
        waiter(result);
}

void BrowserHistoryMenuSnapshotStore::prune(const QList<RunningAppInfo>& keeping)
{
    QSet<Key> kept;
    for (const auto& app : keeping) {
        if (app.isRunning)
            kept.insert(Key{app.id, app.pid});
    }
    for (auto it = m_snapshots.begin(); it != m_snapshots.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_snapshots.erase(it);
    for (auto it = m_loadedAt.begin(); it != m_loadedAt.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_loadedAt.erase(it);
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_inFlight.erase(it);
}

void BrowserHistoryMenuSnapshotStore::perform(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot,
                                              qint32 pid, ActionCompletion completion)
{
    if (!m_deps.performer) {
        completion(std::unexpected(BrowserHistoryMenuFailure::actionFailed));
        return;
    }
    m_deps.performer(node, snapshot, pid, [completion = std::move(completion)](BrowserHistoryMenuActionResult result) {
        completion(result);
    });
}

BrowserHistoryMenuSnapshot BrowserHistoryMenuSnapshotStore::preferringComplete(BrowserHistoryMenuSnapshot loaded,
                                                                             const std::optional<BrowserHistoryMenuSnapshot>& previous)
{
    if (previous && !loaded.hasTopLevelSeparator() && previous->hasTopLevelSeparator())
        return *previous;
    return loaded;
}

} // namespace quaymark
