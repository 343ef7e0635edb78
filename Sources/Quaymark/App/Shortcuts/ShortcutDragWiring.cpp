#include "App/Shortcuts/ShortcutDragWiring.hpp"

#include "App/DockTiles/AppStateShortcutReorderState.hpp"
#include "App/Shortcuts/ShortcutGridDropZone.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include <QCursor>
#include <QDir>

#include <cmath>

namespace quaymark {

ShortcutDragWiring::ShortcutDragWiring(AppState& state, UnifiedDockOrder& dockOrder, DockOrderState& dockState,
                                       NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_state(std::make_unique<AppStateShortcutReorderState>(state))
    , m_dockOrder(&dockOrder)
{
    ShortcutReorderController::Environment environment;
    environment.state = m_state.get();
    environment.dragSession = &QuaymarkDragSession::shared();
    environment.clock = &SystemClock::shared();
    environment.motionAllowed = [] { return QuaymarkMotion::smallAnimationsAllowed(); };
    environment.pointer = [] { return QPointF(QCursor::pos()); };
    QPointer<ShortcutDragWiring> self(this);
    environment.dragWillBegin = [self] {
        if (!self)
            return;
        if (self->cancelHoverOpenDrawer)
            self->cancelHoverOpenDrawer();
        if (self->m_trashDrawer)
            self->m_trashDrawer->pauseAndHide();
    };
    QPointer<UnifiedDockOrder> order(&dockOrder);
    QPointer<DockOrderState> orderState(&dockState);
    environment.beginDockOrderDrag = [order, orderState](const QString& key) {
        if (order)
            order->session().begin(key, orderState);
    };
    environment.finishDockOrderDrag = [order](const QString& key) {
        if (order)
            order->session().finish(key);
    };
    environment.home = QDir::homePath();
    m_controller = std::make_unique<ShortcutReorderController>(std::move(environment));

    ShortcutReorderController* controller = m_controller.get();
    notifications.observe(PanelController::didHideNotification, this, [controller](const auto&) {
        controller->finishShortcutDrag();
    });
    notifications.observe(PanelController::didShowNotification, this, [controller](const auto&) {
        controller->removeUnusedEmptyPlaceholdersFromSettings();
    });
    // The cells change under the pointer.
    auto iconSize = std::make_shared<double>(state.settings().shortcutIconSize);
    connect(&state, &AppState::settingsChanged, this, [&state, controller, iconSize] {
        const double size = state.settings().shortcutIconSize;
        if (size == *iconSize || (std::isnan(size) && std::isnan(*iconSize)))
            return;
        *iconSize = state.settings().shortcutIconSize;
        controller->finishShortcutDrag();
    });
}

void ShortcutDragWiring::attach(ShortcutsWidgetView& widget)
{
    ShortcutReorderController* controller = m_controller.get();
    controller->setDockRowMode(widget.isDockRowMode());
    QPointer<ShortcutsWidgetView> view(&widget);
    // The widget lays its buttons out from the controller's drag state.
    const auto mirror = [view, controller] {
        if (!view)
            return;
        ShortcutsWidgetModel& model = view->model();
        model.setReorder(controller->reorder());
        model.setLaunchpadShortcutShadow(controller->launchpadShortcutShadow());
        model.setTrashShakeCount(controller->trashShakeCount());
    };
    QObject::disconnect(m_mirror);
    QObject::disconnect(m_shakeMirror);
    m_mirror = connect(controller, &ShortcutReorderController::changed, &widget, mirror);
    m_shakeMirror = connect(controller, &ShortcutReorderController::trashShakeRequested, &widget, mirror);

    ShortcutsWidgetView::Hooks hooks = widget.hooks();
    // The own grid's buttons drag themselves; the dock row's go through their item drag layer.
    hooks.beginDrag = [view, controller](const ShortcutItem& item, const QPoint&) {
        if (!view || view->isDockRowMode())
            return false;
        controller->beginPanelItemDrag(item.id);
        return true;
    };
    const auto route = [view, controller](const ShortcutItem& item, const QPoint& global, bool drop) {
        if (!view)
            return false;
        const ShortcutGridHit hit = ShortcutGridHit::at(*view, global);
        const ShortcutReorderController::Carried carried{item.id, std::nullopt};
        if (drop)
            return controller->performShortcutDrop(carried, hit.point, ShortcutSection::common, hit.id, hit.pastLast);
        return controller->updateShortcutDrop(carried, hit.point, ShortcutSection::common, hit.id, hit.pastLast)
            != ShortcutReorderController::DropOperation::none;
    };
    hooks.updateDrag = [route](const ShortcutItem& item, const QPoint& global) { route(item, global, false); };
    hooks.dropDrag = [route, controller](const ShortcutItem& item, const QPoint& global) {
        route(item, global, true);
        controller->finishShortcutDrag();
    };
    // In the dock row the button's item drag layer runs the floating icon drag of its dock-order
    // key; the row's drop zone moves the key and saves the order where it lands.
    QPointer<UnifiedDockOrder> order(m_dockOrder);
    hooks.beginIconDrag = [view, controller, order](const ShortcutItem& item) {
        if (!view || !view->isDockRowMode() || TrashShortcut::isTrashShortcut(item))
            return false;
        controller->beginPanelItemDrag(item.id);
        return order && order->session().draggedKey() == UnifiedDockOrder::shortcutKey(item.id);
    };
    hooks.endIconDrag = [controller](const ShortcutItem&) { controller->finishShortcutDrag(); };
    hooks.refuseTrashDrag = [controller] { controller->refuseTrashDrag(); };
    const std::function<void()> earlierAppear = hooks.appear;
    hooks.appear = [earlierAppear, controller] {
        controller->removeUnusedEmptyPlaceholdersFromSettings();
        if (earlierAppear)
            earlierAppear();
    };
    widget.setHooks(std::move(hooks));
    // The drawer's applications come in through the icon drags; the dock row has its own zone.
    if (!widget.isDockRowMode())
        new ShortcutGridDropZone(widget, *controller);
    connect(&widget, &QObject::destroyed, controller, [controller] { controller->finishShortcutDrag(); });
}

ShortcutDragWiring::~ShortcutDragWiring() = default;

void ShortcutDragWiring::setTrashDrawer(TrashDrawerController* drawer)
{
    m_trashDrawer = drawer;
}

} // namespace quaymark
