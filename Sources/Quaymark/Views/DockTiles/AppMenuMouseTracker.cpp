#include "Views/DockTiles/AppMenuMouseTracker.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace quaymark {

namespace {

// The menu windows: the program's visible pop-up menus.
bool isProgramMenuWindow(const QObject* object)
{
    const auto* menu = qobject_cast<const QMenu*>(object);
    return menu && menu->isWindow() && menu->isVisible();
}

// A menu closes its submenus first; at most this many are closed in one go.
constexpr int trackerMaximumMenuDepth = 16;

} // namespace

AppMenuMouseTracker::AppMenuMouseTracker(QMenu* trackedMenu, QWidget* anchorView, Scheduler& scheduler,
                                         std::function<QPoint()> pointer, QObject* parent)
    : QObject(parent)
    , m_trackedMenu(trackedMenu)
    , m_anchorView(anchorView)
    , m_scheduler(scheduler)
    , m_pointer(std::move(pointer))
{
}

AppMenuMouseTracker::~AppMenuMouseTracker()
{
    stop();
}

QPoint AppMenuMouseTracker::pointer() const
{
    return m_pointer ? m_pointer() : QCursor::pos();
}

void AppMenuMouseTracker::start()
{
    if (m_isActive)
        return;
    m_isActive = true;
    // Every menu window, submenus that open later included, is watched through the application.
    qApp->installEventFilter(this);
    m_wasInside = isInsideMenu(pointer());
}

void AppMenuMouseTracker::stop()
{
    if (m_isActive)
        qApp->removeEventFilter(this);
    m_isActive = false;
    m_exitTask.cancel();
    m_didCancel = false;
}

bool AppMenuMouseTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_isActive || !isProgramMenuWindow(watched))
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_wasInside = true;
        mouseEntered();
        break;
    case QEvent::Leave:
        if (!isInsideMenu(pointer())) {
            m_wasInside = false;
            mouseExited();
        }
        break;
    case QEvent::MouseMove: {
        // A menu keeps the pointer while it is open, so it also sees the moves outside it.
        const bool inside = isInsideMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (inside != m_wasInside) {
            m_wasInside = inside;
            inside ? mouseEntered() : mouseExited();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void AppMenuMouseTracker::mouseEntered()
{
    m_exitTask.cancel();
}

void AppMenuMouseTracker::mouseExited()
{
    if (m_didCancel)
        return;
    // A fresh check each time the pointer leaves.
    m_exitTask = ScheduledTask(&m_scheduler, m_scheduler.after(kExitDelay, this, [this] { exitCheck(); }));
}

void AppMenuMouseTracker::exitCheck()
{
    if (!m_isActive || m_didCancel)
        return;
    const QPoint point = pointer();
    // Back in the menu, or over a submenu.
    if (isInsideMenu(point))
        return;
    m_didCancel = true;
    QWidget* fallback = m_anchorView ? m_anchorView->window() : nullptr;
    // The submenus go first, then the menu itself.
    for (int i = 0; i < trackerMaximumMenuDepth; ++i) {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open || open == m_trackedMenu)
            break;
        open->close();
    }
    if (m_trackedMenu)
        m_trackedMenu->close();
    replayMouseMove(point, fallback);
}

bool AppMenuMouseTracker::isInsideMenu(QPoint point)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [point](const QWidget* window) {
        return isProgramMenuWindow(window) && OwnWindowFrames::outline(*window).contains(point);
    });
}

void AppMenuMouseTracker::replayMouseMove(QPoint point, QWidget* fallbackWindow)
{
    QPointer<QWidget> fallback(fallbackWindow);
    // After the menu went: the widget under the pointer is found then, so one deleted meanwhile
    // is never reached.
    QMetaObject::invokeMethod(
        qApp,
        [point, fallback] {
            QWidget* target = QApplication::widgetAt(point);
            if (isProgramMenuWindow(target ? target->window() : nullptr))
                target = nullptr;
            if (!target && fallback && fallback->isVisible() && OwnWindowFrames::outline(*fallback).contains(point)) {
                QWidget* child = fallback->childAt(fallback->mapFromGlobal(point));
                target = child ? child : fallback.data();
            }
            if (!target || !target->isVisible())
                return;
            QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFromGlobal(point)), QPointF(point), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        },
        Qt::QueuedConnection);
}

} // namespace quaymark
