#include "Services/BrowserTabPreviewRecorder.hpp"

#include "Services/BrowserTabPreviewCaptureService.hpp"
#include "Services/BrowserTabPreviewTargetText.hpp"

#include <QFutureWatcher>

#include <algorithm>

namespace quaymark {

namespace {

QString recorderIdentity(const BrowserTabPreviewKey& key)
{
    return BrowserTabPreviewCache::logicalIdentity(key);
}

QString milliseconds(Duration elapsed)
{
    return QString::number(static_cast<double>(elapsed.count()), 'f', 1);
}

// The future's result once it has finished; the fallback when it ended without one (cancelled,
// or its promise dropped).
template <typename T>
struct FutureResult {
    QFuture<T> future;
    T fallback;

    bool await_ready() const noexcept { return future.isFinished() || future.isCanceled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, handle] {
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(future);
    }
    T await_resume() const { return future.resultCount() > 0 ? future.result() : fallback; }
};

} // namespace

// A wait on the scheduler that a cancel ends at once; resumes with whether it ran its course.
struct BrowserTabPreviewRecorder::DelayAwaiter {
    Scheduler* scheduler = nullptr;
    std::shared_ptr<Run> run;
    Duration duration{0};

    bool await_ready() const noexcept { return !scheduler || run->cancelled; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        run->waiting = handle;
        run->timer = scheduler->after(duration, nullptr, [run = run] {
            run->timer = 0;
            if (const std::coroutine_handle<> waiting = std::exchange(run->waiting, {}))
                waiting.resume();
        });
    }
    bool await_resume() const noexcept { return scheduler && !run->cancelled; }
};

// The end of a run (at once when there is none or it has ended).
struct BrowserTabPreviewRecorder::DoneAwaiter {
    std::shared_ptr<Run> run;
    bool await_ready() const noexcept { return !run || run->done; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

BrowserTabPreviewRecorder::BrowserTabPreviewRecorder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_permissionEffective(m_deps.screenRecordingEffective)
{
}

BrowserTabPreviewRecorder::~BrowserTabPreviewRecorder()
{
    // Every task still waiting ends without effect: it finds the recorder gone.
    m_alive.reset();
    stopScrollObservation();
    std::vector<std::shared_ptr<Run>> runs;
    for (const auto& run : std::as_const(m_captureTasks))
        runs.push_back(run);
    for (const auto& run : {m_frontmostWindowTask, m_cacheClearTask, m_cacheIndexLoadTask, m_permissionRefreshTask})
        if (run)
            runs.push_back(run);
    for (const auto& weak : m_untracked)
        if (auto run = weak.lock())
            runs.push_back(run);
    m_captureTasks.clear();
    for (const auto& run : runs) {
        // Those waiting for a capture's end belong to objects that hold this recorder: they are
        // never resumed into it.
        run->waiters.clear();
        cancel(run);
    }
}

Duration BrowserTabPreviewRecorder::now() const
{
    return m_deps.scheduler ? m_deps.scheduler->clock().monotonic() : Duration(0);
}

std::optional<qint32> BrowserTabPreviewRecorder::frontmostProcess() const
{
    return m_deps.frontmostProcess ? m_deps.frontmostProcess() : std::nullopt;
}

void BrowserTabPreviewRecorder::log(const QString& line) const
{
    if (m_deps.log)
        m_deps.log(line);
}

BrowserTabPreviewRecorder::DelayAwaiter BrowserTabPreviewRecorder::delay(const std::shared_ptr<Run>& run, Duration duration)
{
    return DelayAwaiter{m_deps.scheduler, run, duration};
}

void BrowserTabPreviewRecorder::cancel(const std::shared_ptr<Run>& run)
{
    if (!run)
        return;
    run->cancelled = true;
    run->stop.request_stop();
    if (run->timer && m_deps.scheduler)
        m_deps.scheduler->cancel(run->timer);
    run->timer = 0;
    if (const std::coroutine_handle<> waiting = std::exchange(run->waiting, {}))
        waiting.resume();
}

std::shared_ptr<BrowserTabPreviewRecorder::Run> BrowserTabPreviewRecorder::untrackedRun()
{
    std::erase_if(m_untracked, [](const std::weak_ptr<Run>& weak) { return weak.expired(); });
    auto run = std::make_shared<Run>();
    m_untracked.push_back(run);
    return run;
}

void BrowserTabPreviewRecorder::finish(const std::shared_ptr<Run>& run)
{
    run->done = true;
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(run->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

// MARK: Life cycle

void BrowserTabPreviewRecorder::start()
{
    if (m_isRunning) {
        refreshPermission();
        return;
    }
    m_isRunning = true;
    transition(m_permissionEffective ? BrowserTabPreviewRuntimeState::collecting
                                     : BrowserTabPreviewRuntimeState::waitingForPermission,
               QStringLiteral("start"));
    refreshPermission();
    startScrollObservation();
    cancel(m_cacheIndexLoadTask);
    auto run = std::make_shared<Run>();
    m_cacheIndexLoadTask = run;
    runIndexLoad(run, m_cacheClearTask);
}

void BrowserTabPreviewRecorder::stop(bool clearCache)
{
    m_isRunning = false;
    cancel(std::exchange(m_permissionRefreshTask, nullptr));
    transition(BrowserTabPreviewRuntimeState::disabled,
               clearCache ? QStringLiteral("stop-requested-clear") : QStringLiteral("stop"));
    ++m_generation;
    ++m_ingestGeneration;
    cancel(std::exchange(m_frontmostWindowTask, nullptr));
    cancel(std::exchange(m_cacheIndexLoadTask, nullptr));
    cancelCaptureTasks();
    m_activeKeysByWindow.clear();
    m_latestTargetsByKey.clear();
    m_latestTargetsByIdentity.clear();
    m_lastTitleRefreshAtByIdentity.clear();
    m_lastCaptureRequestAtByIdentity.clear();
    m_lastScrollAtByIdentity.clear();
    m_privateStateByIdentity.clear();
    // Forgotten with the other per-tab maps, so the counts cannot grow over the program's life.
    m_blankRetryCountByIdentity.clear();
    stopScrollObservation();
    cacheHits = 0;
    cacheMisses = 0;
    m_captureFailures = 0;
    m_captureCancellations = 0;
    if (clearCache)
        clearCacheByUserAction();
}

void BrowserTabPreviewRecorder::clearCacheByUserAction()
{
    cancel(m_cacheClearTask);
    auto run = std::make_shared<Run>();
    m_cacheClearTask = run;
    runClear(run);
}

void BrowserTabPreviewRecorder::transition(BrowserTabPreviewRuntimeState state, const QString& reason)
{
    if (state == m_runtimeState)
        return;
    m_runtimeState = state;
    log(QStringLiteral("Browser tab preview state -> %1, reason %2").arg(toRaw(state), reason));
    Q_EMIT runtimeStateChanged(state);
}

QCoro::Task<void> BrowserTabPreviewRecorder::runIndexLoad(std::shared_ptr<Run> run, std::shared_ptr<Run> clearing)
{
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<BrowserTabPreviewRecorderCache> cache = m_deps.cache;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    DoneAwaiter cleared{std::move(clearing)};
    co_await cleared;
    if (alive.expired() || run->cancelled || !cache)
        co_return;
    QCoro::Task<void> loading = cache->loadIndex();
    co_await loading;
    run->done = true;
    if (alive.expired() || run->cancelled)
        co_return;
    if (m_cacheIndexLoadTask == run)
        m_cacheIndexLoadTask.reset();
}

QCoro::Task<void> BrowserTabPreviewRecorder::runClear(std::shared_ptr<Run> run)
{
    const std::weak_ptr<int> alive = m_alive;
    if (const std::shared_ptr<BrowserTabPreviewRecorderCache> cache = m_deps.cache) {
        QCoro::Task<void> clearing = cache->clear();
        co_await clearing;
    }
    // An index load started meanwhile waits for this end, cancelled or not.
    finish(run);
    if (alive.expired() || run->cancelled)
        co_return;
    if (m_cacheClearTask == run)
        m_cacheClearTask.reset();
}

// MARK: Permission

void BrowserTabPreviewRecorder::refreshPermission()
{
    if (!m_isRunning || m_permissionRefreshTask || !m_deps.readScreenRecordingEffective)
        return;
    auto run = std::make_shared<Run>();
    m_permissionRefreshTask = run;
    runPermissionRefresh(run);
}

QCoro::Task<void> BrowserTabPreviewRecorder::runPermissionRefresh(std::shared_ptr<Run> run)
{
    const std::weak_ptr<int> alive = m_alive;
    FutureResult<bool> reading{m_deps.readScreenRecordingEffective(), false};
    const bool effective = co_await reading;
    run->done = true;
    if (alive.expired() || run->cancelled)
        co_return;
    if (m_permissionRefreshTask == run)
        m_permissionRefreshTask.reset();
    applyScreenRecordingEffective(effective);
}

void BrowserTabPreviewRecorder::applyScreenRecordingEffective(bool effective)
{
    if (effective == m_permissionEffective)
        return;
    m_permissionEffective = effective;
    // Gaining the permission changes nothing here: the next snapshot moves the state on.
    if (m_isRunning && !effective) {
        cancelPendingCaptureWork();
        transition(BrowserTabPreviewRuntimeState::waitingForPermission, QStringLiteral("permission"));
    }
    Q_EMIT screenRecordingEffectiveChanged(effective);
}

void BrowserTabPreviewRecorder::cancelPendingCaptureWork()
{
    ++m_generation;
    ++m_ingestGeneration;
    cancel(std::exchange(m_frontmostWindowTask, nullptr));
    cancelCaptureTasks();
    m_lastScrollAtByIdentity.clear();
}

void BrowserTabPreviewRecorder::cancelCaptureTasks()
{
    // Taken out first: a cancelled task resumes at once and ends by leaving the map.
    const QHash<BrowserTabPreviewKey, std::shared_ptr<Run>> tasks = std::exchange(m_captureTasks, {});
    for (const auto& run : tasks)
        cancel(run);
}

// MARK: Snapshots

void BrowserTabPreviewRecorder::ingest(const BrowserTabPreviewSnapshot& snapshot)
{
    if (!m_isRunning)
        return;
    if (!m_permissionEffective) {
        if (m_runtimeState != BrowserTabPreviewRuntimeState::waitingForPermission) {
            cancelPendingCaptureWork();
            transition(BrowserTabPreviewRuntimeState::waitingForPermission, QStringLiteral("permission"));
        }
        return;
    }
    if (m_runtimeState != BrowserTabPreviewRuntimeState::collecting)
        transition(BrowserTabPreviewRuntimeState::collecting, QStringLiteral("snapshot-received"));
    log(QStringLiteral("Browser tab preview snapshot: %1 targets, completeness %2, source %3")
            .arg(snapshot.targets.size())
            .arg(toRaw(snapshot.completeness), toRaw(snapshot.source)));
    if (snapshot.completeness == BrowserTabPreviewSnapshotCompleteness::failed)
        return;
    const bool complete = snapshot.completeness == BrowserTabPreviewSnapshotCompleteness::complete;

    // Retitled tabs, against the targets known before this snapshot.
    QSet<QString> retitled;
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        const QString identity = recorderIdentity(target.key);
        const auto known = m_latestTargetsByIdentity.constFind(identity);
        if (known != m_latestTargetsByIdentity.cend() && known->title != target.title)
            retitled.insert(identity);
    }

    // Latest targets; a repeated key or identity: the later target wins.
    QHash<BrowserTabPreviewKey, BrowserTabPreviewTarget> byKey;
    QHash<QString, BrowserTabPreviewTarget> byIdentity;
    QSet<QString> identities;
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        const QString identity = recorderIdentity(target.key);
        byKey.insert(target.key, target);
        byIdentity.insert(identity, target);
        identities.insert(identity);
    }
    if (complete) {
        m_latestTargetsByKey = byKey;
        m_latestTargetsByIdentity = byIdentity;
    } else {
        m_latestTargetsByKey.insert(byKey);
        m_latestTargetsByIdentity.insert(byIdentity);
    }

    // Forgetting tabs that are gone.
    if (complete) {
        const auto prune = [&identities](auto& map) {
            map.removeIf([&identities](const auto& entry) { return !identities.contains(entry.key()); });
        };
        prune(m_privateStateByIdentity);
        prune(m_lastTitleRefreshAtByIdentity);
        prune(m_lastCaptureRequestAtByIdentity);
        prune(m_lastScrollAtByIdentity);
        prune(m_blankRetryCountByIdentity);
    }

    // Tabs that moved between private and ordinary windows.
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        const QString identity = recorderIdentity(target.key);
        const auto known = m_privateStateByIdentity.constFind(identity);
        if (known != m_privateStateByIdentity.cend() && *known != target.isPrivate) {
            cancel(m_captureTasks.take(target.key));
            // Nothing of a tab now in a private window stays in the cache, in memory or on disk.
            if (target.isPrivate && m_deps.cache)
                m_deps.cache->removeIdentity(identity);
        }
        m_privateStateByIdentity.insert(identity, target.isPrivate);
    }

    QList<BrowserTabPreviewTarget> webPages;
    QSet<BrowserTabPreviewKey> webPageKeys;
    QSet<quint32> windows;
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        windows.insert(target.windowID);
        if (BrowserTabPreviewTargetText::isWebPage(target)) {
            webPages.append(target);
            webPageKeys.insert(target.key);
        }
    }

