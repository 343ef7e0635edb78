#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quaymark {

class AppState;
class AppStateShortcutReorderState;
class DockOrderState;
class NotificationCenter;
class ShortcutReorderController;
class ShortcutsWidgetView;
class TrashDrawerController;
class UnifiedDockOrder;

// The shortcut drags of the main panel, made once at start-up: the one controller over the
// central state and the drawer's drag session, ended when the panel hides or the icon size
// changes, and the clean-up of unused placeholders each time the panel shows.
class ShortcutDragWiring final : public QObject {
    Q_OBJECT
public:
    ShortcutDragWiring(AppState& state, UnifiedDockOrder& dockOrder, DockOrderState& dockState,
                       NotificationCenter& notifications, QObject* parent = nullptr);
    ~ShortcutDragWiring() override;

    ShortcutReorderController& controller() { return *m_controller; }

    // The widget's buttons are dragged through the controller, and its lists follow the drag's
    // state. The widget made last is the one attached.
    void attach(ShortcutsWidgetView& widget);

    // The Trash drawer a shortcut drag hides; set once the drawers exist.
    void setTrashDrawer(TrashDrawerController* drawer);
    // Cancels a pending hover-open of a drawer shortcut when a drag starts; empty: none.
    std::function<void()> cancelHoverOpenDrawer;

private:
    std::unique_ptr<AppStateShortcutReorderState> m_state;
    QPointer<UnifiedDockOrder> m_dockOrder;
    std::unique_ptr<ShortcutReorderController> m_controller;
    QPointer<TrashDrawerController> m_trashDrawer;
    QMetaObject::Connection m_mirror;
    QMetaObject::Connection m_shakeMirror;
};

} // namespace quaymark
