#pragma once

#include "Foundation/Scheduler.hpp"
#include "Ordering/ReorderDragZone.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"
#include "Support/Widgets/ReorderDragStart.hpp"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;

namespace quaymark {

class IconDragController;

// A reorder zone as a drop zone of the icon drag controller: while one of its elements is
// dragged (kind `reorder`) it covers the window of its elements, reports the element under the
// pointer, scrolls the enclosing scroll area while the pointer nears or passes its viewport's
// edge, and on release answers the owner's commit action with the landing frame. Items of
// other kinds are left alone. Main thread only.
class ReorderIconDropZone final : public QObject, public IconDropZone {
    Q_OBJECT
public:
    using Zone = ReorderDragZone<QString>;

    // The band along a viewport's edge where the content starts to scroll, in points.
    static constexpr double kAutoscrollEdge = 24;
    // Scroll steps per second while the pointer is at or past the edge, and its largest step.
    static constexpr int kAutoscrollIntervalMs = 16;
    static constexpr double kAutoscrollMaximumStep = 18;

    // `scheduler` runs the autoscroll (none: a Qt one of its own); `controller` none: the shared one.
    explicit ReorderIconDropZone(Zone& zone, Scheduler* scheduler = nullptr, IconDragController* controller = nullptr,
                                 QObject* parent = nullptr);
    ~ReorderIconDropZone() override;

    Zone& zone() { return m_zone; }
    // Where the pointer was when the drag last moved over the zone (at the start: where it began).
    QPointF lastPointer() const { return m_lastPointer; }

    // Whether the left button is down now; the autoscroll runs only then (tests replace it).
    std::function<bool()> leftButtonDown;
    // The pointer on screen when a drag starts (tests replace it).
    std::function<QPointF()> pointer;

    // A start for the owner's drag gesture: with `topHeight` the image covers that band at the
    // top of the element's view (when the view is in a window), else the frame given.
    ReorderDragStart drag(const QString& id, Zone::Handlers handlers, std::optional<double> topHeight = std::nullopt,
                          std::optional<double> backdropCornerRadius = std::nullopt);
    // Starts the floating-icon drag of `id`: any icon drag running is cancelled, the zone is
    // registered with the controller and the image follows the pointer.
    void begin(const QString& id, Zone::Handlers handlers, const QPixmap& image, const QRectF& frame,
               std::optional<double> backdropCornerRadius, std::function<void()> onEnd);

    // Scrolls toward the pointer while it is near or past the edge of the first registered
    // element's scroll area in the pointer's window; stops otherwise.
    void autoscroll(QPointF screenPoint);
    void stopAutoscroll();
    bool isAutoscrolling() const { return m_autoscroll.isPending(); }

    // The scroll step (points per tick) for a pointer against a viewport's frame on screen.
    static QPointF autoscrollStep(const QRectF& viewport, QPointF screenPoint);

    QWidget* iconDropWindow() const override;
    std::optional<QRectF> iconDropFrameOnScreen() const override;
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem& item) const override;
    void iconDragMoved(const IconDragItem& item, QPointF screenPoint) override;
    void iconDragExited(const IconDragItem& item) override;
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF screenPoint) override;

private:
    bool isOurs(const IconDragItem& item) const;
    QAbstractScrollArea* scrollArea() const;
    void scrollTick();

    Zone& m_zone;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<Scheduler> m_ownScheduler;
    IconDragController* m_controller = nullptr;
    QPointer<QAbstractScrollArea> m_scrolled;
    QPointF m_step;
    QPointF m_lastPointer;
    ScheduledTask m_autoscroll;
};

} // namespace quaymark
