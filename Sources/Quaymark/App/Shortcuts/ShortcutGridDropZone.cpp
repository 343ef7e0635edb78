#include "App/Shortcuts/ShortcutGridDropZone.hpp"

#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Services/Shortcuts/ShortcutSectionRules.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

namespace quaymark {

ShortcutGridHit ShortcutGridHit::at(const ShortcutsWidgetView& widget, const QPoint& global)
{
    ShortcutGridHit hit;
    QRect last;
    for (const QUuid& id : widget.buttonIDs()) {
        const ShortcutButton* button = widget.button(id);
        if (!button || !button->isVisible())
            continue;
        // The button with the room around its cell; the point counts from the cell's corner.
        const QRect frame(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (frame.contains(global)) {
            hit.id = id;
            hit.point = QPointF(global) - button->globalCellFrame().topLeft();
            return hit;
        }
        last = frame;
    }
    hit.pastLast = last.isValid() && (global.y() > last.bottom() || (global.y() >= last.top() && global.x() > last.right()));
    return hit;
}

ShortcutGridDropZone::ShortcutGridDropZone(ShortcutsWidgetView& widget, ShortcutReorderController& controller)
    : QObject(&widget)
    , m_widget(&widget)
    , m_controller(&controller)
{
    IconDragController::shared().registerZone(this, this);
}

ShortcutGridDropZone::~ShortcutGridDropZone()
{
    IconDragController::shared().unregisterZone(this);
}

bool ShortcutGridDropZone::takesDrags() const
{
    return m_widget && m_controller && !m_widget->isDockRowMode() && m_widget->isVisible();
}

QWidget* ShortcutGridDropZone::iconDropWindow() const
{
    return takesDrags() ? m_widget->window() : nullptr;
}

std::optional<QRectF> ShortcutGridDropZone::iconDropFrameOnScreen() const
{
    if (!takesDrags())
        return std::nullopt;
    return QRectF(QPointF(m_widget->mapToGlobal(QPoint(0, 0))), QSizeF(m_widget->size()));
}

std::optional<QSizeF> ShortcutGridDropZone::iconDragDisplaySize(const IconDragItem& item) const
{
    if (!takesDrags() || item.kind != IconDragItem::Kind::quickApp)
        return std::nullopt;
    const double side = m_widget->metrics().iconSize;
    return QSizeF(side, side);
}

void ShortcutGridDropZone::iconDragMoved(const IconDragItem& item, QPointF screenPoint)
{
    if (!takesDrags() || item.kind != IconDragItem::Kind::quickApp || !item.payload)
        return;
    const ShortcutGridHit hit = ShortcutGridHit::at(*m_widget, screenPoint.toPoint());
    m_controller->updateShortcutDrop(ShortcutReorderController::Carried{std::nullopt, item.payload}, hit.point,
                                     ShortcutSection::common, hit.id, hit.pastLast);
}

void ShortcutGridDropZone::iconDragExited(const IconDragItem&)
{
    // The gap stays where it was until the drawer's drag ends.
}

std::optional<IconDrop> ShortcutGridDropZone::iconDragDropped(const IconDragItem& item, QPointF screenPoint)
{
    if (!takesDrags() || item.kind != IconDragItem::Kind::quickApp || !item.payload)
        return std::nullopt;
    const ShortcutGridHit hit = ShortcutGridHit::at(*m_widget, screenPoint.toPoint());
    const ShortcutReorderController::Carried carried{std::nullopt, item.payload};
    if (m_controller->updateShortcutDrop(carried, hit.point, ShortcutSection::common, hit.id, hit.pastLast)
        != ShortcutReorderController::DropOperation::generic)
        return std::nullopt;
    // The icon lands in the gap; without one, where it was let go.
    const double side = m_widget->metrics().iconSize;
    QRectF landing(screenPoint - QPointF(side / 2, side / 2), QSizeF(side, side));
    if (const auto& shadow = m_controller->launchpadShortcutShadow())
        if (const ShortcutButton* gap = m_widget->button(shadow->id()); gap && gap->isVisible())
            landing = gap->globalCellFrame();
    QPointer<ShortcutReorderController> controller = m_controller;
    const LaunchpadAppDragPayload payload = *item.payload;
    return IconDrop{landing, [controller, payload] {
                        if (controller)
                            controller->addLaunchpadShortcutAtShadow(payload);
                    }};
}

} // namespace quaymark
