#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace quaymark {

HoverDrawerController::Configuration WindowPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = anchoredPreviewConfiguration();
    c.drawerID = drawerID;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.didFinishCloseNotification = didFinishCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

WindowPreviewDrawerController::WindowPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent), m_panel(*environment.panel),
      m_notifications(environment.notifications ? *environment.notifications : NotificationCenter::shared()),
      m_mouseLocation(environment.mouseLocation), m_placement(environment.panel->scheduler())
{
    // An open application menu or the Trash card's confirmation keeps the drawer.
    drawer().isAutoCloseBlocked = [this] { return isMenuProtected || m_placement.isConfirmingEmptyTrash(); };
    drawer().hoverProtection = [this](const QPointF& mouse, const QRectF& windowFrame) {
        return m_placement.protectsTransit(mouse, windowFrame, std::chrono::duration<double>(uptime()).count());
    };
    // The drawer stays beside the panel when the panel moves or resizes.
    drawer().mainPanelFrameDidChange = [this] { requestFrameReconcile(); };
    observeOtherDrawers();
}

WindowPreviewDrawerController::~WindowPreviewDrawerController()
{
    m_notifications.removeObservers(&m_observerContext);
    m_recentActivityRefreshTask.cancel();
    if (m_session)
        m_session->windowCountDidChange = {};
}

void WindowPreviewDrawerController::setSession(WindowPreviewSessionControl* session)
{
    if (m_session)
        m_session->windowCountDidChange = {};
    m_session = session;
    m_isSessionOpen = false;
    if (!session)
        return;
    QPointer<WindowPreviewDrawerController> self(this);
    session->windowCountDidChange = [self](const QString& appID, std::optional<int> count) {
        if (self)
            self->updateWindowCount(appID, count);
    };
}

