#include "App/Shortcuts/ShortcutDragWiring.hpp"

#include "App/Shortcuts/AppStateShortcutReorderState.hpp"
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

namespace {

// The button under a screen point, and the point in its own coordinates; none between buttons.
struct ButtonHit {
    std::optional<QUuid> id;
    QPointF point;
    bool pastLast = false; // below or after the last button: the end of the section
};

ButtonHit buttonAt(const ShortcutsWidgetView& widget, const QPoint& global)
{
    ButtonHit hit;
    QRect last;
    for (const QUuid& id : widget.buttonIDs()) {
        const ShortcutButton* button = widget.button(id);
        if (!button || !button->isVisible())
            continue;
        const QRect frame(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (frame.contains(global)) {
            hit.id = id;
            hit.point = QPointF(global - frame.topLeft());
            return hit;
        }
        last = frame;
    }
    hit.pastLast = last.isValid() && (global.y() > last.bottom() || (global.y() >= last.top() && global.x() > last.right()));
    return hit;
}

} // namespace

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
    hooks.beginDrag = [view, controller](const ShortcutItem& item, const QPoint&) {
        if (!view)
            return false;
        if (view->isDockRowMode()) {
            // The dock row's tiles are moved by the dock order; the Trash refuses with a shake.
            if (TrashShortcut::isTrashShortcut(item))
                controller->refuseTrashDrag();
            return false;
        }
        controller->beginPanelItemDrag(item.id);
        return true;
    };
    const auto route = [view, controller](const ShortcutItem& item, const QPoint& global, bool drop) {
        if (!view)
            return false;
        const ButtonHit hit = buttonAt(*view, global);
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
    const std::function<void()> earlierAppear = hooks.appear;
    hooks.appear = [earlierAppear, controller] {
        controller->removeUnusedEmptyPlaceholdersFromSettings();
        if (earlierAppear)
            earlierAppear();
    };
    widget.setHooks(std::move(hooks));
    connect(&widget, &QObject::destroyed, controller, [controller] { controller->finishShortcutDrag(); });
}

ShortcutDragWiring::~ShortcutDragWiring() = default;

void ShortcutDragWiring::setTrashDrawer(TrashDrawerController* drawer)
{
    m_trashDrawer = drawer;
}

} // namespace quaymark
