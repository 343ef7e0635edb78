#include "App/Shortcuts/ShortcutDragWiring.hpp"

#include "App/Shortcuts/AppStateShortcutReorderState.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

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

ShortcutDragWiring::~ShortcutDragWiring() = default;

void ShortcutDragWiring::setTrashDrawer(TrashDrawerController* drawer)
{
    m_trashDrawer = drawer;
}

} // namespace quaymark