void WindowPreviewDrawerController::contentHostCreated(QWidget* host)
{
    if (!m_contentFactory)
        return;
    QWidget* content = m_contentFactory(*this);
    if (!content)
        return;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

QPointF WindowPreviewDrawerController::pointer() const
{
    return m_mouseLocation ? m_mouseLocation() : m_panel.displays().pointerLocation();
}

Duration WindowPreviewDrawerController::uptime() const
{
    return m_panel.scheduler().clock().monotonic();
}

Scheduler& WindowPreviewDrawerController::scheduler() const
{
    return m_panel.scheduler();
}

bool WindowPreviewDrawerController::isDrawerShowing() const
{
    return drawer().isVisible() && !drawer().isClosing();
}

// --- hover input ------------------------------------------------------------------------------

void WindowPreviewDrawerController::hover(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame,
                                          TitleProvider titleProvider, ActionsProvider actionsProvider,
                                          MenuProvider menuProvider)
{
    // Without a session there is nothing to preview.
    if (!m_session)
        return;
    // While a menu is open the drawer keeps what it shows: hovers under the menu are not taken.
    if (isHovering && OpenMenus::isAnyOpen())
        return;
    if (isHovering && isTileDrawerShowing && isTileDrawerShowing(iconFrame))
        return;
    if (isHovering) {
        const auto decision = m_hoverState.beginHover({app.id, iconFrame}, isDrawerShowing());
        m_pendingHoverTarget = PendingHoverTarget{app, iconFrame, std::move(titleProvider), std::move(actionsProvider),
                                                  std::move(menuProvider)};
        switch (decision.kind) {
        case WindowPreviewHoverDecision::Kind::alreadyPending:
            // The running dwell goes on with the latest frame and providers.
            break;
        case WindowPreviewHoverDecision::Kind::keepDisplayed:
            m_hoverCommitTask.cancel();
            m_pendingHoverTarget.reset();
            drawer().cancelPendingClose();
            break;
        case WindowPreviewHoverDecision::Kind::scheduleCommit:
            scheduleHoverCommit(decision.delay);
            m_session->prewarm(app);
            // Finder's menus are read before the drawer opens, into the model's Finder cache.
            if (m_recentActivityModel && app.bundleIdentifier
                && app.bundleIdentifier->compare(QStringLiteral("com.apple.finder"), Qt::CaseInsensitive) == 0
                && isAccessibilityTrusted && isAccessibilityTrusted())
                m_recentActivityModel->requestFinderMenus(app, false);
            break;
        }
        return;
    }
    // A hover that ends within 12 pt of the icon keeps its pending commit; leaving never closes
    // an open drawer here (its close monitor does).
    if (m_hoverState.endHover(app.id, pointer())) {
        m_pendingHoverTarget.reset();
        m_hoverCommitTask.cancel();
        m_session->cancelPrewarm();
        if (m_recentActivityModel)
            m_recentActivityModel->cancelPrewarm();
    }
}

void WindowPreviewDrawerController::cancelPendingHoverCommit()
{
    m_hoverState.cancelPending();
    m_pendingHoverTarget.reset();
    m_hoverCommitTask.cancel();
    if (m_session)
        m_session->cancelPrewarm();
}

void WindowPreviewDrawerController::scheduleHoverCommit(Duration delay)
{
    m_hoverCommitTask.cancel();
    if (!m_pendingHoverTarget)
        return;
    m_dwell = Dwell{m_pendingHoverTarget->app.id, delay, pointer(), uptime()};
    m_hoverCommitTask = ScheduledTask(&scheduler(), scheduler().every(kDwellSampleInterval, this, [this] { dwellTick(); }));
}

void WindowPreviewDrawerController::dwellTick()
{
    if (!m_pendingHoverTarget || m_pendingHoverTarget->app.id != m_dwell.appID) {
        m_hoverCommitTask.cancel();
        return;
    }
    // A menu opened during the dwell (a tile's context menu): the drawer does not come over it.
    if (OpenMenus::isAnyOpen()) {
        cancelPendingHoverCommit();
        return;
    }
    const QPointF mouse = pointer();
    if (!AppKitRect::contains(AppKitRect::grown(m_pendingHoverTarget->iconFrame, WindowPreviewHoverStateMachine::kIconOutset),
                              mouse)) {
        cancelPendingHoverCommit();
        return;
    }
    const Duration now = uptime();
    const QPointF moved = mouse - m_dwell.lastSample;
    m_dwell.lastSample = mouse;
    if (std::hypot(moved.x(), moved.y()) > kDwellRestDistance) {
        m_dwell.restStart = now;
        return;
    }
    if (now - m_dwell.restStart < m_dwell.delay)
        return;
    m_hoverCommitTask.cancel();
    const auto committed = m_hoverState.commitPending();
    if (!committed || !m_pendingHoverTarget || m_pendingHoverTarget->app.id != *committed)
        return;
    const PendingHoverTarget target = std::move(*m_pendingHoverTarget);
    m_pendingHoverTarget.reset();
    commitHoverTarget(target);
}

// --- commit, apply, show ----------------------------------------------------------------------

void WindowPreviewDrawerController::commitHoverTarget(const PendingHoverTarget& target)
{
    m_hoverCommitTask.cancel();
    m_requestedAppID = target.app.id;
    m_requestedAnchorPoint = target.iconFrame.center();
    m_frameReconcileDeferred = false;
    drawer().cancelPendingClose();

    if (drawer().isVisible() || m_isReplacingVisibleContent) {
        // Switch in place: the new window is built and placed while transparent, then revealed.
        m_isReplacingVisibleContent = true;
        const int generation = ++m_visibleContentReplacementGeneration;
        QPointer<WindowPreviewDrawerController> self(this);
        drawer().replaceVisibleContent(
            m_requestedAnchorPoint,
            [self, target] {
                if (!self)
                    return;
                self->applyHoverTarget(target);
                self->reconcileFrameNow(true);
            },
            [self, generation] {
                if (!self || self->m_visibleContentReplacementGeneration != generation)
                    return;
                self->m_isReplacingVisibleContent = false;
                if (self->m_session)
                    self->m_session->setDrawerVisible(true);
                if (std::exchange(self->m_frameReconcileDeferred, false))
                    self->requestFrameReconcile();
            });
        return;
    }
    applyHoverTarget(target);
    reconcileFrameNow(false);
    showDrawerIfNeeded(true);
}

void WindowPreviewDrawerController::applyHoverTarget(const PendingHoverTarget& target)
{
    m_placement.frameTransitionProtection.clear();
    if (!m_placement.transitIconFrame || *m_placement.transitIconFrame != target.iconFrame || !m_placement.transitApp
        || m_placement.transitApp->id != target.app.id)
        m_placement.transitDeadline.reset();
    m_placement.transitIconFrame = target.iconFrame;
    m_placement.transitApp = target.app;
    m_placement.transitTitleProvider = target.titleProvider;
    m_placement.transitActionsProvider = target.actionsProvider;
    m_placement.transitMenuProvider = target.menuProvider;
    m_placement.commitPreparedFrame();

    m_recentActivityAppID = target.app.id;

    if (m_session) {
        // A pseudo application (a shortcut, the Trash, the volumes, the players) opens the session
        // by itself: the panel it was hovered in is open, also when it shows no running
        // application to open the session with.
        if (!m_isSessionOpen && target.app.pid == -1 && !target.app.isRunning) {
            m_isSessionOpen = true;
            m_session->setPanelOpen(true);
        }
        // A session the panel opened closes itself when no running application was there to
        // select (they started after the panel showed); the panel is still open, so the session
        // opens again, and the application it read before is read afresh.
        bool reopened = false;
        if (m_isSessionOpen && !m_session->isPanelOpen()) {
            m_session->setPanelOpen(true);
            reopened = m_session->isPanelOpen();
        }
        if (m_session->selectedAppID() == target.app.id && !reopened)
            m_session->refreshForDrawerReopen();
        else if (m_isSessionOpen)
            m_session->select(target.app);
    }
    selectRecentActivity(target.app);
}

void WindowPreviewDrawerController::showDrawerIfNeeded(bool allowLoading)
{
    if (!m_requestedAppID || m_isReplacingVisibleContent)
        return;
    const bool showing = isDrawerShowing();
    if (!showing) {
        if (!allowLoading && (!m_session || m_session->isLoading() || !m_session->isInventoryStable()))
            return;
        if (closeOtherDrawers)
            closeOtherDrawers();
    }
    reconcileFrameNow(false);
    // A drawer already showing is not shown again (that would announce it a second time).
    if (!showing)
        drawer().show(m_requestedAnchorPoint, false, true);
    if (m_session)
        m_session->setDrawerVisible(true);
    startRecentActivityRefresh();
}

void WindowPreviewDrawerController::showDrawerIfReady()
{
    if (m_isReplacingVisibleContent || !m_session || !m_requestedAppID)
        return;
    if (m_session->selectedAppID() != m_requestedAppID || !m_windowCounts.contains(*m_requestedAppID))
        return;
    if (m_session->isLoading() || !m_session->isInventoryStable())
        return;
    m_placement.commitPreparedFrame();
    showDrawerIfNeeded(false);
}

void WindowPreviewDrawerController::recentActivityLayoutDidChange()
{
    requestFrameReconcile();
    showDrawerIfReady();
}

void WindowPreviewDrawerController::updateWindowCount(const QString& appID, std::optional<int> count)
{
    const auto stored = m_windowCounts.constFind(appID);
    const bool differs = count ? (stored == m_windowCounts.constEnd() || *stored != *count)
                               : stored != m_windowCounts.constEnd();
    if (differs) {
        if (count)
            m_windowCounts.insert(appID, *count);
        else
            m_windowCounts.remove(appID);
        m_placement.refreshTitle();
        Q_EMIT windowCountsChanged();
    }
    if (!m_session)
        return;
    if (m_requestedAppID == appID && m_session->selectedAppID() == appID)
        requestFrameReconcile();
    if (m_requestedAppID == appID && m_session->isInventoryStable() && !m_session->isLoading()) {
        m_placement.commitPreparedFrame();
        showDrawerIfNeeded(false);
    }
}

// --- frame ------------------------------------------------------------------------------------

void WindowPreviewDrawerController::requestFrameReconcile()
{
    if (!m_requestedAppID)
        return;
    if (m_isReplacingVisibleContent) {
        // The reveal asks again.
        m_frameReconcileDeferred = true;
        return;
    }
    m_frameReconcileTask = ScheduledTask(&scheduler(), scheduler().after(Duration(0), this, [this] {
        m_frameReconcileTask = ScheduledTask();
        reconcileFrameNow(false);
    }));
}

void WindowPreviewDrawerController::reconcileFrameNow(bool allowDuringReplacement)
{
    if (!allowDuringReplacement && m_isReplacingVisibleContent)
        return;
    if (!m_requestedAppID || !m_session || m_session->selectedAppID() != m_requestedAppID)
        return;
    if (!m_placement.app() || m_placement.app()->id != *m_requestedAppID || !m_placement.iconFrame())
        return;

    WindowPreviewDrawerFrameRequest request;
    request.appID = *m_requestedAppID;
    request.iconFrame = *m_placement.iconFrame();
    request.screens = m_panel.displays().displays();
    request.mainPanelFrame = m_panel.restingFrame();
    request.windowCount = m_session->isInventoryStable() ? static_cast<int>(m_session->snapshots().size()) : 0;
    if (m_recentActivityAppID == m_requestedAppID && recentActivity)
        request.recentActivity = recentActivity(*m_requestedAppID);
    const auto target = WindowPreviewDrawerFrameResolution::frame(request, contentMetrics);
    if (!target)
        return;
    const QRectF current = drawer().frame();
    if (WindowPreviewDrawerGeometryPolicy::isNearlyEqual(current, *target))
        return;
    if (drawer().panel() && drawer().isVisible())
        m_placement.frameTransitionProtection.update(current, *target, pointer());
    drawer().applyExternalFrame(*target);
}

// --- closing ----------------------------------------------------------------------------------

void WindowPreviewDrawerController::closeDrawer(bool immediately)
{
    m_pendingHoverTarget.reset();
    m_hoverState.reset();
    m_frameReconcileTask.cancel();
    m_frameReconcileDeferred = false;
    m_isReplacingVisibleContent = false;
    // A reveal still pending finds another generation and does nothing.
    ++m_visibleContentReplacementGeneration;
    if (m_session)
        m_session->setDrawerVisible(false);
    m_hoverCommitTask.cancel();
    if (m_session)
        m_session->cancelPrewarm();
    isMenuProtected = false;
    m_requestedAppID.reset();
    m_requestedAnchorPoint.reset();
    m_recentActivityAppID.reset();
    m_recentActivityRefreshTask.cancel();
    if (m_recentActivityModel)
        m_recentActivityModel->drawerDidClose();
    m_placement.clear();
    if (forgetShownContent)
        forgetShownContent();
    drawer().hidePanel(true, !immediately);
}

void WindowPreviewDrawerController::observeOtherDrawers()
{
    QPointer<WindowPreviewDrawerController> self(this);
    const auto closeLater = [self](const Notification&) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->closeDrawer(false);
            },
            Qt::QueuedConnection);
    };
    m_notifications.observe(ApplicationDrawerController::didShowNotification, &m_observerContext, closeLater);
    m_notifications.observe(FinderDrawerController::didShowNotification, &m_observerContext, closeLater);
    m_notifications.observe(SettingsDrawerController::didShowNotification, &m_observerContext, closeLater);
    // A drawer that closed by itself (the pointer left it) forgets its content; the hover state
    // keeps the displayed application, so hovering it again opens after the opening delay.
    m_notifications.observe(didFinishCloseNotification, &m_observerContext, [self](const Notification&) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                // Shown again in between (a newer presentation): nothing to forget.
                if (!self || self->isDrawerShowing())
                    return;
                if (self->m_session)
                    self->m_session->setDrawerVisible(false);
                self->m_recentActivityRefreshTask.cancel();
                if (self->m_recentActivityModel)
                    self->m_recentActivityModel->drawerDidClose();
                self->m_requestedAppID.reset();
                self->m_requestedAnchorPoint.reset();
                self->m_placement.clear();
                if (self->forgetShownContent)
                    self->forgetShownContent();
            },
            Qt::QueuedConnection);
    });
}

