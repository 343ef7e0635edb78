#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include <QCursor>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quaymark {

ApplicationDrawerHoverActionWindowService& ApplicationDrawerHoverActionWindowService::shared()
{
    static ApplicationDrawerHoverActionWindowService service;
    return service;
}

ApplicationDrawerHoverActionBarMetrics ApplicationDrawerHoverActionWindowService::metrics()
{
    return {buttonSize, horizontalPadding, verticalPadding, actionSpacing, shadowOutset};
}

void ApplicationDrawerHoverActionWindowService::setScheduler(Scheduler* scheduler)
{
    m_hideTask.cancel();
    m_hideCheck = nullptr;
    m_scheduler = scheduler;
}

Scheduler& ApplicationDrawerHoverActionWindowService::scheduler()
{
    if (m_scheduler)
        return *m_scheduler;
    if (!m_ownScheduler)
        m_ownScheduler = std::make_unique<QtScheduler>();
    return *m_ownScheduler;
}

QRectF ApplicationDrawerHoverActionWindowService::cardFrame(const QSizeF& metrics, const QRectF& anchorFrame, const QRectF& visibleFrame)
{
    const double w = metrics.width();
    const double left = visibleFrame.left() + screenMargin;
    const double right = std::max(left, visibleFrame.right() - w - screenMargin);
    const double x = std::min(right, std::max(left, anchorFrame.center().x() - w / 2));
    const double bottom = std::min(anchorFrame.bottom() + cardDrop, visibleFrame.bottom() - screenMargin);
    return QRectF(QPointF(x, bottom - metrics.height()), metrics);
}

void ApplicationDrawerHoverActionWindowService::show(const QList<ApplicationDrawerHoverAction>& actions, QWidget* anchorView,
                                                     const QRectF& anchorRect)
{
    QScreen* screen = anchorView ? anchorView->screen() : nullptr;
    if (actions.isEmpty() || !anchorView || !anchorView->window()->isVisible() || !screen) {
        hide(true);
        return;
    }
    cancelHideTask();
    m_anchorFrame = QRectF(anchorView->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
    const ApplicationDrawerHoverActionBarMetrics measures = metrics();
    const QRectF card = cardFrame(measures.cardSize(actions.size()), m_anchorFrame, QRectF(screen->availableGeometry()));
    if (!m_panel) {
        m_panel = new ApplicationDrawerHoverActionBar(measures);
        m_panel->onHover = [](bool inside) { shared().setHoveringPanel(inside); };
        m_panel->onAction = [] { shared().hide(true); };
    }
    m_panel->setActions(actions);
    const QRectF panelFrame = card.adjusted(-shadowOutset, -shadowOutset, shadowOutset, shadowOutset);
    m_panel->move(panelFrame.topLeft().toPoint());
    m_panel->show();
    m_panel->raise();
    m_anchor = anchorView;
    if (m_activeHandler)
        m_activeHandler(true, true);
}

void ApplicationDrawerHoverActionWindowService::scheduleHide(QWidget* anchorView, double seconds)
{
    if (!anchorView || !m_anchor || m_anchor != anchorView)
        return;
    // Whole milliseconds, cut toward zero.
    startHideTask(Duration(qint64(std::trunc(seconds * 1000))), true);
}

void ApplicationDrawerHoverActionWindowService::setHoveringPanel(bool hovering)
{
    m_isHoveringPanel = hovering;
    if (hovering) {
        cancelHideTask();
        if (m_activeHandler)
            m_activeHandler(true, true);
        return;
    }
    startHideTask(Duration(qint64(panelExitDelay * 1000)), false);
}

void ApplicationDrawerHoverActionWindowService::hide(bool protectDrawer)
{
    cancelHideTask();
    if (m_panel && m_panel->isVisible())
        m_panel->hide();
    m_anchor = nullptr;
    m_isHoveringPanel = false;
    m_anchorFrame = QRectF();
    if (m_activeHandler)
        m_activeHandler(false, protectDrawer);
}

void ApplicationDrawerHoverActionWindowService::cancelHideTask()
{
    if (!m_hideTask.isPending())
        return;
    m_hideTask.cancel();
    // A replaced wait ends early: its check still runs, once the replacing call is done.
    if (std::function<void()> check = std::exchange(m_hideCheck, nullptr))
        scheduler().after(Duration(0), &m_context, std::move(check));
}

void ApplicationDrawerHoverActionWindowService::startHideTask(Duration delay, bool checksAnchor)
{
    cancelHideTask();
    const QPointer<QWidget> anchor = m_anchor;
    m_hideCheck = [this, anchor, checksAnchor] { runHideCheck(anchor, checksAnchor); };
    m_hideTask = ScheduledTask(&scheduler(), scheduler().after(delay, &m_context, [this] {
        if (std::function<void()> check = std::exchange(m_hideCheck, nullptr))
            check();
    }));
}

void ApplicationDrawerHoverActionWindowService::runHideCheck(const QPointer<QWidget>& anchor, bool checksAnchor)
{
    if (checksAnchor && (!anchor || anchor != m_anchor))
        return;
    if (m_isHoveringPanel || pointerNearAnchor())
        return;
    hide(true);
}

bool ApplicationDrawerHoverActionWindowService::pointerNearAnchor() const
{
    const QPointF pointer(QCursor::pos());
    return m_anchorFrame.adjusted(-anchorSlack, -anchorSlack, anchorSlack, anchorSlack).contains(pointer);
}

bool ApplicationDrawerHoverActionWindowService::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QStringList ApplicationDrawerHoverActionWindowService::visibleActionIDs() const
{
    QStringList ids;
    if (isVisible())
        for (const ApplicationDrawerHoverAction& action : m_panel->actions())
            ids << action.id;
    return ids;
}

} // namespace quaymark
