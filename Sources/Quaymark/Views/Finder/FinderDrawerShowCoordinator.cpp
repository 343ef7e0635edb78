#include "Views/Finder/FinderDrawerShowCoordinator.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Views/Finder/FinderDrawerShowHandling.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

namespace quaymark {

FinderDrawerShowCoordinator::FinderDrawerShowCoordinator(FinderDrawerView& view, FinderDrawerController* controller,
                                                         NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_controller(controller)
    , m_notifications(notifications)
{
    if (controller) {
        FinderDrawerView::RefreshSeams& seams = m_view.refreshSeams;
        if (controller->readRootFolders) {
            seams.readRootFolders = [reader = controller->readRootFolders](bool tiled, const QStringList& added,
                                                                           const QStringList& hidden, bool) {
                return reader(tiled, added, hidden);
            };
        } else {
            seams.readRootFolders = [volumes = controller->volumes](bool tiled, const QStringList& added,
                                                                   const QStringList& hidden, bool external) {
                return tiled ? FinderSidebarService::snapshot(added, hidden, external, volumes.get())
                             : FinderSidebarService::sidebarSnapshot(added, hidden, external, volumes.get());
            };
        }
        seams.includesExternalVolumes = [drawer = m_controller] {
            if (drawer && drawer->isFullDiskAccessEffective)
                return drawer->isFullDiskAccessEffective();
            return FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
        };
        seams.applySidebarMetrics = [drawer = m_controller](double height, const QStringList&, double) {
            if (!drawer)
                return;
            drawer->widthState.sidebarContentHeight = height;
            if (!drawer->widthState.usesTiledLayout)
                drawer->drawer().updateFrameAfterMainPanelChanged(false);
        };
    }
    m_notifications.observe(FinderDrawerController::willShowNotification, &m_observerContext,
                            [this](const Notification&) { handleWillShow(); });
    m_notifications.observe(FinderDrawerController::didShowNotification, &m_observerContext,
                            [this](const Notification&) { handleDidShow(); });
    m_notifications.observe(FinderDrawerController::didCloseNotification, &m_observerContext,
                            [this](const Notification&) { handleDidClose(); });
    connect(&m_view, &FinderDrawerView::changed, this, [this] {
        if (m_isShown)
            syncWatches();
        followFocusedLayoutHeight();
    });
    followFocusedLayoutHeight();
}

void FinderDrawerShowCoordinator::followFocusedLayoutHeight()
{
    const std::optional<double> height = m_view.focusedLayoutHeight();
    if (m_hasFocusedLayoutHeight && m_focusedLayoutHeight == height)
        return;
    m_hasFocusedLayoutHeight = true;
    m_focusedLayoutHeight = height;
    // A focused folder whose height cannot be known yet keeps the one the drawer has.
    if (!height && m_view.focusedRootFolder())
        return;
    if (m_controller)
        m_controller->updateFocusedContentHeight(height);
}

FinderDrawerShowCoordinator::~FinderDrawerShowCoordinator()
{
    m_notifications.removeObservers(&m_observerContext);
    // No handler runs once the watches are gone.
    m_watches.clear();
}

void FinderDrawerShowCoordinator::handleWillShow()
{
    if (m_view.isLinkMode() || !m_view.foldersAreTiled.value() || m_view.isUnfolding)
        return;
    // The stored visits decide before the window shows; the refresh once shown checks them on disk.
    FinderDrawerShowHandling::WillShowInput input;
    input.foldersAreTiled = true;
    input.validEntries = m_view.storedRecentVisits();
    input.suppression = m_view.storedRecentSuppression();
    input.now = m_view.scheduler().clock().now();
    const FinderDrawerShowHandling::WillShowPlan plan = FinderDrawerShowHandling::willShow(input);
    if (plan.opening == FinderDrawerShowHandling::Opening::recentFolder && plan.restoredEntry) {
        m_view.restoreRecentVisit(*plan.restoredEntry);
        if (m_controller)
            m_controller->updateFocusedContentHeight(
                FinderDrawerView::estimatedFocusedHeight(0, m_view.searchFieldHeight, true));
        return;
    }
    if (plan.opening == FinderDrawerShowHandling::Opening::rootFolders && m_view.focusedRootFolderID)
        m_view.exitFocusedMode();
}

void FinderDrawerShowCoordinator::handleDidShow()
{
    m_isShown = true;
    const FinderDrawerShowHandling::DidShowPlan plan =
        FinderDrawerShowHandling::didShow(m_view.foldersAreTiled.value(), m_view.isLinkMode(), m_view.isUnfolding);
    if (plan.refreshesLinkFolder && m_view.linkFolder) {
        const FinderDrawerFolder link = *m_view.linkFolder;
        m_view.refreshFolder(link, link.id, m_view.linkFileURL, std::nullopt);
    } else {
        m_view.refresh(plan.autoRestoresRecentAccess);
    }
    m_view.searchDrawerDidShow();
    syncWatches();
}

void FinderDrawerShowCoordinator::handleDidClose()
{
    m_isShown = false;
    m_view.searchDrawerDidClose();
    m_watches.clear();
    m_watchedOrder.clear();
    for (const auto& [path, task] : m_pendingChanges)
        m_view.scheduler().cancel(task);
    m_pendingChanges.clear();
}

QStringList FinderDrawerShowCoordinator::watchedPaths() const
{
    return m_watchedOrder;
}

void FinderDrawerShowCoordinator::syncWatches()
{
    if (!m_view.fileEvents)
        return;
    QStringList wanted = m_view.shownFolderPaths();
    if (wanted.size() > kMaximumWatchedFolders)
        wanted.resize(kMaximumWatchedFolders);
    if (wanted == m_watchedOrder)
        return;
    for (auto it = m_watches.begin(); it != m_watches.end();)
        it = wanted.contains(it->first) ? std::next(it) : m_watches.erase(it);
    m_watchedOrder.clear();
    for (const QString& path : wanted) {
        if (!m_watches.contains(path)) {
            // The handler runs on the backend's thread; the change is handed to the main thread.
            std::unique_ptr<platform::FileEvents::Watch> watch =
                m_view.fileEvents->watch(path, [this, path](const platform::FileEvents::Event&) {
                    QMetaObject::invokeMethod(this, [this, path] { folderChanged(path); }, Qt::QueuedConnection);
                });
            if (!watch)
                continue;
            m_watches.emplace(path, std::move(watch));
        }
        m_watchedOrder.append(path);
    }
}

void FinderDrawerShowCoordinator::folderChanged(const QString& path)
{
    if (!m_isShown || !m_watches.contains(path))
        return;
    Scheduler& scheduler = m_view.scheduler();
    const auto pending = m_pendingChanges.find(path);
    if (pending != m_pendingChanges.end() && scheduler.isPending(pending->second))
        return;
    m_pendingChanges[path] = scheduler.after(kChangeSettleDelay, this, [this, path] {
        m_pendingChanges.erase(path);
        m_view.refreshShownFolder(path);
    });
}

} // namespace quaymark