void WindowPreviewDrawerController::closeSession()
{
    m_isSessionOpen = false;
    if (m_session)
        m_session->close();
}

// --- panel calls ------------------------------------------------------------------------------

void WindowPreviewDrawerController::open(const QList<RunningAppInfo>& apps)
{
    drawer().makePanelIfNeeded();
    if (m_session) {
        m_session->open(apps);
        m_isSessionOpen = true;
    }
    m_hoverCommitTask.cancel();
    m_pendingHoverTarget.reset();
    m_hoverState.reset();
}

void WindowPreviewDrawerController::disable()
{
    closeDrawer(false);
    m_isSessionOpen = false;
    if (m_session)
        m_session->disable();
    if (m_recentActivityModel) {
        m_recentActivityModel->cancelAction();
        m_recentActivityModel->clearSelection();
    }
    m_recentActivityApp.reset();
    if (!m_windowCounts.isEmpty()) {
        m_windowCounts.clear();
        Q_EMIT windowCountsChanged();
    }
}

void WindowPreviewDrawerController::prepareForAppQuit()
{
    drawer().cancelPendingClose();
    if (armPanelActionProtection)
        armPanelActionProtection();
}

void WindowPreviewDrawerController::registerAppMenuAnchor(WindowPreviewAppMenuAnchor* anchor, const QString& appID)
{
    auto* life = dynamic_cast<QObject*>(anchor);
    if (!life)
        return;
    m_appMenuAnchor = anchor;
    m_appMenuAnchorLife = life;
    m_appMenuAnchorAppID = appID;
}

