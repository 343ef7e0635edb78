#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"

#include "Services/Panel/PanelController.hpp"

#include <QPointer>

#include <cmath>

namespace quaymark {

HoverDrawerController::Configuration ApplicationDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = quickConfiguration();
    c.drawerID = drawerID;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettingsFromApplicationDrawer;
    return c;
}

ApplicationDrawerController::ApplicationDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent), m_panel(*environment.panel),
      m_mouseLocation(environment.mouseLocation)
{
    QPointer<ApplicationDrawerController> self(this);
    drawer().isAutoCloseBlocked = [self] { return self && self->keepsOpen(); };
    // The alias editor over the drawer keeps the keyboard while the pointer crosses the drawer.
    drawer().isKeyboardHeldInFront = [self] { return self && self->m_isSearchAliasEditorActive; };
}

ApplicationDrawerController::~ApplicationDrawerController()
{
    drawer().isAutoCloseBlocked = [] { return false; };
    drawer().isKeyboardHeldInFront = [] { return false; };
}

void ApplicationDrawerController::contentHostCreated(QWidget* host)
{
    if (m_contentFactory)
        fillContentHost(host, m_contentFactory());
}

Duration ApplicationDrawerController::now() const
{
    return m_panel.scheduler().clock().monotonic();
}

QPointF ApplicationDrawerController::pointer() const
{
    return m_mouseLocation ? m_mouseLocation() : m_panel.displays().pointerLocation();
}

bool ApplicationDrawerController::keepsOpen() const
{
    if (m_isSettingsPreviewActive || m_isGesturePinnedOpen || m_isSearchAliasEditorActive || m_isHoverActionActive)
        return true;
    const Duration t = now();
    if (t < m_hoverActionProtectionUntil || !m_reasons.isEmpty())
        return true;
    if (m_dragProtection.isDragging || t < m_dragProtection.protectedUntil)
        return true;
    return m_isContextMenuOpen || t < m_contextMenuProtectionUntil;
}

void ApplicationDrawerController::applyWindowLevel()
{
    HoverDrawerWindow* window = drawer().panel();
    if (!window)
        return;
    const bool low = m_isSettingsPreviewActive || !m_reasons.isEmpty();
    window->setLevel(low ? HoverDrawerWindow::kNormalLevel : HoverDrawerWindow::kFloatingLevel);
}

void ApplicationDrawerController::show(std::optional<QPointF> anchorPoint, bool takesFocus)
{
    closeOtherDrawers();
    drawer().show(anchorPoint, true, takesFocus);
    applyWindowLevel();
}

void ApplicationDrawerController::closeOtherDrawers()
{
    if (pauseAndHideTrashDrawer)
        pauseAndHideTrashDrawer();
    if (closeFinderDrawer)
        closeFinderDrawer();
    if (hideSettingsDrawer)
        hideSettingsDrawer();
}

void ApplicationDrawerController::showPinnedForGesture(const QPointF& anchorPoint)
{
    m_isGesturePinnedOpen = true;
    show(anchorPoint, true);
}

void ApplicationDrawerController::showForSettingsPreview(std::optional<QPointF> anchorPoint)
{
    m_isSettingsPreviewActive = true;
    if (HoverDrawerWindow* window = drawer().panel())
        window->setLevel(HoverDrawerWindow::kNormalLevel);
    drawer().cancelPendingClose();
    show(anchorPoint, true);
}

void ApplicationDrawerController::endSettingsPreview()
{
    m_isSettingsPreviewActive = false;
    hidePanel(true);
}

void ApplicationDrawerController::closeSoon()
{
    if (m_isSettingsPreviewActive || m_isGesturePinnedOpen || m_isContextMenuOpen || now() < m_contextMenuProtectionUntil
        || keepsOpen())
        return;
    drawer().scheduleCloseIfNeeded();
}

void ApplicationDrawerController::closeForDrawerSwitch()
{
    if (m_panel.usesCenteredQuickDrawerLayout()
        && m_panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer()))
        m_panel.preserveGestureDrawerSessionForHandoff();
    hidePanel(true);
}

void ApplicationDrawerController::closeWithMainPanel()
{
    if (m_isSettingsPreviewActive || m_dragProtection.isDragging)
        return;
    const Duration t = now();
    if (t < m_dragProtection.protectedUntil || !m_reasons.isEmpty() || m_isContextMenuOpen)
        return;
    if (t < m_contextMenuProtectionUntil || m_isSearchAliasEditorActive)
        return;
    hidePanel(true);
}

void ApplicationDrawerController::beginContextMenu()
{
    m_isContextMenuOpen = true;
    drawer().cancelPendingClose();
}