    // The active web page of each window.
    const QHash<quint32, BrowserTabPreviewKey> previousActiveKeys = m_activeKeysByWindow;
    if (complete)
        m_activeKeysByWindow.removeIf([&windows](const auto& entry) { return !windows.contains(entry.key()); });
    for (const quint32 window : std::as_const(windows)) {
        const auto active = std::find_if(webPages.cbegin(), webPages.cend(), [window](const BrowserTabPreviewTarget& t) {
            return t.windowID == window && t.isActive;
        });
        if (active != webPages.cend())
            m_activeKeysByWindow.insert(window, active->key);
        else
            m_activeKeysByWindow.remove(window);
    }

    // Tabs whose identity changed keep their earlier picture when exactly one matches.
    if (!snapshot.targets.isEmpty() && m_deps.cache)
        m_deps.cache->reconcile(webPages);

    if (complete) {
        QList<BrowserTabPreviewKey> gone;
        for (auto it = m_captureTasks.cbegin(); it != m_captureTasks.cend(); ++it)
            if (!webPageKeys.contains(it.key()))
                gone.append(it.key());
        for (const BrowserTabPreviewKey& key : std::as_const(gone))
            cancel(m_captureTasks.take(key));
    }

    scheduleFrontmostWindowCheck(webPages, previousActiveKeys, retitled);
}

// MARK: Scrolling

void BrowserTabPreviewRecorder::startScrollObservation()
{
    if (m_scrollMonitor || !m_deps.eventMonitor)
        return;
    m_scrollMonitor = m_deps.eventMonitor->addGlobalMonitor(
        platform::eventMask(platform::GlobalEventType::ScrollWheel),
        [this, alive = std::weak_ptr<int>(m_alive)](const platform::GlobalEvent&) {
            if (!alive.expired())
                markScrolledPages();
        });
}

void BrowserTabPreviewRecorder::stopScrollObservation()
{
    if (const std::optional<platform::EventMonitor::Token> token = std::exchange(m_scrollMonitor, std::nullopt);
        token && m_deps.eventMonitor)
        m_deps.eventMonitor->removeMonitor(*token);
}

void BrowserTabPreviewRecorder::markScrolledPages()
{
    if (!m_isRunning || !m_permissionEffective)
        return;
    if (m_runtimeState != BrowserTabPreviewRuntimeState::collecting &&
        m_runtimeState != BrowserTabPreviewRuntimeState::panelHidden)
        return;
    const std::optional<qint32> front = frontmostProcess();
    if (!front)
        return;
    const Duration at = now();
    for (auto it = m_activeKeysByWindow.cbegin(); it != m_activeKeysByWindow.cend(); ++it) {
        const auto target = m_latestTargetsByKey.constFind(it.value());
        if (target == m_latestTargetsByKey.cend() || target->ownerPID != *front || !target->isActive ||
            !BrowserTabPreviewTargetText::isWebPage(*target))
            continue;
        m_lastScrollAtByIdentity.insert(recorderIdentity(it.value()), at);
    }
}

// MARK: Deciding

void BrowserTabPreviewRecorder::scheduleFrontmostWindowCheck(const QList<BrowserTabPreviewTarget>& webPages,
                                                             const QHash<quint32, BrowserTabPreviewKey>& previousActiveKeys,
                                                             const QSet<QString>& retitled)
{
    const std::optional<qint32> front = frontmostProcess();
    FrontmostCheck check;
    check.frontmostPID = front.value_or(0);
    if (front) {
        for (const BrowserTabPreviewTarget& target : webPages)
            if (target.ownerPID == *front)
                check.windows.insert(target.windowID);
    }
    ++m_ingestGeneration;
    cancel(std::exchange(m_frontmostWindowTask, nullptr));
    if (!front || check.windows.isEmpty() || !m_deps.activeWindowID)
        return;
    check.ingestGeneration = m_ingestGeneration;
    check.webPages = webPages;
    check.previousActiveKeys = previousActiveKeys;
    check.retitled = retitled;
    auto run = std::make_shared<Run>();
    m_frontmostWindowTask = run;
    runFrontmostWindowCheck(run, std::move(check));
}

QCoro::Task<void> BrowserTabPreviewRecorder::runFrontmostWindowCheck(std::shared_ptr<Run> run, FrontmostCheck check)
{
    const std::weak_ptr<int> alive = m_alive;
    FutureResult<std::optional<quint32>> asking{m_deps.activeWindowID(check.windows), std::nullopt};
    const std::optional<quint32> active = co_await asking;
    run->done = true;
    if (alive.expired() || run->cancelled || !m_isRunning || m_ingestGeneration != check.ingestGeneration)
        co_return;
    const std::optional<qint32> front = frontmostProcess();
    if (!front || *front != check.frontmostPID || !active)
        co_return;
    const auto target = std::find_if(check.webPages.cbegin(), check.webPages.cend(), [&](const BrowserTabPreviewTarget& t) {
        return t.ownerPID == check.frontmostPID && t.windowID == *active && t.isActive;
    });
    if (target == check.webPages.cend())
        co_return;
    const auto previous = check.previousActiveKeys.constFind(*active);
    const std::optional<BrowserTabPreviewKey> previousKey =
        previous != check.previousActiveKeys.cend() ? std::optional(*previous) : std::nullopt;
    if (shouldCapture(*target, previousKey, check.retitled))
        captureIfNeeded(*target, 0);
}

bool BrowserTabPreviewRecorder::shouldCapture(const BrowserTabPreviewTarget& target,
                                              const std::optional<BrowserTabPreviewKey>& previousActiveKey,
                                              const QSet<QString>& titleChangedIdentities)
{
    const QString identity = recorderIdentity(target.key);
    const Duration at = now();
    // The tab just became its window's active tab.
    if (!previousActiveKey || *previousActiveKey != target.key) {
        m_blankRetryCountByIdentity.remove(identity);
        return true;
    }
    const auto requested = m_lastCaptureRequestAtByIdentity.constFind(identity);
    if (requested == m_lastCaptureRequestAtByIdentity.cend())
        return true;
    if (titleChangedIdentities.contains(identity)) {
        const auto refreshed = m_lastTitleRefreshAtByIdentity.constFind(identity);
        if (refreshed == m_lastTitleRefreshAtByIdentity.cend() || at - *refreshed >= titleRefreshMinimumInterval) {
            m_lastTitleRefreshAtByIdentity.insert(identity, at);
            return true;
        }
    }
    const auto scrolled = m_lastScrollAtByIdentity.constFind(identity);
    if (scrolled == m_lastScrollAtByIdentity.cend() || at - *scrolled < scrollSettleTime)
        return false;
    return at - *requested >= scrollCaptureMinimumInterval;
}

void BrowserTabPreviewRecorder::captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt)
{
    if (!m_isRunning || !m_permissionEffective || !target.isActive || !BrowserTabPreviewTargetText::isWebPage(target))
        return;
    const std::optional<qint32> front = frontmostProcess();
    if (!front || *front != target.ownerPID || m_captureTasks.contains(target.key))
        return;
    const QString identity = recorderIdentity(target.key);
    m_lastCaptureRequestAtByIdentity.insert(identity, now());
    m_lastScrollAtByIdentity.remove(identity);
    auto run = std::make_shared<Run>();
    m_captureTasks.insert(target.key, run);
    runCapture(run, target.key, target, m_generation, retryAttempt);
}