void WindowPreviewDrawerController::unregisterAppMenuAnchor(WindowPreviewAppMenuAnchor* anchor)
{
    if (!anchor || anchor != m_appMenuAnchor)
        return;
    m_appMenuAnchor = nullptr;
    m_appMenuAnchorLife = nullptr;
    m_appMenuAnchorAppID.reset();
}

bool WindowPreviewDrawerController::presentAppMenuIfVisible(const QString& appID, QWidget* from, const QPointF& at)
{
    if (!drawer().panel() || !drawer().isVisible())
        return false;
    if (!m_session || m_session->selectedAppID() != appID)
        return false;
    if (!m_placement.app() || m_placement.app()->id != appID || m_appMenuAnchorAppID != appID)
        return false;
    // The anchor went away without unregistering: nothing to show from.
    if (!m_appMenuAnchorLife || !m_appMenuAnchor || !m_appMenuAnchor->isInVisibleWindow())
        return false;
    m_appMenuAnchor->presentMenu(from, at, false);
    return true;
}

bool WindowPreviewDrawerController::isListed(const WindowPreviewSnapshot& snapshot) const
{
    if (!m_session)
        return false;
    const auto snapshots = m_session->snapshots();
    return std::any_of(snapshots.begin(), snapshots.end(),
                       [&](const WindowPreviewSnapshot& s) { return s.id == snapshot.id; });
}

