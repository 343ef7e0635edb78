#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace quaymark {

namespace {

// Applications whose last window list is kept; the one sampled longest ago goes first.
constexpr int sessionInventoryCacheLimit = 64;
constexpr Duration sessionCacheFreshness = seconds(2.0);
constexpr Duration sessionSettleDelay = seconds(0.12);

QSet<quint32> sessionWindowIDs(const QList<WindowPreviewSnapshot>& list)
{
    QSet<quint32> ids;
    for (const WindowPreviewSnapshot& snapshot : list)
        ids.insert(snapshot.id);
    return ids;
}

bool sessionSameImages(const QHash<quint32, QImage>& a, const QHash<quint32, QImage>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end() || other->cacheKey() != it->cacheKey())
            return false;
    }
    return true;
}

} // namespace

void WindowPreviewSessionModel::WindowTaskSlots::finish(quint32 id, const TaskSlot::Token& token)
{
    auto it = m_slots.find(id);
    if (it == m_slots.end())
        return;
    it->second.clear(token);
    if (it->second.isEmpty())
        m_slots.erase(it);
}

QList<quint32> WindowPreviewSessionModel::WindowTaskSlots::ids() const
{
    QList<quint32> ids;
    for (const auto& entry : m_slots)
        ids.append(entry.first);
    return ids;
}

WindowPreviewSessionModel::WindowPreviewSessionModel(Dependencies dependencies, QObject* parent)
    : WindowPreviewSessionControl(parent)
    , m_deps(std::move(dependencies))
    , m_scheduler(*m_deps.scheduler)
{
    if (!m_deps.executor)
        m_deps.executor = threadPoolExecutor();
    if (!m_deps.thumbnails)
        m_deps.thumbnails = std::make_shared<NoWindowThumbnailProvider>();
    if (!m_deps.beep)
        m_deps.beep = [] { QApplication::beep(); };
}

WindowPreviewSessionModel::~WindowPreviewSessionModel()
{
    *m_alive = false;
}

void WindowPreviewSessionModel::workspaceReaders(Dependencies& dependencies,
                                                 std::shared_ptr<const platform::Workspace> workspace)
{
    dependencies.frontmostApplication = [workspace] { return workspace->frontmostApplication(); };
    dependencies.runningApplications = [workspace] { return workspace->runningApplications(); };
}

WindowPreviewSessionModel::ReadExecutor WindowPreviewSessionModel::threadPoolExecutor()
{
    return [](std::function<void()> read, std::function<void()> resume) {
        SerialQueue::runConcurrently([read = std::move(read), resume = std::move(resume)] {
            read();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
        });
    };
}

std::function<void(PermissionActionRequest)>
WindowPreviewSessionModel::permissionFlowSubmitter(QPointer<PermissionFlowCoordinator> flow)
{
    return [flow](PermissionActionRequest request) {
        if (!flow)
            return;
        flow->setPendingRequest(std::move(request));
        flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    };
}

// MARK: Publishing