// MARK: Capturing

QCoro::Task<void> BrowserTabPreviewRecorder::runCapture(std::shared_ptr<Run> run, BrowserTabPreviewKey key,
                                                        BrowserTabPreviewTarget target, quint64 generation, int attempt)
{
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<BrowserTabPreviewCaptureService> service = m_deps.captureService;
    const std::shared_ptr<BrowserTabPreviewRecorderCache> cache = m_deps.cache;
    const QString identity = recorderIdentity(key);
    const Duration startedAt = now();

    DelayAwaiter waiting = delay(run, captureDelay);
    const bool waited = co_await waiting;
    if (alive.expired())
        co_return;
    if (!waited || !isCurrentCapture(run, key, target, generation)) {
        ++m_captureCancellations;
        endCapture(run, key);
        co_return;
    }

    QCoro::Task<bool> checking = isActuallyActive(run, target);
    const bool active = co_await checking;
    if (alive.expired())
        co_return;
    if (!active) {
        ++m_captureCancellations;
        retryCaptureIfNeeded(target, generation, attempt);
        endCapture(run, key);
        co_return;
    }

    std::optional<BrowserTabPreviewRecord> record;
    if (service) {
        QCoro::Task<std::optional<BrowserTabPreviewRecord>> capturing =
            service->capture(target, false, false, run->stop.get_token());
        record = co_await capturing;
    }
    if (alive.expired())
        co_return;
    const Duration elapsed = now() - startedAt;
    if (!isCurrentCapture(run, key, target, generation)) {
        ++m_captureCancellations;
        log(QStringLiteral("Browser tab preview capture cancelled after %1 ms").arg(milliseconds(elapsed)));
        endCapture(run, key);
        co_return;
    }
    if (!record) {
        ++m_captureFailures;
        log(QStringLiteral("Browser tab preview capture failed after %1 ms").arg(milliseconds(elapsed)));
        endCapture(run, key);
        co_return;
    }

    // A page not painted yet is taken again a little later, at most twice; a video page outside
    // private windows shows its cover and is never checked.
    const qint64 blankRetries = m_blankRetryCountByIdentity.value(identity, 0);
    const bool showsCover = !target.isPrivate && m_deps.hasVideoID && m_deps.hasVideoID(target.url);
    if (!showsCover && blankRetries < blankRetriesPerTab && m_deps.looksUnready && m_deps.looksUnready(record->image)) {
        m_blankRetryCountByIdentity.insert(identity, blankRetries + 1);
        retryBlankCapture(target, generation);
        endCapture(run, key);
        co_return;
    }

    m_blankRetryCountByIdentity.remove(identity);
    QCoro::Task<void> storing = service->store(*record, target);
    co_await storing;
    BrowserTabPreviewCache::Stats stats;
    if (cache) {
        QCoro::Task<BrowserTabPreviewCache::Stats> counting = cache->stats();
        stats = co_await counting;
    }
    if (alive.expired())
        co_return;
    log(QStringLiteral("Captured active browser tab preview in %1 ms; cache hits %2, misses %3, cache %4 entries / %5 bytes")
            .arg(milliseconds(elapsed))
            .arg(cacheHits)
            .arg(cacheMisses)
            .arg(stats.count)
            .arg(stats.cost));
    endCapture(run, key);
}

