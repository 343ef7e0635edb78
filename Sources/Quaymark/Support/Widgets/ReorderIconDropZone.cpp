#include "Support/Widgets/ReorderIconDropZone.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// How far past the inner edge of the band a coordinate lies, from 0 (at the band's inner
// edge) to 1 (at the viewport's edge or beyond); negative toward the start.
double reorderAutoscrollDepth(double position, double start, double end, double band)
{
    if (end - start <= 2 * band)
        band = (end - start) / 2;
    if (band <= 0)
        return 0;
    if (position < start + band)
        return -std::min(1.0, (start + band - position) / band);
    if (position > end - band)
        return std::min(1.0, (position - (end - band)) / band);
    return 0;
}

} // namespace

ReorderIconDropZone::ReorderIconDropZone(Zone& zone, Scheduler* scheduler, IconDragController* controller,
                                         QObject* parent)
    : QObject(parent)
    , m_zone(zone)
    , m_scheduler(scheduler)
    , m_controller(controller)
{
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    leftButtonDown = [] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); };
    pointer = [] { return QPointF(QCursor::pos()); };
}

ReorderIconDropZone::~ReorderIconDropZone()
{
    stopAutoscroll();
    IconDragController& controller = m_controller ? *m_controller : IconDragController::shared();
    controller.unregisterZone(this);
}

ReorderDragStart ReorderIconDropZone::drag(const QString& id, Zone::Handlers handlers, std::optional<double> topHeight,
                                           std::optional<double> backdropCornerRadius)
{
    QPointer<ReorderIconDropZone> self(this);
    ReorderDragStart start;
    start.start = [self, id, handlers = std::move(handlers), topHeight,
                   backdropCornerRadius](DragImageProvider image, QRectF frame, std::function<void()> end) {
        if (!self)
            return;
        if (topHeight)
            if (const std::optional<QRectF> element = self->m_zone.screenFrame(id))
                frame = QRectF(element->left(), element->top(), element->width(), *topHeight);
        std::optional<QPixmap> drawn = image ? image(frame.size()) : std::nullopt;
        if (!drawn) {
            QPixmap empty(frame.size().toSize().expandedTo(QSize(1, 1)));
            empty.fill(Qt::transparent);
            drawn = empty;
        }
        self->begin(id, handlers, *drawn, frame, backdropCornerRadius, std::move(end));
    };
    return start;
}

void ReorderIconDropZone::begin(const QString& id, Zone::Handlers handlers, const QPixmap& image, const QRectF& frame,
                                std::optional<double> backdropCornerRadius, std::function<void()> onEnd)
{
    IconDragController& controller = m_controller ? *m_controller : IconDragController::shared();
    controller.cancelImmediately();
    AppNameTooltipWindowService& tooltip = AppNameTooltipWindowService::shared();
    if (tooltip.isVisible())
        tooltip.hide();
    m_zone.begin(id, std::move(handlers), frame, std::move(onEnd));
    controller.registerZone(this, this);

    IconDragController::Session session;
    session.item = IconDragItem{IconDragItem::Kind::reorder, id};
    session.originFrame = frame;
    session.baseSize = frame.size();
    const QPointF at = pointer ? pointer() : frame.center();
    m_lastPointer = at;
    session.grabPoint = QPointF(frame.width() > 0 ? (at.x() - frame.left()) / frame.width() : 0.5,
                                frame.height() > 0 ? (at.y() - frame.top()) / frame.height() : 0.5);
    QPointer<ReorderIconDropZone> self(this);
    session.onFlyBack = [self] {
        if (!self)
            return;
        // The content stays still while the icon flies back to its element.
        self->stopAutoscroll();
        if (self->m_zone.handlers && self->m_zone.handlers->restore)
            self->m_zone.handlers->restore();
    };
    session.onEnd = [self, &controller](bool) {
        if (!self)
            return;
        self->stopAutoscroll();
        controller.unregisterZone(self);
        self->m_zone.end();
    };
    controller.session = std::move(session);
    IconDragController::setDragging(true);
    controller.showWindow(image, frame, backdropCornerRadius);
    controller.startTracking();
}

bool ReorderIconDropZone::isOurs(const IconDragItem& item) const
{
    return item.kind == IconDragItem::Kind::reorder && m_zone.handlers.has_value();
}