void WindowPreviewSessionModel::publishLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::publishStable(bool value)
{
    if (m_isInventoryStable == value)
        return;
    m_isInventoryStable = value;
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::publishSnapshots(QList<WindowPreviewSnapshot> list)
{
    if (m_snapshots == list)
        return;
    m_snapshots = std::move(list);
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::publishThumbnails(QHash<quint32, QImage> map)
{
    if (sessionSameImages(m_thumbnails, map))
        return;
    m_thumbnails = std::move(map);
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::publishPictureNote(quint32 windowID, const QString& note)
{
    QHash<quint32, QString> notes;
    for (const WindowPreviewSnapshot& snapshot : std::as_const(m_snapshots))
        if (const QString kept = snapshot.id == windowID ? note : m_pictureNotes.value(snapshot.id); !kept.isEmpty())
            notes.insert(snapshot.id, kept);
    if (notes == m_pictureNotes)
        return;
    m_pictureNotes = std::move(notes);
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::showActionFailure(const WindowPreviewActionFailure& failure)
{
    m_actionFailure = failure;
    Q_EMIT stateChanged();
    m_actionFailureClear = ScheduledTask(&m_scheduler, m_scheduler.after(actionFailureShownFor, this, [this] {
        m_actionFailure.reset();
        Q_EMIT stateChanged();
    }));
}

void WindowPreviewSessionModel::setAppMenuOpen(bool open)
{
    if (m_isAppMenuOpen == open)
        return;
    m_isAppMenuOpen = open;
    Q_EMIT stateChanged();
}

void WindowPreviewSessionModel::reportWindowCount(const QString& appID, std::optional<int> count)
{
    if (windowCountDidChange)
        windowCountDidChange(appID, count);
}

bool WindowPreviewSessionModel::isListed(quint32 windowID) const
{
    return std::any_of(m_snapshots.begin(), m_snapshots.end(),
                       [windowID](const WindowPreviewSnapshot& snapshot) { return snapshot.id == windowID; });
}

// MARK: Opening, selecting, closing

void WindowPreviewSessionModel::open(const QList<RunningAppInfo>& apps)
{
    m_isPanelOpen = true;
    cancelPrewarm();
    m_hasPresentedDrawer = false;
    setAppMenuOpen(false);

    const std::optional<platform::RunningApplication> frontmost =
        m_deps.frontmostApplication ? m_deps.frontmostApplication() : std::nullopt;
    const RunningAppInfo* chosen = nullptr;
    if (frontmost) {
        for (const RunningAppInfo& app : apps)
            if (app.isRunning && app.pid == frontmost->pid) {
                chosen = &app;
                break;
            }
        if (!chosen && frontmost->hasBundleIdentifier())
            for (const RunningAppInfo& app : apps)
                if (app.isRunning && app.bundleIdentifier == frontmost->bundleIdentifier) {
                    chosen = &app;
                    break;
                }
    }
    if (!chosen)
        for (const RunningAppInfo& app : apps)
            if (app.isRunning && app.isActive) {
                chosen = &app;
                break;
            }
    if (!chosen)
        for (const RunningAppInfo& app : apps)
            if (app.isRunning) {
                chosen = &app;
                break;
            }
    if (!chosen) {
        close();
        return;
    }
    const RunningAppInfo selected = *chosen;
    select(selected, true);
}

WindowPreviewTarget WindowPreviewSessionModel::makeTarget(const RunningAppInfo& app) const
{
    QList<platform::RunningApplication> processes;
    const QList<platform::RunningApplication> running =
        m_deps.runningApplications ? m_deps.runningApplications() : QList<platform::RunningApplication>();
    if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty())
        for (const platform::RunningApplication& process : running)
            if (process.bundleIdentifier == *app.bundleIdentifier)
                processes.append(process);
    if (processes.isEmpty())
        for (const platform::RunningApplication& process : running)
            if (process.pid == app.pid) {
                processes.append(process);
                break;
            }
    WindowPreviewTarget target;
    target.appID = app.id;
    target.name = app.name;
    target.bundleIdentifier = app.bundleIdentifier;
    for (const platform::RunningApplication& process : processes) {
        target.processIDs.insert(process.pid);
        target.isHidden = target.isHidden || process.isHidden;
    }
    return target;
}

void WindowPreviewSessionModel::select(const RunningAppInfo& app, bool forceRefresh)
{
    if (!m_isPanelOpen)
        return;
    const bool wasPrewarmed = m_prewarmedInventoryAppIDs.remove(app.id);
    m_inventoryPrewarmTask.cancel();
    if (m_selectedAppID)
        m_destroyedWindowIDsByAppID.insert(*m_selectedAppID, m_destroyedWindowIDs);

    m_initialInventorySettleTask.cancel();
    const bool force = forceRefresh && !wasPrewarmed;
    m_initialInventorySettlePassesRemaining = force ? 1 : 0;

    publishStable(false);
    m_hasPresentedDrawer = false;
    m_selectedApp = app;
    m_selectedAppID = app.id;
    m_targetName = app.name;
    m_targetIcon = app.icon;
    Q_EMIT stateChanged();

    ++m_generation;
    m_inventoryTask.cancel();
    cancelThumbnailTasks();
    cancelLifecycleTasks();

    m_destroyedWindowIDs = m_destroyedWindowIDsByAppID.value(app.id);

    m_spaceRefreshTask.cancel();
    m_isSpaceTransitioning = false;

    const WindowPreviewTarget target = makeTarget(app);
    if (m_deps.eventSource) {
        std::weak_ptr<bool> alive = m_alive;
        m_deps.eventSource->observe(target.processIDs, [this, alive](const WindowPreviewLifecycleEvent& event) {
            if (auto flag = alive.lock(); flag && *flag)
                recordLifecycleEvent(event);
        });
    }
    auto cached = m_inventoryCache.constFind(app.id);
    updateObservedWindowIDs(cached == m_inventoryCache.constEnd() ? QSet<quint32>() : sessionWindowIDs(cached->snapshots));

    loadInventory(app, force, true);
}

void WindowPreviewSessionModel::loadInventory(const RunningAppInfo& app, bool forceRefresh, bool showsLoading)
{
    m_inventoryTask.cancel();
    const quint64 generation = m_generation;
    if (showsLoading) {
        publishLoading(true);
        auto cached = m_inventoryCache.constFind(app.id);
        if (cached != m_inventoryCache.constEnd()) {
            const InventoryCacheEntry entry = *cached;
            applyInventoryResults(entry.snapshots);
            const qint64 ageMs = entry.sampledAt.msecsTo(m_scheduler.clock().now());
            const bool fresh = ageMs < sessionCacheFreshness.count();
            if (!forceRefresh && entry.isStable && fresh) {
                publishLoading(false);
                publishStable(true);
                m_initialInventorySettlePassesRemaining = 0;
                reportWindowCount(app.id, static_cast<int>(entry.snapshots.size()));
                return;
            }
            reportWindowCount(app.id, static_cast<int>(entry.snapshots.size()));
        } else {
            applyInventoryResults({});
            reportWindowCount(app.id, std::nullopt);
        }
    }
    runInventoryLoad(m_inventoryTask.start(), app, makeTarget(app), generation);
}

QCoro::Task<void> WindowPreviewSessionModel::runInventoryLoad(TaskSlot::Token token, RunningAppInfo app,
                                                              WindowPreviewTarget target, quint64 generation)
{
    InventoryReader reader = m_deps.inventoryReader;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    std::function<WindowPreviewInventoryScan()> read = [reader, target] {
        return reader ? reader(target) : WindowPreviewInventoryScan();
    };
    OffMainRead<WindowPreviewInventoryScan> awaiter = readOffMain(read);
    const WindowPreviewInventoryScan scan = co_await awaiter;
    if (token.isCancelled() || !m_isPanelOpen || m_selectedAppID != app.id || m_generation != generation)
        co_return;
    m_inventoryTask.clear(token);

    if (scan.isAuthoritative)
        m_destroyedWindowIDs.clear();
    m_destroyedWindowIDsByAppID.insert(app.id, m_destroyedWindowIDs);

    const QSet<quint32> scannedIDs = sessionWindowIDs(scan.snapshots);
    QList<quint32> missing;
    if (scan.isAuthoritative && !m_isSpaceTransitioning)
        for (const WindowPreviewSnapshot& shown : m_snapshots)
            if (!scannedIDs.contains(shown.id))
                missing.append(shown.id);
    for (quint32 id : scannedIDs)
        m_removalConfirmationTasks.cancel(id);

    const QList<WindowPreviewSnapshot> result = reconcile(m_snapshots, scan.snapshots, m_destroyedWindowIDs);
    updateObservedWindowIDs(sessionWindowIDs(result) | scan.observedWindowIDs);

    const bool stable = m_initialInventorySettlePassesRemaining == 0;
    m_inventoryCache.insert(app.id, InventoryCacheEntry{result, m_scheduler.clock().now(), stable});
    if (m_inventoryCache.size() > sessionInventoryCacheLimit) {
        auto oldest = m_inventoryCache.end();
        for (auto it = m_inventoryCache.begin(); it != m_inventoryCache.end(); ++it)
            if (it.key() != app.id && (oldest == m_inventoryCache.end() || it->sampledAt < oldest->sampledAt))
                oldest = it;
        if (oldest != m_inventoryCache.end()) {
            m_destroyedWindowIDsByAppID.remove(oldest.key());
            m_inventoryCache.erase(oldest);
        }
    }
    applyInventoryResults(result);
    publishStable(stable);

    if (m_initialInventorySettlePassesRemaining > 0) {
        publishLoading(true);
        --m_initialInventorySettlePassesRemaining;
        reportWindowCount(app.id, static_cast<int>(result.size()));
        scheduleInitialInventoryRefresh(app);
    } else {
        publishLoading(false);
        reportWindowCount(app.id, static_cast<int>(result.size()));
        for (quint32 id : missing)
            confirmWindowRemoval(id);
    }
}

QList<WindowPreviewSnapshot> WindowPreviewSessionModel::reconcile(const QList<WindowPreviewSnapshot>& published,
                                                                  const QList<WindowPreviewSnapshot>& scanned,
                                                                  const QSet<quint32>& destroyed)
{
    // A repeated ID in a scan counts once, at its first place.
    QList<WindowPreviewSnapshot> fresh;
    QSet<quint32> freshIDs;
    for (const WindowPreviewSnapshot& snapshot : scanned)
        if (!destroyed.contains(snapshot.id) && !freshIDs.contains(snapshot.id)) {
            fresh.append(snapshot);
            freshIDs.insert(snapshot.id);
        }

    QList<WindowPreviewSnapshot> result;
    if (published.isEmpty()) {
        result = fresh;
    } else {
        QSet<quint32> publishedIDs;
        for (const WindowPreviewSnapshot& shown : published) {
            publishedIDs.insert(shown.id);
            if (destroyed.contains(shown.id))
                continue;
            auto match = std::find_if(fresh.begin(), fresh.end(),
                                      [&shown](const WindowPreviewSnapshot& candidate) { return candidate.id == shown.id; });
            result.append(match != fresh.end() ? *match : shown);
        }
        for (const WindowPreviewSnapshot& snapshot : fresh)
            if (!publishedIDs.contains(snapshot.id))
                result.append(snapshot);
    }

    auto current = std::find_if(fresh.begin(), fresh.end(),
                                [](const WindowPreviewSnapshot& snapshot) { return snapshot.isCurrentWindow; });
    if (current != fresh.end()) {
        const quint32 currentID = current->id;
        for (WindowPreviewSnapshot& snapshot : result)
            snapshot.isCurrentWindow = snapshot.id == currentID;
    } else {
        // A scan that marks no window keeps the mark where it was.
        for (WindowPreviewSnapshot& snapshot : result) {
            auto shown = std::find_if(published.begin(), published.end(),
                                      [&snapshot](const WindowPreviewSnapshot& old) { return old.id == snapshot.id; });
            if (shown != published.end())
                snapshot.isCurrentWindow = shown->isCurrentWindow;
        }
    }
    return WindowPreviewInventoryPolicy::frontFirst(std::move(result));
}

void WindowPreviewSessionModel::applyInventoryResults(const QList<WindowPreviewSnapshot>& shown)
{
    // A window that comes in front, new or shown, leads its application's cards.
    const QList<WindowPreviewSnapshot> list = WindowPreviewInventoryPolicy::frontFirst(shown);
    const QSet<quint32> ids = sessionWindowIDs(list);
    m_visibleThumbnailIDs &= ids;
    restoreCachedThumbnails(list);
    if (list == m_snapshots)
        return;
    for (quint32 id : m_thumbnailTasks.ids())
        if (!ids.contains(id)) {
            m_thumbnailTasks.cancel(id);
            m_requestedThumbnailIDs.remove(id);
        }
    publishSnapshots(list);
}

void WindowPreviewSessionModel::restoreCachedThumbnails(const QList<WindowPreviewSnapshot>& list)
{
    QHash<quint32, QImage> restored;
    for (const WindowPreviewSnapshot& snapshot : list) {
        if (auto shown = m_thumbnails.constFind(snapshot.id); shown != m_thumbnails.constEnd())
            restored.insert(snapshot.id, *shown);
        else if (auto cached = m_deps.thumbnails->cachedImage(snapshot.id))
            restored.insert(snapshot.id, cached->image);
    }
    publishThumbnails(std::move(restored));
}

void WindowPreviewSessionModel::markCurrentWindow(quint32 windowID)
{
    if (!isListed(windowID))
        return;
    QList<WindowPreviewSnapshot> list = m_snapshots;
    for (WindowPreviewSnapshot& snapshot : list)
        snapshot.isCurrentWindow = snapshot.id == windowID;
    applyInventoryResults(list);
    persistCurrentInventory();
}

void WindowPreviewSessionModel::persistCurrentInventory()
{
    if (!m_selectedAppID)
        return;
    m_inventoryCache.insert(*m_selectedAppID, InventoryCacheEntry{m_snapshots, m_scheduler.clock().now(), m_isInventoryStable});
    reportWindowCount(*m_selectedAppID, static_cast<int>(m_snapshots.size()));
}

void WindowPreviewSessionModel::storeDestroyedForSelection()
{
    if (m_selectedAppID)
        m_destroyedWindowIDsByAppID.insert(*m_selectedAppID, m_destroyedWindowIDs);
}

void WindowPreviewSessionModel::updateObservedWindowIDs(QSet<quint32> ids)
{
    m_observedWindowIDs = std::move(ids);
    if (m_deps.eventSource)
        m_deps.eventSource->updateWindowIDs(m_observedWindowIDs);
}

void WindowPreviewSessionModel::cancelThumbnailTasks()
{
    m_thumbnailTasks.cancelAll();
    m_requestedThumbnailIDs.clear();
}

void WindowPreviewSessionModel::cancelLifecycleTasks()
{
    m_discoveryTasks.cancelAll();
    m_removalConfirmationTasks.cancelAll();
}

void WindowPreviewSessionModel::prewarm(const RunningAppInfo& app)
{
    if (!m_isPanelOpen || !app.isRunning || m_selectedAppID == app.id)
        return;
    m_prewarmedInventoryAppIDs.remove(app.id);
    runPrewarm(m_inventoryPrewarmTask.start(), makeTarget(app), app.id);
}

QCoro::Task<void> WindowPreviewSessionModel::runPrewarm(TaskSlot::Token token, WindowPreviewTarget target, QString appID)
{
    InventoryReader reader = m_deps.inventoryReader;
    std::function<WindowPreviewInventoryScan()> read = [reader, target] {
        return reader ? reader(target) : WindowPreviewInventoryScan();
    };
    OffMainRead<WindowPreviewInventoryScan> firstRead = readOffMain(read);
    const WindowPreviewInventoryScan first = co_await firstRead;
    if (token.isCancelled())
        co_return;
    if (m_isPanelOpen && m_selectedAppID != appID)
        m_inventoryCache.insert(appID, InventoryCacheEntry{first.snapshots, m_scheduler.clock().now(), false});
    co_await m_scheduler.delay(sessionSettleDelay);
    if (token.isCancelled())
        co_return;
    OffMainRead<WindowPreviewInventoryScan> secondRead = readOffMain(read);
    const WindowPreviewInventoryScan second = co_await secondRead;
    if (token.isCancelled() || !m_isPanelOpen || m_selectedAppID == appID)
        co_return;
    m_inventoryCache.insert(appID, InventoryCacheEntry{second.snapshots, m_scheduler.clock().now(), true});
    m_prewarmedInventoryAppIDs.insert(appID);
    m_inventoryPrewarmTask.clear(token);
}

void WindowPreviewSessionModel::cancelPrewarm()
{
    m_inventoryPrewarmTask.cancel();
    m_prewarmedInventoryAppIDs.clear();
}

void WindowPreviewSessionModel::refreshForDrawerReopen()
{
    if (m_isPanelOpen && m_hasPresentedDrawer && !m_isDrawerVisible && m_selectedApp) {
        const RunningAppInfo app = *m_selectedApp;
        select(app, true);
    }
}

void WindowPreviewSessionModel::close()
{
    setDrawerVisible(false);
    m_hasPresentedDrawer = false;
    m_isPanelOpen = false;
    setAppMenuOpen(false);
    ++m_generation;
    m_inventoryTask.cancel();
    cancelPrewarm();
    m_initialInventorySettleTask.cancel();
    m_initialInventorySettlePassesRemaining = 0;
    m_refreshTask.cancel();
    m_actionRefreshTask.cancel();
    m_eventRefreshTask.cancel();
    m_spaceRefreshTask.cancel();
    m_isSpaceTransitioning = false;
    cancelLifecycleTasks();
    cancelThumbnailTasks();
    publishLoading(false);
    publishStable(false);
}

void WindowPreviewSessionModel::disable()
{
    close();
    cancelLifecycleTasks();
    if (m_deps.eventSource)
        m_deps.eventSource->stop();
    ++m_activationGeneration;
    m_activationTask.cancel();
    m_selectedAppID.reset();
    m_selectedApp.reset();
    m_snapshots.clear();
    m_targetName.clear();
    m_targetIcon.reset();
    m_thumbnails.clear();
    m_visibleThumbnailIDs.clear();
    m_inventoryCache.clear();
    m_prewarmedInventoryAppIDs.clear();
    m_destroyedWindowIDs.clear();
    m_destroyedWindowIDsByAppID.clear();
    m_observedWindowIDs.clear();
    m_deps.thumbnails->dropAllImages();
    Q_EMIT stateChanged();
}

// MARK: Settling

void WindowPreviewSessionModel::scheduleInitialInventoryRefresh(const RunningAppInfo& app)
{
    runSettle(m_initialInventorySettleTask.start(), app);
}

QCoro::Task<void> WindowPreviewSessionModel::runSettle(TaskSlot::Token token, RunningAppInfo app)
{
    co_await m_scheduler.delay(sessionSettleDelay);
    if (token.isCancelled())
        co_return;
    if (!m_isPanelOpen || m_selectedAppID != app.id || m_isInventoryStable)
        co_return;
    m_initialInventorySettleTask.clear(token);
    loadInventory(app, true, false);
}

// MARK: Activation and actions

void WindowPreviewSessionModel::submitGated(const QString& featureName, quint32 windowID, std::function<void()> action)
{
    if (!m_deps.submitPermissionRequest)
        return;
    QPointer<WindowPreviewSessionModel> self(this);
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = {QuaymarkPermission::accessibility()};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    request.isStillValid = [self, windowID] { return self && self->isListed(windowID); };
    request.action = std::move(action);
    m_deps.submitPermissionRequest(std::move(request));
}

void WindowPreviewSessionModel::activate(const WindowPreviewSnapshot& snapshot)
{
    if (!m_deps.isAccessibilityTrusted || m_deps.isAccessibilityTrusted()) {
        runActivation(snapshot);
        return;
    }
    QPointer<WindowPreviewSessionModel> self(this);
    submitGated(QuaymarkL10n::string(QStringLiteral("feature.activateWindow"), QStringLiteral("Activate Window")),
                snapshot.id, [self, snapshot] {
                    if (self)
                        self->runActivation(snapshot);
                });
}

void WindowPreviewSessionModel::runActivation(const WindowPreviewSnapshot& snapshot)
{
    const quint64 generation = ++m_activationGeneration;
    runActivationTask(m_activationTask.start(), snapshot, generation, m_selectedAppID, sessionWindowIDs(m_snapshots));
}

QCoro::Task<void> WindowPreviewSessionModel::runActivationTask(TaskSlot::Token token, WindowPreviewSnapshot snapshot,
                                                               quint64 generation, std::optional<QString> appID,
                                                               QSet<quint32> known)
{
    if (!m_deps.activator)
        co_return;
    Activator activator = m_deps.activator;
    const WindowPreviewActivationOutcome outcome = co_await activator(snapshot, known);
    if (token.isCancelled() || generation != m_activationGeneration)
        co_return;
    m_activationTask.clear(token);
    if (!m_isPanelOpen || m_selectedAppID != appID)
        co_return;
    switch (outcome) {
    case WindowPreviewActivationOutcome::windowMissing: removeWindow(snapshot.id, false); break;
    case WindowPreviewActivationOutcome::unverified: refreshSelectedApp(); break;
    case WindowPreviewActivationOutcome::verified:
    case WindowPreviewActivationOutcome::cancelled: break;
    }
}

void WindowPreviewSessionModel::perform(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot)
{
    if (!isListed(snapshot.id))
        return;
    if (!m_deps.isAccessibilityTrusted || m_deps.isAccessibilityTrusted()) {
        runAction(action, snapshot);
        return;
    }
    QPointer<WindowPreviewSessionModel> self(this);
    submitGated(featureName(action), snapshot.id, [self, action, snapshot] {
        if (self)
            self->runAction(action, snapshot);
    });
}

void WindowPreviewSessionModel::runAction(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot)
{
    runActionTask(QPointer<WindowPreviewSessionModel>(this), action, snapshot);
}

QCoro::Task<void> WindowPreviewSessionModel::runActionTask(QPointer<WindowPreviewSessionModel> self,
                                                           WindowPreviewAction action, WindowPreviewSnapshot snapshot)
{
    ActionPerformer performer = m_deps.actionPerformer;
    std::function<void()> beep = m_deps.beep;
    bool succeeded = false;
    if (performer)
        succeeded = co_await performer(action, snapshot);
    if (!self)
        co_return;
    if (!succeeded) {
        beep();
        showActionFailure({snapshot.id, action, snapshot.isMinimized, snapshot.isFullscreen});
        co_return;
    }
    if (action == WindowPreviewAction::close)
        scheduleRefresh(WindowPreviewRefreshPolicy::closeFallbackDelays());
    else
        scheduleEventRefresh();
}

} // namespace quaymark