void BrowserTabPreviewRecorder::endCapture(const std::shared_ptr<Run>& run, const BrowserTabPreviewKey& key)
{
    if (m_captureTasks.value(key) == run)
        m_captureTasks.remove(key);
    finish(run);
}

bool BrowserTabPreviewRecorder::isCurrentCapture(const std::shared_ptr<Run>& run, const BrowserTabPreviewKey& key,
                                                 const BrowserTabPreviewTarget& target, quint64 generation) const
{
    if (run->cancelled || !m_isRunning || !m_permissionEffective || m_generation != generation)
        return false;
    const auto active = m_activeKeysByWindow.constFind(target.windowID);
    if (active == m_activeKeysByWindow.cend() || *active != key)
        return false;
    const auto latest = m_latestTargetsByKey.constFind(key);
    if (latest == m_latestTargetsByKey.cend() || !latest->isActive || latest->key != target.key)
        return false;
    const std::optional<qint32> front = frontmostProcess();
    return front && *front == target.ownerPID;
}

QCoro::Task<bool> BrowserTabPreviewRecorder::isActuallyFrontmostWindow(BrowserTabPreviewTarget target)
{
    const std::optional<qint32> front = frontmostProcess();
    if (!front || *front != target.ownerPID || !m_deps.activeWindowID)
        co_return false;
    FutureResult<std::optional<quint32>> asking{m_deps.activeWindowID(QSet<quint32>{target.windowID}), std::nullopt};
    const std::optional<quint32> active = co_await asking;
    co_return active && *active == target.windowID;
}

