#pragma once

#include <memory>

namespace quaymark {

class AppState;
class DrawerHoverCoordinator;
class HoverDrawerInstances;
class PanelView;
class RunningAppsState;
class ShortcutDragWiring;
class ShortcutsWidgetRoutes;

// The main panel's shortcuts widget: built in the panel's pinned section while shortcuts are
// shown, its clicks sent to the central state's launch and its hovers to the drawers beside the
// panel, and told when a drawer behind a built-in shortcut shows or closes.
namespace ShortcutsWidgetWiring {

struct Inputs {
    AppState* state = nullptr;
    RunningAppsState* runningApps = nullptr;
    HoverDrawerInstances* drawers = nullptr;   // none: the drawer routes do nothing
    DrawerHoverCoordinator* drawerHover = nullptr;
    ShortcutDragWiring* drags = nullptr; // none: the buttons are not dragged
};

// The routes over the program's drawers.
std::shared_ptr<ShortcutsWidgetRoutes> makeRoutes(const Inputs& inputs);
void installInPanel(PanelView& panel, const Inputs& inputs);

} // namespace ShortcutsWidgetWiring
} // namespace quaymark
