// The refreshes, window events and thumbnails of the window-preview session: the timed
// schedules, the lifecycle events of the selected application and the cards' pictures.

#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"

#include <algorithm>

namespace quaymark {

namespace {

constexpr int sessionMaximumThumbnailCaptures = 2;
constexpr Duration sessionEventRefreshDelay = Duration(80);
constexpr Duration sessionSpaceTransitionDelay = seconds(0.6);

} // namespace

namespace WindowPreviewRefreshPolicy {

FixedSchedule discoveryDelays()
{
    return {Duration(0), Duration(25), Duration(60), Duration(120), Duration(250)};
}

FixedSchedule removalProbeDelays()
{
    return {Duration(0), Duration(120), Duration(300), Duration(600)};
}

FixedSchedule closeFallbackDelays()
{
    return {Duration(80), Duration(200), Duration(500)};
}

FixedSchedule newWindowFallbackDelays()
{
    return {Duration(60), Duration(150), Duration(300)};
}

} // namespace WindowPreviewRefreshPolicy

// MARK: Refreshing

void WindowPreviewSessionModel::refreshSelectedApp()
{
    if (m_selectedApp) {
        const RunningAppInfo app = *m_selectedApp;
        loadInventory(app, true, false);
    }
}

void WindowPreviewSessionModel::setDrawerVisible(bool visible)
{
    if (visible == m_isDrawerVisible)
        return;
    m_isDrawerVisible = visible;
    if (visible)
        m_hasPresentedDrawer = true;
    Q_EMIT stateChanged();
    m_refreshTask.cancel();
    m_thumbnailRefreshTask.cancel();
    if (visible) {
        startPeriodicRefresh();
        runThumbnailRefreshLoop(m_thumbnailRefreshTask.start());
    }
}

void WindowPreviewSessionModel::startPeriodicRefresh()
{
    runPeriodicRefresh(m_refreshTask.start());
}

QCoro::Task<void> WindowPreviewSessionModel::runPeriodicRefresh(TaskSlot::Token token)
{
    for (;;) {
        co_await m_scheduler.delay(m_deps.refreshInterval);
        if (token.isCancelled())
            co_return;
        if (!m_isDrawerVisible || !m_isPanelOpen) {
            m_refreshTask.clear(token);
            co_return;
        }
        refreshSelectedApp();
    }
}

QCoro::Task<void> WindowPreviewSessionModel::runThumbnailRefreshLoop(TaskSlot::Token token)
{
    while (!token.isCancelled() && m_isDrawerVisible && m_isPanelOpen) {
        refreshVisibleThumbnails();
        co_await m_scheduler.delay(m_deps.thumbnailRefreshInterval);
    }
    if (!token.isCancelled())
        m_thumbnailRefreshTask.clear(token);
}

void WindowPreviewSessionModel::scheduleRefresh(FixedSchedule intervals)
{
    runScheduledRefresh(m_actionRefreshTask.start(), std::move(intervals));
}

QCoro::Task<void> WindowPreviewSessionModel::runScheduledRefresh(TaskSlot::Token token, FixedSchedule intervals)
{
    for (Duration pause : intervals) {
        co_await m_scheduler.delay(pause);
        if (token.isCancelled())
            co_return;
        if (!m_isPanelOpen) {
            m_actionRefreshTask.clear(token);
            co_return;
        }
        refreshSelectedApp();
    }
    m_actionRefreshTask.clear(token);
}

void WindowPreviewSessionModel::scheduleEventRefresh()
{
    runEventRefresh(m_eventRefreshTask.start());
}

QCoro::Task<void> WindowPreviewSessionModel::runEventRefresh(TaskSlot::Token token)
{
    co_await m_scheduler.delay(sessionEventRefreshDelay);
    if (token.isCancelled())
        co_return;
    m_eventRefreshTask.clear(token);
    if (m_isPanelOpen)
        refreshSelectedApp();
}

void WindowPreviewSessionModel::scheduleSpaceTransitionRefresh()
{
    m_isSpaceTransitioning = true;
    m_removalConfirmationTasks.cancelAll();
    runSpaceRefresh(m_spaceRefreshTask.start());
}

QCoro::Task<void> WindowPreviewSessionModel::runSpaceRefresh(TaskSlot::Token token)
{
    co_await m_scheduler.delay(sessionSpaceTransitionDelay);
    if (token.isCancelled() || !m_isPanelOpen)
        co_return;
    m_isSpaceTransitioning = false;
    m_spaceRefreshTask.clear(token);
    refreshSelectedApp();
}

void WindowPreviewSessionModel::refreshAfterNewWindow(const QString& appID)
{
    if (!m_isPanelOpen || m_selectedAppID != appID)
        return;
    refreshSelectedApp();
    scheduleRefresh(WindowPreviewRefreshPolicy::newWindowFallbackDelays());
}

// MARK: Lifecycle events

void WindowPreviewSessionModel::recordLifecycleEvent(const WindowPreviewLifecycleEvent& event)
{
    if (!m_selectedAppID)
        return;
    using Event = WindowPreviewLifecycleEvent;
    if (const auto* created = std::get_if<Event::WindowCreated>(&event.value)) {
        if (!m_isPanelOpen) {
            QSet<quint32> ids = m_observedWindowIDs;
            ids.insert(created->windowID);
            updateObservedWindowIDs(std::move(ids));
        } else if (m_isSpaceTransitioning) {
            scheduleSpaceTransitionRefresh();
        } else {
            discoverWindow(created->windowID);
        }
    } else if (const auto* destroyed = std::get_if<Event::WindowDestroyed>(&event.value)) {
        if (destroyed->windowID)
            removeWindow(*destroyed->windowID, true);
        else if (m_isPanelOpen)
            scheduleEventRefresh();
    } else if (const auto* orderedOut = std::get_if<Event::WindowOrderedOut>(&event.value)) {
        if (!m_isPanelOpen)
            return;
        if (orderedOut->isSpaceTransition || m_isSpaceTransitioning)
            scheduleSpaceTransitionRefresh();
        else
            confirmWindowRemoval(orderedOut->windowID);
    } else if (const auto* focused = std::get_if<Event::WindowFocused>(&event.value)) {
        markCurrentWindow(focused->windowID);
    } else if (const auto* retitled = std::get_if<Event::WindowRetitled>(&event.value)) {
        retitleWindow(retitled->windowID, retitled->title);
    } else if (std::holds_alternative<Event::InventoryChanged>(event.value)) {
        if (m_isPanelOpen)
            scheduleEventRefresh();
    } else if (std::holds_alternative<Event::SpaceTransition>(event.value)) {
        if (m_isPanelOpen)
            scheduleSpaceTransitionRefresh();
    }
}

// The card of one window takes its new title at once: nothing else of the application is read.
void WindowPreviewSessionModel::retitleWindow(quint32 windowID, const QString& title)
{
    if (!m_isPanelOpen || !m_selectedApp)
        return;
    const QString cleaned = WindowPreviewInventoryPolicy::cleanedTitle(title, m_selectedApp->name);
    const auto shown = std::find_if(m_snapshots.cbegin(), m_snapshots.cend(),
                                    [windowID](const WindowPreviewSnapshot& snapshot) { return snapshot.id == windowID; });
    if (shown == m_snapshots.cend() || shown->title == cleaned)
        return;
    // The same windows with the same pictures: only that card is told, not the whole drawer.
    m_snapshots[shown - m_snapshots.cbegin()].title = cleaned;
    persistCurrentInventory();
    Q_EMIT windowRetitled(windowID);
}

void WindowPreviewSessionModel::discoverWindow(quint32 windowID)
{
    if (!m_selectedApp)
        return;
    QSet<quint32> ids = m_observedWindowIDs;
    ids.insert(windowID);
    updateObservedWindowIDs(std::move(ids));
    const quint64 generation = m_generation;
    const WindowPreviewTarget target = makeTarget(*m_selectedApp);
    runDiscovery(m_discoveryTasks.start(windowID), windowID, target, generation);
}

QCoro::Task<void> WindowPreviewSessionModel::runDiscovery(TaskSlot::Token token, quint32 windowID,
                                                          WindowPreviewTarget target, quint64 generation)
{
    WindowPreviewSessionModel* self = this;
    // Steps run only while the token holds, so the session is there for them.
    std::function<QCoro::Task<bool>(int)> step = [self, token, windowID, target, generation](int) {
        return self->discoveryStep(token, windowID, target, generation);
    };
    const FixedSchedule delays = WindowPreviewRefreshPolicy::discoveryDelays();
    const FixedScheduleEnd end = co_await runFixedSchedule(delays, m_scheduler, token, step);
    if (end == FixedScheduleEnd::finished && !token.isCancelled())
        m_discoveryTasks.finish(windowID, token);
}

QCoro::Task<bool> WindowPreviewSessionModel::discoveryStep(TaskSlot::Token token, quint32 windowID,
                                                           WindowPreviewTarget target, quint64 generation)
{
    WindowReader reader = m_deps.windowReader;
    std::function<std::optional<WindowPreviewSnapshot>()> read = [reader, target, windowID] {
        return reader ? reader(target, windowID) : std::nullopt;
    };
    OffMainRead<std::optional<WindowPreviewSnapshot>> awaiter = readOffMain(read);
    const std::optional<WindowPreviewSnapshot> found = co_await awaiter;
    if (token.isCancelled())
        co_return true;
    if (!m_isPanelOpen || m_generation != generation) {
        m_discoveryTasks.finish(windowID, token);
        co_return true;
    }
    if (!found)
        co_return false;
    m_destroyedWindowIDs.remove(windowID);
    storeDestroyedForSelection();
    QList<WindowPreviewSnapshot> list = m_snapshots;
    if (found->isCurrentWindow)
        for (WindowPreviewSnapshot& snapshot : list)
            snapshot.isCurrentWindow = false;
    auto existing = std::find_if(list.begin(), list.end(),
                                 [windowID](const WindowPreviewSnapshot& snapshot) { return snapshot.id == windowID; });
    if (existing != list.end())
        *existing = *found;
    else
        list.append(*found);
    applyInventoryResults(list);
    persistCurrentInventory();
    m_discoveryTasks.finish(windowID, token);
    co_return true;
}

void WindowPreviewSessionModel::removeWindow(quint32 windowID, bool stopObserving)
{
    m_destroyedWindowIDs.insert(windowID);
    storeDestroyedForSelection();
    if (stopObserving) {
        QSet<quint32> ids = m_observedWindowIDs;
        ids.remove(windowID);
        updateObservedWindowIDs(std::move(ids));
    }
    m_discoveryTasks.cancel(windowID);
    m_removalConfirmationTasks.cancel(windowID);
    if (isListed(windowID)) {
        QList<WindowPreviewSnapshot> list = m_snapshots;
        list.removeIf([windowID](const WindowPreviewSnapshot& snapshot) { return snapshot.id == windowID; });
        applyInventoryResults(list);
        persistCurrentInventory();
    }
    m_deps.thumbnails->dropImage(windowID);
}

void WindowPreviewSessionModel::confirmWindowRemoval(quint32 windowID)
{
    if (!isListed(windowID) || !m_selectedApp)
        return;
    const quint64 generation = m_generation;
    const WindowPreviewTarget target = makeTarget(*m_selectedApp);
    runRemovalConfirmation(m_removalConfirmationTasks.start(windowID), windowID, target, generation);
}

QCoro::Task<void> WindowPreviewSessionModel::runRemovalConfirmation(TaskSlot::Token token, quint32 windowID,
                                                                    WindowPreviewTarget target, quint64 generation)
{
    LivenessReader reader = m_deps.livenessReader;
    const FixedSchedule delays = WindowPreviewRefreshPolicy::removalProbeDelays();
    for (Duration delay : delays) {
        if (delay > Duration(0))
            co_await m_scheduler.delay(delay);
        if (token.isCancelled())
            co_return;
        std::function<WindowPreviewWindowLiveness()> read = [reader, target, windowID] {
            return reader ? reader(target, windowID) : WindowPreviewWindowLiveness::unknown;
        };
        OffMainRead<WindowPreviewWindowLiveness> awaiter = readOffMain(read);
        const WindowPreviewWindowLiveness answer = co_await awaiter;
        if (token.isCancelled())
            co_return;
        if (!m_isPanelOpen || m_generation != generation || m_isSpaceTransitioning
            || answer != WindowPreviewWindowLiveness::destroyed) {
            m_removalConfirmationTasks.finish(windowID, token);
            co_return;
        }
    }
    removeWindow(windowID, true);
}

// MARK: Thumbnails

void WindowPreviewSessionModel::requestThumbnail(const WindowPreviewSnapshot& snapshot, bool forceRefresh)
{
    const quint32 id = snapshot.id;
    if (!m_isPanelOpen || !isListed(id) || m_requestedThumbnailIDs.contains(id))
        return;
    m_requestedThumbnailIDs.insert(id);
    const quint64 generation = m_generation;
    if (const std::optional<WindowThumbnailCachedImage> cached = m_deps.thumbnails->cachedImage(id)) {
        QHash<quint32, QImage> map = m_thumbnails;
        map.insert(id, cached->image);
        publishThumbnails(std::move(map));
        if (!forceRefresh && !cached->isStale) {
            m_requestedThumbnailIDs.remove(id);
            return;
        }
    }
    runThumbnailCapture(m_thumbnailTasks.start(id), id, generation);
}

QCoro::Task<void> WindowPreviewSessionModel::runThumbnailCapture(TaskSlot::Token token, quint32 windowID, quint64 generation)
{
    std::shared_ptr<WindowThumbnailProvider> provider = m_deps.thumbnails;
    const std::optional<QImage> image = co_await provider->capture(windowID);
    if (token.isCancelled())
        co_return;
    if (m_generation == generation && m_isPanelOpen && isListed(windowID)) {
        if (image) {
            QHash<quint32, QImage> map = m_thumbnails;
            map.insert(windowID, *image);
            publishThumbnails(std::move(map));
        }
        publishPictureNote(windowID, !image && m_deps.pictureNote ? m_deps.pictureNote(windowID) : QString());
    }
    m_requestedThumbnailIDs.remove(windowID);
    m_thumbnailTasks.finish(windowID, token);
}

void WindowPreviewSessionModel::thumbnailDidAppear(const WindowPreviewSnapshot& snapshot)
{
    m_visibleThumbnailIDs.insert(snapshot.id);
    if (m_isDrawerVisible)
        requestThumbnail(snapshot, true);
}

void WindowPreviewSessionModel::thumbnailDidDisappear(const WindowPreviewSnapshot& snapshot)
{
    m_visibleThumbnailIDs.remove(snapshot.id);
}

void WindowPreviewSessionModel::refreshVisibleThumbnails()
{
    QList<WindowPreviewSnapshot> visible;
    for (const WindowPreviewSnapshot& snapshot : m_snapshots)
        if (m_visibleThumbnailIDs.contains(snapshot.id))
            visible.append(snapshot);
    if (visible.isEmpty())
        return;
    const int count = static_cast<int>(visible.size());
    for (int i = 0; i < count && static_cast<int>(m_thumbnailTasks.size()) < sessionMaximumThumbnailCaptures; ++i) {
        m_thumbnailCursor %= count;
        const WindowPreviewSnapshot snapshot = visible[m_thumbnailCursor];
        ++m_thumbnailCursor;
        requestThumbnail(snapshot, true);
    }
}

} // namespace quaymark