QCoro::Task<bool> BrowserTabPreviewRecorder::isActuallyActive(std::shared_ptr<Run> run, BrowserTabPreviewTarget target)
{
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<bool> frontmost = isActuallyFrontmostWindow(target);
    const bool isFrontmost = co_await frontmost;
    if (!isFrontmost || alive.expired())
        co_return false;

    if (target.bundleIdentifier && target.bundleIdentifier->compare(diaBundleIdentifier, Qt::CaseInsensitive) == 0) {
        if (!m_deps.automationAllowed || !m_deps.automationAllowed(diaBundleIdentifier) || !m_deps.focusDiaTab ||
            !m_deps.isDiaTabActive)
            co_return false;
        GenericTabInfo tab;
        tab.id = target.key.tabID;
        tab.ownerPID = target.ownerPID;
        tab.windowID = target.windowID;
        tab.windowFrame = target.windowFrame;
        tab.index = 0;
        tab.title = target.title;
        tab.url = target.url;
        tab.bundleIdentifier = target.bundleIdentifier;
        tab.isPrivate = target.isPrivate;
        tab.iconData = target.faviconData;
        tab.iconIsFallback = false;
        tab.isSelected = true;
        const std::function<QFuture<bool>(GenericTabInfo)> isDiaTabActive = m_deps.isDiaTabActive;
        FutureResult<bool> focusing{m_deps.focusDiaTab(tab), false};
        const bool focused = co_await focusing;
        if (!focused || alive.expired())
            co_return false;
        DelayAwaiter settling = delay(run, diaFocusSettleDelay);
        co_await settling;
        if (alive.expired() || run->cancelled)
            co_return false;
        FutureResult<bool> asking{isDiaTabActive(tab), false};
        const bool active = co_await asking;
        co_return active;
    }

    if (target.key.browserKind == BrowserTabPreviewBrowserKind::chrome) {
        if (!m_deps.isChromeTabActive)
            co_return true;
        FutureResult<bool> asking{m_deps.isChromeTabActive(target.key.tabID), false};
        const bool active = co_await asking;
        co_return active;
    }
    co_return true;
}