void ApplicationDrawerController::endContextMenu()
{
    m_isContextMenuOpen = false;
    m_contextMenuProtectionUntil = now() + kContextMenuProtection;
    drawer().cancelPendingClose();
}

void ApplicationDrawerController::beginAppDrag()
{
    m_dragProtection = ApplicationDrawerDragProtection{true, Duration::min()};
    drawer().cancelPendingClose();
}

void ApplicationDrawerController::endAppDrag()
{
    if (m_dragProtection.isDragging)
        m_dragProtection = ApplicationDrawerDragProtection{false, now() + kDragProtection};
    drawer().cancelPendingClose();
}

void ApplicationDrawerController::setSearchAliasEditorActive(bool active)
{
    m_isSearchAliasEditorActive = active;
    if (active)
        drawer().cancelPendingClose();
    else
        recheckAfterHoldEnded();
}

void ApplicationDrawerController::setHoverActionActive(bool active, bool protectBriefly)
{
    m_isHoverActionActive = active;
    if (active) {
        m_hoverActionProtectionUntil = Duration::min();
        drawer().cancelPendingClose();
    } else if (protectBriefly) {
        m_hoverActionProtectionUntil = now() + kHoverActionProtection;
        drawer().cancelPendingClose();
    }
}

void ApplicationDrawerController::setExternalWindowPresentationActive(bool active, ExternalWindowPresentationReason reason)
{
    if (active)
        m_reasons.insert(reason);
    else
        m_reasons.remove(reason);
    applyWindowLevel();
    if (active)
        drawer().cancelPendingClose();
    else
        recheckAfterHoldEnded();
}

void ApplicationDrawerController::protectFinderRevealPresentation(double seconds)
{
    m_finderRevealProtectionTask.cancel();
    m_reasons.insert(ExternalWindowPresentationReason::finderReveal);
    applyWindowLevel();
    drawer().cancelPendingClose();
    // Whole milliseconds, the fraction dropped; what is not a positive number ends on the next turn.
    const double milliseconds = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds * 1000) : 0;
    Scheduler& scheduler = m_panel.scheduler();
    // A cancelled task never runs: an older reveal's end cannot clear a newer one.
    m_finderRevealProtectionTask = ScheduledTask(
        &scheduler, scheduler.after(Duration(static_cast<Duration::rep>(milliseconds)), this, [this] {
            m_finderRevealProtectionTask = ScheduledTask();
            setExternalWindowPresentationActive(false, ExternalWindowPresentationReason::finderReveal);
        }));
}

void ApplicationDrawerController::recheckAfterHoldEnded()
{
    if (!isPanelVisible())
        return;
    if (drawer().shouldKeepOpen(pointer()))
        return;
    // The holds each operation names are all in the keep-open test.
    if (keepsOpen())
        return;
    drawer().scheduleCloseIfNeeded();
}

bool ApplicationDrawerController::contains(const QPointF& mouse)
{
    const auto keep = [this] {
        drawer().cancelPendingClose();
        return true;
    };
    const Duration t = now();
    if (isPanelVisible() && (m_dragProtection.isDragging || t < m_dragProtection.protectedUntil))
        return keep();
    if (m_isContextMenuOpen || t < m_contextMenuProtectionUntil)
        return keep();
    if (m_isGesturePinnedOpen && !m_panel.displayReasons().isEmpty() && m_panel.isShown()
        && AppKitRect::contains(m_panel.restingFrame(), mouse))
        return keep();
    return drawer().contains(mouse, !m_isGesturePinnedOpen);
}

bool ApplicationDrawerController::edgeHoverTick(const QPointF& mouse)
{
    const bool holds = contains(mouse);
    if (isPanelVisible() && !holds && !m_isGesturePinnedOpen)
        closeSoon();
    return holds;
}

void ApplicationDrawerController::hidePanel(bool postsCloseNotification)
{
    drawer().hidePanel(postsCloseNotification, true);
    m_isGesturePinnedOpen = false;
    m_isContextMenuOpen = false;
    m_isSearchAliasEditorActive = false;
    m_isHoverActionActive = false;
    m_reasons.clear();
    m_hoverActionProtectionUntil = Duration::min();
    m_contextMenuProtectionUntil = Duration::min();
    m_dragProtection = ApplicationDrawerDragProtection{};
    m_finderRevealProtectionTask.cancel();
}

bool ApplicationDrawerController::isPanelVisible() const
{
    return drawer().panel() && drawer().isVisible();
}

QRectF ApplicationDrawerController::drawerPanelFrame() const
{
    return drawer().panel() ? drawer().frame() : QRectF();
}

} // namespace quaymark
