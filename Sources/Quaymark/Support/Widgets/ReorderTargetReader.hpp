#pragma once

#include "Ordering/ReorderDragZone.hpp"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace quaymark {

// A transparent view behind its parent, as large as it, that takes no clicks; through it the
// zone knows the parent as the drop target of an item id. Main thread only.
class ReorderTargetReader final : public QWidget {
    Q_OBJECT
public:
    ReorderTargetReader(ReorderDragZone<QString>& zone, QString id, QWidget* target);
    ~ReorderTargetReader() override;

    const QString& id() const { return m_id; }
    // The target's frame on screen while it and its ancestors are shown in a window.
    std::optional<QRectF> targetScreenFrame() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReorderDragZone<QString>& m_zone;
    QString m_id;
};

// Registers `target` in `zone` under `id`; the reader goes with the target.
ReorderTargetReader* reorderTarget(QWidget* target, ReorderDragZone<QString>& zone, const QString& id);
// The screen frame of the view registered for `id` while it is in a window.
std::optional<QRectF> reorderTargetScreenFrame(const ReorderDragZone<QString>& zone, const QString& id);
// Lets the zone look views up only while they are shown in a window, with their targets' frames.
void reorderZoneUsesWidgets(ReorderDragZone<QString>& zone);

// Turns a press on `grip` and a move past the drag distance into a drag of `id` in the zone:
// moves report the target under the pointer, a release drops, Escape restores. Main thread only.
class ReorderDragTracker final : public QObject {
    Q_OBJECT
public:
    // Makes the drag's handlers; `pointer` gives the pointer's global position during the drag.
    using HandlersFactory = std::function<ReorderDragZone<QString>::Handlers(std::function<QPointF()> pointer)>;
    using BeginHandler = std::function<bool(const QString& id)>;

    // `ended` runs once when a drag of this grip ends, by a drop or by Escape.
    ReorderDragTracker(ReorderDragZone<QString>& zone, QString id, QWidget* grip, BeginHandler begin,
                       HandlersFactory handlers, std::function<void()> ended = {});

    // The pointer's last global position during a drag.
    QPointF pointer() const { return m_pointer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReorderDragZone<QString>& m_zone;
    QString m_id;
    QPointer<QWidget> m_grip;
    BeginHandler m_begin;
    HandlersFactory m_handlers;
    std::function<void()> m_ended;
    std::optional<QPointF> m_pressedAt;
    QPointF m_pointer;
};

} // namespace quaymark