// MARK: Retries

void BrowserTabPreviewRecorder::retryCaptureIfNeeded(const BrowserTabPreviewTarget& target, quint64 generation, int attempt)
{
    if (!m_permissionEffective || attempt > maximumRetriedAttempt)
        return;
    runRetry(untrackedRun(), target, generation, attempt);
}

QCoro::Task<void> BrowserTabPreviewRecorder::runRetry(std::shared_ptr<Run> run, BrowserTabPreviewTarget target,
                                                      quint64 generation, int attempt)
{
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<bool> frontmost = isActuallyFrontmostWindow(target);
    const bool isFrontmost = co_await frontmost;
    if (alive.expired() || !isFrontmost)
        co_return;
    DelayAwaiter waiting = delay(run, notActiveRetryDelay);
    co_await waiting;
    if (alive.expired() || run->cancelled || m_generation != generation || !m_isRunning)
        co_return;
    captureIfNeeded(target, attempt + 1);
}

void BrowserTabPreviewRecorder::retryBlankCapture(const BrowserTabPreviewTarget& target, quint64 generation)
{
    runBlankRetry(untrackedRun(), target, generation);
}

QCoro::Task<void> BrowserTabPreviewRecorder::runBlankRetry(std::shared_ptr<Run> run, BrowserTabPreviewTarget target,
                                                           quint64 generation)
{
    const std::weak_ptr<int> alive = m_alive;
    DelayAwaiter waiting = delay(run, blankRetryDelay);
    co_await waiting;
    if (alive.expired() || run->cancelled || m_generation != generation || !m_isRunning)
        co_return;
    captureIfNeeded(target, 0);
}