QWidget* ReorderIconDropZone::iconDropWindow() const
{
    return qobject_cast<QWidget*>(m_zone.anyWindow.data());
}

std::optional<QRectF> ReorderIconDropZone::iconDropFrameOnScreen() const
{
    if (!m_zone.dragged)
        return std::nullopt;
    const QWidget* window = iconDropWindow();
    if (!window || !window->isVisible())
        return std::nullopt;
    return QRectF(OwnWindowFrames::outline(*window));
}

std::optional<QSizeF> ReorderIconDropZone::iconDragDisplaySize(const IconDragItem&) const
{
    return std::nullopt;
}

void ReorderIconDropZone::iconDragMoved(const IconDragItem& item, QPointF screenPoint)
{
    if (!isOurs(item))
        return;
    m_lastPointer = screenPoint;
    autoscroll(screenPoint);
    m_zone.move(m_zone.target(screenPoint));
}

void ReorderIconDropZone::iconDragExited(const IconDragItem& item)
{
    if (!isOurs(item))
        return;
    stopAutoscroll();
    m_zone.exited();
}

std::optional<IconDrop> ReorderIconDropZone::iconDragDropped(const IconDragItem& item, QPointF screenPoint)
{
    if (!isOurs(item))
        return std::nullopt;
    stopAutoscroll();
    std::optional<Zone::Drop> drop = m_zone.dropped(screenPoint);
    if (!drop)
        return std::nullopt;
    return IconDrop{drop->landing, std::move(drop->commit)};
}

QAbstractScrollArea* ReorderIconDropZone::scrollArea() const
{
    for (const QString& id : m_zone.registeredIDs()) {
        for (const QPointer<QObject>& held : m_zone.views.value(id)) {
            const auto* widget = qobject_cast<const QWidget*>(held.data());
            for (const QWidget* up = widget; up; up = up->parentWidget()) {
                const QWidget* parent = up->parentWidget();
                auto* area = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
                if (area && area->viewport() == parent)
                    return area;
            }
        }
    }
    return nullptr;
}

QPointF ReorderIconDropZone::autoscrollStep(const QRectF& viewport, QPointF screenPoint)
{
    const double dx = reorderAutoscrollDepth(screenPoint.x(), viewport.left(), viewport.right(), kAutoscrollEdge);
    const double dy = reorderAutoscrollDepth(screenPoint.y(), viewport.top(), viewport.bottom(), kAutoscrollEdge);
    return QPointF(dx, dy) * kAutoscrollMaximumStep;
}

void ReorderIconDropZone::autoscroll(QPointF screenPoint)
{
    QAbstractScrollArea* area = (leftButtonDown && leftButtonDown()) ? scrollArea() : nullptr;
    // Only the scroll area of the window the pointer is in.
    if (!area || !area->window()->isVisible() || !OwnWindowFrames::outline(*area->window()).contains(screenPoint.toPoint())) {
        stopAutoscroll();
        return;
    }
    const QWidget* viewport = area->viewport();
    const QRectF frame(viewport->mapToGlobal(QPoint(0, 0)), QSizeF(viewport->size()));
    m_step = autoscrollStep(frame, screenPoint);
    if (m_step.isNull()) {
        stopAutoscroll();
        return;
    }
    m_scrolled = area;
    if (!m_autoscroll.isPending())
        m_autoscroll = ScheduledTask(m_scheduler, m_scheduler->every(std::chrono::milliseconds(kAutoscrollIntervalMs),
                                                                      this, [this] { scrollTick(); }));
}

void ReorderIconDropZone::scrollTick()
{
    if (!m_scrolled || !m_zone.dragged || !leftButtonDown || !leftButtonDown()) {
        stopAutoscroll();
        return;
    }
    QScrollBar* horizontal = m_scrolled->horizontalScrollBar();
    QScrollBar* vertical = m_scrolled->verticalScrollBar();
    const int x = horizontal->value();
    const int y = vertical->value();
    horizontal->setValue(x + int(std::lround(m_step.x())));
    vertical->setValue(y + int(std::lround(m_step.y())));
    // At the end of the content there is nothing more to scroll.
    if (horizontal->value() == x && vertical->value() == y)
        stopAutoscroll();
}

void ReorderIconDropZone::stopAutoscroll()
{
    m_autoscroll.cancel();
    m_step = {};
    m_scrolled.clear();
}

} // namespace quaymark