void WindowPreviewDrawerController::activate(const WindowPreviewSnapshot& snapshot)
{
    if (!isListed(snapshot))
        return;
    const bool centred = m_panel.usesCenteredQuickDrawerLayout();
    closeDrawer(centred);
    m_panel.prepareForWindowPreviewActivation();
    if (!centred) {
        m_session->activate(snapshot);
        return;
    }
    // The panel made way this turn; the window comes forward on the next, if still listed.
    QPointer<WindowPreviewDrawerController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, snapshot] {
            if (self && self->isListed(snapshot))
                self->m_session->activate(snapshot);
        },
        Qt::QueuedConnection);
}

void WindowPreviewDrawerController::perform(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot)
{
    if (isListed(snapshot))
        m_session->perform(action, snapshot);
}

// --- recent activity --------------------------------------------------------------------------

void WindowPreviewDrawerController::installRecentActivity(WindowPreviewRecentActivityModel::Dependencies dependencies,
                                                          std::function<RecentActivityInputs(const RunningAppInfo&)> inputs)
{
    QPointer<WindowPreviewDrawerController> self(this);
    dependencies.scheduler = &scheduler();
    dependencies.layoutDidChange = [self] {
        if (self)
            self->recentActivityLayoutDidChange();
    };
    m_recentActivityInputs = std::move(inputs);
    m_recentActivityModel = std::make_unique<WindowPreviewRecentActivityModel>(std::move(dependencies));
    // The drawer's height takes the list's natural height while it shows the same application.
    recentActivity = [self](const QString& appID) -> WindowPreviewRecentActivityExtent {
        if (!self || !self->m_recentActivityModel || self->m_recentActivityModel->selectedAppID() != appID)
            return {};
        const WindowPreviewRecentActivityMetrics metrics = self->m_recentActivityModel->metrics();
        if (metrics.sectionItemCounts.isEmpty())
            return {};
        return [metrics](int columns) { return WindowPreviewRecentActivityLayoutPolicy::naturalHeight(metrics, columns); };
    };
    // A browser's favicons changed: the shown browser's list looks its icons up again.
    m_notifications.observe(browserFaviconsDidChangeNotification, &m_observerContext, [self](const Notification& note) {
        if (!self || !self->m_recentActivityModel)
            return;
        const auto app = self->m_recentActivityModel->selectedApp();
        const QString named = note.userInfo.value(QStringLiteral("bundleIdentifier")).toString();
        if (!app || !app->bundleIdentifier || named.isEmpty()
            || app->bundleIdentifier->compare(named, Qt::CaseInsensitive) != 0)
            return;
        self->m_recentActivityModel->refreshFavicons();
    });
    Q_EMIT recentActivityModelInstalled();
}

