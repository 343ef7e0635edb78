#pragma once

#include "Services/Shortcuts/ShortcutTileServices.hpp"

#include "Shortcuts/ShortcutItem.hpp"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace quaymark {

class AppState;
class AppStatePinningState;
class DockTilesWiring;
class DrawerHoverCoordinator;
class DrawerLinkIconRenderer;
class DrawerShortcutEvents;
class DrawerShortcutOpeners;
class FullDiskAccessSnapshotStore;
class HoverDrawerInstances;
class QuaymarkConfigurationStore;
class ShortcutActions;
class TrashDrawerModel;

namespace platform {
class Displays;
}

// The shortcut tiles' services over the program's state and drawers: the menu actions, the drawer
// shortcuts' openers, their open/close events and the sync of the drawer shortcuts with their
// preferences. The shortcuts widget reaches them
// through ShortcutTileServices::shared(). Main thread.
class ShortcutsWiring final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        AppState& state;
        QuaymarkConfigurationStore& configuration;
        HoverDrawerInstances* drawers = nullptr;
        DockTilesWiring* dockTiles = nullptr;
        TrashDrawerModel* trash = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccess = nullptr;
        DrawerHoverCoordinator* hover = nullptr;
        platform::Displays* displays = nullptr;
    };

    ShortcutsWiring(const Inputs& inputs, QObject* parent);
    ~ShortcutsWiring() override;

    // The instance start-up made; none before (or after it went).
    static ShortcutsWiring* shared();

    const std::shared_ptr<ShortcutActions>& actions() const { return m_actions; }
    DrawerShortcutOpeners& openers() { return *m_openers; }
    DrawerShortcutEvents& events() { return *m_events; }

    // The tile's menu at a point of the view (one at a time).
    QMenu* presentMenu(const ShortcutItem& shortcut, QWidget* view, QPoint point);
    // The drawer shortcuts follow their preferences; true when the list changed.
    bool syncDrawerShortcuts();
    // The editor's window fills this: "Edit" and "New Shortcut" open it.
    void setOpenEditor(std::function<void(const ShortcutItem& shortcut, bool isUncommon, bool isNew)> openEditor);

private:
    AppState& m_state;
    QuaymarkConfigurationStore& m_configuration;
    std::unique_ptr<AppStatePinningState> m_pinning;
    std::unique_ptr<DrawerLinkIconRenderer> m_icons;
    std::shared_ptr<ShortcutActions> m_actions;
    std::unique_ptr<DrawerShortcutOpeners> m_openers;
    DrawerShortcutEvents* m_events = nullptr;
    ShortcutTileServices m_tiles;
};

} // namespace quaymark
