#pragma once

#include "Support/RunningAppsList/IconDropZone.hpp"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

namespace quaymark {

class ShortcutReorderController;
class ShortcutsWidgetView;

// Where a screen point falls on the shortcuts widget's own grid: the button under it with the
// point in the button's coordinates, or past the last button (the end of the section).
struct ShortcutGridHit {
    std::optional<QUuid> id;
    QPointF point;
    bool pastLast = false;

    static ShortcutGridHit at(const ShortcutsWidgetView& widget, const QPoint& global);
};

// The shortcuts widget's own grid as a target of the application drawer's icon drags: the gap
// follows the pointer and the drop becomes an application shortcut at the gap. Only the
// application the program's own drawer drags is taken (the controller checks it against the
// drag session). Registered with the icon drag controller while the widget lives; in the dock
// row the row's drop zone takes these drags instead. Main thread only.
class ShortcutGridDropZone final : public QObject, public IconDropZone {
    Q_OBJECT
public:
    ShortcutGridDropZone(ShortcutsWidgetView& widget, ShortcutReorderController& controller);
    ~ShortcutGridDropZone() override;

    QWidget* iconDropWindow() const override;
    std::optional<QRectF> iconDropFrameOnScreen() const override;
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem& item) const override;
    void iconDragMoved(const IconDragItem& item, QPointF screenPoint) override;
    void iconDragExited(const IconDragItem& item) override;
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF screenPoint) override;

private:
    bool takesDrags() const;

    QPointer<ShortcutsWidgetView> m_widget;
    QPointer<ShortcutReorderController> m_controller;
};

} // namespace quaymark
