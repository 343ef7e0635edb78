#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"

#include "Services/TabPreviews/BrowserTabPreviewRecorderTasks.hpp"
#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"

#include <algorithm>

namespace quaymark {

using tab_preview_recording::FutureResult;
using tab_preview_recording::recorderIdentity;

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
    m_applied.reset();
    m_lastFrontWindow.reset();
    m_lastPicturesByWindow.clear();
    m_frontAfterUnpictured.clear();
    m_activeKeysByWindow.clear();
    m_latestTargetsByKey.clear();
    m_latestTargetsByIdentity.clear();
    m_lastTitleRefreshAtByIdentity.clear();
    m_lastCaptureRequestAtByIdentity.clear();
    m_lastScrollAtByIdentity.clear();
    m_privateStateByIdentity.clear();
    // Forgotten with the other per-tab maps, so the counts cannot grow over the program's life.
    m_blankRetryCountByIdentity.clear();
    m_loadingRetryCountByIdentity.clear();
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
    if (!m_isRunning || m_permissionRefreshTask)
        return;
    if (m_deps.readScreenRecordingInPlace)
        if (const std::optional<bool> effective = m_deps.readScreenRecordingInPlace()) {
            applyScreenRecordingEffective(*effective);
            return;
        }
    if (!m_deps.readScreenRecordingEffective)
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
    m_applied.reset();
}

void BrowserTabPreviewRecorder::cancelCaptureTasks()
{
    // Taken out first: a cancelled task resumes at once and ends by leaving the map.
    const QHash<BrowserTabPreviewKey, std::shared_ptr<Run>> tasks = std::exchange(m_captureTasks, {});
    for (const auto& run : tasks)
        cancel(run);
}

// MARK: Snapshots

void BrowserTabPreviewRecorder::windowListChanged()
{
    if (m_windowListCheckQueued)
        return;
    m_windowListCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.expired())
                return;
            m_windowListCheckQueued = false;
            if (m_isRunning && m_permissionEffective && m_runtimeState == BrowserTabPreviewRuntimeState::collecting && m_applied)
                finishIngest(*m_applied, m_activeKeysByWindow, {}, true);
        },
        Qt::QueuedConnection);
}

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
    if (snapshot.completeness == BrowserTabPreviewSnapshotCompleteness::failed) {
        log(QStringLiteral("Browser tab preview snapshot: %1 targets, completeness %2, source %3")
                .arg(snapshot.targets.size())
                .arg(toRaw(snapshot.completeness), toRaw(snapshot.source)));
        return;
    }
    const bool complete = snapshot.completeness == BrowserTabPreviewSnapshotCompleteness::complete;

    // The same targets as the snapshot before: every map already holds what they would put there,
    // and no title changed.
    if (m_applied && m_applied->completeness == snapshot.completeness && m_applied->targets == snapshot.targets) {
        ++m_repeatedSnapshots;
        if (complete)
            pruneToIdentities(m_applied->identities);
        finishIngest(*m_applied, m_activeKeysByWindow, {}, true);
        return;
    }
    ++m_appliedSnapshots;
    log(QStringLiteral("Browser tab preview snapshot: %1 targets, completeness %2, source %3")
            .arg(snapshot.targets.size())
            .arg(toRaw(snapshot.completeness), toRaw(snapshot.source)));

    AppliedSnapshot applied;
    applied.targets = snapshot.targets;
    applied.completeness = snapshot.completeness;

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
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        const QString identity = recorderIdentity(target.key);
        byKey.insert(target.key, target);
        byIdentity.insert(identity, target);
        applied.identities.insert(identity);
    }
    if (complete) {
        m_latestTargetsByKey = byKey;
        m_latestTargetsByIdentity = byIdentity;
    } else {
        m_latestTargetsByKey.insert(byKey);
        m_latestTargetsByIdentity.insert(byIdentity);
    }

    // Forgetting tabs that are gone.
    if (complete)
        pruneToIdentities(applied.identities);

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

    QSet<quint32> windows;
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        windows.insert(target.windowID);
        if (BrowserTabPreviewTargetText::isWebPage(target)) {
            applied.webPages.append(target);
            applied.webPageIdentities.append(recorderIdentity(target.key));
            applied.webPageKeys.insert(target.key);
        }
    }

    // The active web page of each window.
    const QHash<quint32, BrowserTabPreviewKey> previousActiveKeys = m_activeKeysByWindow;
    if (complete) {
        m_activeKeysByWindow.removeIf([&windows](const auto& entry) { return !windows.contains(entry.key()); });
        m_lastPicturesByWindow.removeIf([&windows](const auto& entry) { return !windows.contains(entry.key()); });
        m_frontAfterUnpictured.removeIf([&windows](const auto& entry) { return !windows.contains(entry.key()); });
    }
    for (const quint32 window : std::as_const(windows)) {
        const auto active = std::find_if(applied.webPages.cbegin(), applied.webPages.cend(),
                                         [window](const BrowserTabPreviewTarget& t) { return t.windowID == window && t.isActive; });
        if (active != applied.webPages.cend())
            m_activeKeysByWindow.insert(window, active->key);
        else
            m_activeKeysByWindow.remove(window);
    }

    for (auto it = m_activeKeysByWindow.cbegin(); it != m_activeKeysByWindow.cend(); ++it) {
        const auto previous = previousActiveKeys.constFind(it.key());
        if (previous != previousActiveKeys.cend() && *previous == it.value())
            continue;
        if (previous != previousActiveKeys.cend()) {
            const QString before = recorderIdentity(*previous);
            const QList<WindowPicture> pictures = m_lastPicturesByWindow.value(it.key());
            if (std::none_of(pictures.cbegin(), pictures.cend(), [&](const WindowPicture& p) { return p.identity == before; }))
                m_frontAfterUnpictured.insert(it.key(), recorderIdentity(it.value()));
            else
                m_frontAfterUnpictured.remove(it.key());
        }
        log(QStringLiteral("Browser tab preview active tab of window %1: %2 (%3)")
                .arg(it.key())
                .arg(recorderIdentity(it.value()), it.value().navigationFingerprint));
    }
    m_applied = std::move(applied);
    finishIngest(*m_applied, previousActiveKeys, retitled);
}

