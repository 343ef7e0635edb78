#include "Support/RunningAppsList/IconDragController.hpp"

#include "Support/RunningAppsList/IconDragWindow.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quaymark {

namespace {
bool g_iconDragging = false;
} // namespace

IconDragController& IconDragController::shared()
{
    static auto* controller = new IconDragController;
    return *controller;
}

IconDragController::~IconDragController()
{
    stopTracking();
    delete m_window.data();
}

bool IconDragController::isDragging()
{
    return g_iconDragging;
}

void IconDragController::setDragging(bool dragging)
{
    g_iconDragging = dragging;
}

void IconDragController::registerZone(IconDropZone* zone, QObject* lifetime)
{
    if (!zone || !lifetime || isRegistered(zone))
        return;
    m_zones.removeIf([](const Registration& entry) { return entry.lifetime.isNull(); });
    if (m_zones.size() >= kMaximumZones)
        m_zones.removeFirst();
    m_zones.append(Registration{zone, lifetime});
}

void IconDragController::unregisterZone(IconDropZone* zone)
{
    m_zones.removeIf([zone](const Registration& entry) { return entry.zone == zone || entry.lifetime.isNull(); });
    if (session && session->zone == zone) {
        session->zone = nullptr;
        session->zoneLifetime.clear();
    }
}

bool IconDragController::isRegistered(const IconDropZone* zone) const
{
    for (const Registration& entry : m_zones)
        if (entry.zone == zone && !entry.lifetime.isNull())
            return true;
    return false;
}

IconDropZone* IconDragController::zoneAt(QPointF screenPoint)
{
    IconDropZone* found = nullptr;
    // The active window's zone first, else the zone registered last.
    for (const Registration& entry : m_zones) {
        if (entry.lifetime.isNull())
            continue;
        const std::optional<QRectF> frame = entry.zone->iconDropFrameOnScreen();
        if (!frame || !frame->contains(screenPoint))
            continue;
        QWidget* window = entry.zone->iconDropWindow();
        if (window && window == QApplication::activeWindow())
            return entry.zone;
        found = entry.zone;
    }
    return found;
}

void IconDragController::cancelImmediately()
{
    if (!session)
        return;
    stopTracking();
    if (session->zone && session->zoneLifetime)
        session->zone->iconDragExited(session->item);
    finish(false);
}

void IconDragController::showWindow(const QPixmap& image, const QRectF& frame, std::optional<double>)
{
    if (!m_window)
        m_window = new IconDragWindow;
    const QPointF grab = session ? session->grabPoint : QPointF(0.5, 0.5);
    m_window->present(image, frame, grab);
}

void IconDragController::startTracking()
{
    if (m_tracking || !qApp)
        return;
    m_tracking = true;
    qApp->installEventFilter(this);
}

void IconDragController::stopTracking()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    if (qApp)
        qApp->removeEventFilter(this);
}

void IconDragController::moved(QPointF screenPoint)
{
    if (!session)
        return;
    if (m_window)
        m_window->follow(screenPoint);
    IconDropZone* zone = zoneAt(screenPoint);
    IconDropZone* previous = session->zoneLifetime ? session->zone : nullptr;
    if (zone != previous) {
        if (previous)
            previous->iconDragExited(session->item);
        if (!session)
            return;
        session->zone = zone;
        session->zoneLifetime.clear();
        for (const Registration& entry : m_zones)
            if (entry.zone == zone)
                session->zoneLifetime = entry.lifetime;
    }
    if (zone)
        zone->iconDragMoved(session->item, screenPoint);
}

void IconDragController::drop(QPointF screenPoint)
{
    if (!session)
        return;
    stopTracking();
    moved(screenPoint);
    if (!session)
        return;
    IconDropZone* zone = session->zoneLifetime ? session->zone : nullptr;
    std::optional<IconDrop> accepted = zone ? zone->iconDragDropped(session->item, screenPoint) : std::nullopt;
    if (!accepted) {
        if (zone && session)
            zone->iconDragExited(session->item);
        flyBack();
        return;
    }
    if (m_window)
        m_window->dismiss();
    if (accepted->commit)
        accepted->commit();
    finish(true);
}

void IconDragController::flyBack()
{
    if (!session)
        return;
    stopTracking();
    if (session->onFlyBack)
        session->onFlyBack();
    finish(false);
}

void IconDragController::finish(bool committed)
{
    if (!session)
        return;
    std::function<void(bool)> onEnd = std::move(session->onEnd);
    session.reset();
    setDragging(false);
    if (m_window)
        m_window->dismiss();
    if (onEnd)
        onEnd(committed);
}

bool IconDragController::eventFilter(QObject* watched, QEvent* event)
{
    if (!session || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        moved(static_cast<QMouseEvent*>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease:
        drop(static_cast<QMouseEvent*>(event)->globalPosition());
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            flyBack();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