void WindowPreviewDrawerController::selectRecentActivity(const RunningAppInfo& app)
{
    if (!m_recentActivityModel)
        return;
    m_recentActivityApp = app;
    const RecentActivityInputs inputs = m_recentActivityInputs ? m_recentActivityInputs(app) : RecentActivityInputs{};
    m_recentActivityModel->select(app, inputs.browserFamily, inputs.browserTargets, inputs.finderOpenWindowTitles);
}

void WindowPreviewDrawerController::performRecentActivity(const WindowPreviewRecentActivityItem& item)
{
    if (!m_recentActivityModel)
        return;
    QPointer<WindowPreviewDrawerController> self(this);
    const auto app = m_recentActivityModel->selectedApp();
    m_recentActivityModel->perform(
        item,
        [self, app] {
            if (self && app && self->requestBrowserAccess)
                self->requestBrowserAccess(*app);
        },
        [self] {
            if (self)
                self->closeDrawer(false);
        });
}

void WindowPreviewDrawerController::startRecentActivityRefresh()
{
    if (!m_recentActivityModel || m_recentActivityRefreshTask.isPending())
        return;
    m_recentActivityRefreshTask = ScheduledTask(
        &scheduler(), scheduler().every(kRecentActivityRefreshInterval, this, [this] { recentActivityTick(); }));
}

void WindowPreviewDrawerController::recentActivityTick()
{
    if (!m_recentActivityModel || !isDrawerShowing() || !m_recentActivityApp || m_recentActivityAppID != m_recentActivityApp->id)
        return;
    // The tabs and window titles may have changed since; the same application is not reloaded by this.
    selectRecentActivity(*m_recentActivityApp);
    m_recentActivityModel->refreshIfNeeded();
}

} // namespace quaymark