void BrowserTabPreviewRecorder::pruneToIdentities(const QSet<QString>& identities)
{
    const auto prune = [&identities](auto& map) {
        map.removeIf([&identities](const auto& entry) { return !identities.contains(entry.key()); });
    };
    prune(m_privateStateByIdentity);
    prune(m_lastTitleRefreshAtByIdentity);
    prune(m_lastCaptureRequestAtByIdentity);
    prune(m_lastScrollAtByIdentity);
    prune(m_blankRetryCountByIdentity);
    prune(m_loadingRetryCountByIdentity);
    for (QList<WindowPicture>& pictures : m_lastPicturesByWindow)
        pictures.removeIf([&identities](const WindowPicture& picture) { return !identities.contains(picture.identity); });
}

void BrowserTabPreviewRecorder::finishIngest(const AppliedSnapshot& applied,
                                             const QHash<quint32, BrowserTabPreviewKey>& previousActiveKeys,
                                             const QSet<QString>& retitled, bool repeated)
{
    // Tabs whose identity changed keep their earlier picture when exactly one matches (the cache
    // may have changed since the same targets came last).
    if (!applied.targets.isEmpty() && m_deps.cache && !m_deps.cache->isReconciled(applied.webPages)) {
        ++m_reconcileRequests;
        m_deps.cache->reconcile(applied.webPages);
    }

    if (applied.completeness == BrowserTabPreviewSnapshotCompleteness::complete) {
        QList<BrowserTabPreviewKey> gone;
        for (auto it = m_captureTasks.cbegin(); it != m_captureTasks.cend(); ++it)
            if (!applied.webPageKeys.contains(it.key()))
                gone.append(it.key());
        for (const BrowserTabPreviewKey& key : std::as_const(gone))
            cancel(m_captureTasks.take(key));
    }

    if (repeated && frontmostCheckFindsNothing(applied))
        return;
    scheduleFrontmostWindowCheck(applied.webPages, previousActiveKeys, retitled);
}

bool BrowserTabPreviewRecorder::frontmostCheckFindsNothing(const AppliedSnapshot& applied) const
{
    const std::optional<qint32> front = frontmostProcess();
    if (!front)
        return false;
    // Only the window found in front can be captured, while it still is.
    const bool frontKnown = m_lastFrontWindow && m_lastFrontWindow->pid == *front && m_deps.windowListChanges
        && m_deps.windowListChanges() == m_lastFrontWindow->windowListChanges;
    const quint32 inFront = frontKnown ? m_lastFrontWindow->window : 0;
    for (qsizetype i = 0; i < applied.webPages.size(); ++i) {
        const BrowserTabPreviewTarget& target = applied.webPages.at(i);
        if (target.ownerPID != *front || !target.isActive || (frontKnown && target.windowID != inFront))
            continue;
        const QString& identity = applied.webPageIdentities.at(i);
        const auto active = m_activeKeysByWindow.constFind(target.windowID);
        if (active == m_activeKeysByWindow.cend() || *active != target.key ||
            !m_lastCaptureRequestAtByIdentity.contains(identity) || m_lastScrollAtByIdentity.contains(identity))
            return false;
    }
    return true;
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

// MARK: Cached pictures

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