// MARK: Requests of the drawer and the cards

bool BrowserTabPreviewRecorder::hasCaptureTask(const BrowserTabPreviewTarget& target) const
{
    return m_captureTasks.contains(target.key);
}

QCoro::Task<void> BrowserTabPreviewRecorder::captureTask(BrowserTabPreviewTarget target)
{
    DoneAwaiter ended{m_captureTasks.value(target.key)};
    co_await ended;
}

QCoro::Task<std::optional<QImage>> BrowserTabPreviewRecorder::captureVisibleTabIfMissing(BrowserTabPreviewTarget target)
{
    if (!m_permissionEffective || !target.isActive || !BrowserTabPreviewTargetText::isWebPage(target) ||
        m_captureTasks.contains(target.key) || !m_deps.captureService)
        co_return std::nullopt;
    const std::shared_ptr<BrowserTabPreviewCaptureService> service = m_deps.captureService;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> capturing = service->capture(target, true, true);
    const std::optional<BrowserTabPreviewRecord> record = co_await capturing;
    if (!record)
        co_return std::nullopt;
    co_return record->image;
}

QCoro::Task<std::optional<BrowserTabPreviewRecord>> BrowserTabPreviewRecorder::latestRecord(BrowserTabPreviewTarget target)
{
    const std::shared_ptr<BrowserTabPreviewRecorderCache> cache = m_deps.cache;
    if (!cache)
        co_return std::nullopt;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading = cache->cachedRecord(std::move(target));
    auto result = co_await reading;
    co_return result;
}

QCoro::Task<std::optional<BrowserTabPreviewRecord>> BrowserTabPreviewRecorder::latestRecord(QString url,
                                                                                           QString browserIdentifier)
{
    const std::shared_ptr<BrowserTabPreviewRecorderCache> cache = m_deps.cache;
    if (!cache)
        co_return std::nullopt;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading =
        cache->cachedRecord(std::move(url), std::move(browserIdentifier));
    auto result = co_await reading;
    co_return result;
}

} // namespace quaymark
