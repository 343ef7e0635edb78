#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <functional>
#include <memory>

class QMenu;

namespace quaymark {

class AppContextMenuFactory;
class WindowPreviewAppMenuAnchor;
class WindowPreviewDrawerController;

class AppState;
class AppStateRunningAppsAdapter;
class HoverDrawerInstances;
class PanelController;
class PanelView;
class Scheduler;

// The dock row's menus, made once at start-up: the tracked menus' coordinator over the panel and
// the preview drawers, and the hit areas over every tile strip and window row the panel builds,
// which open the application's menu from the panel's menu provider.
namespace DockTileMenusWiring {

struct Inputs {
    PanelController& panel;
    HoverDrawerInstances* drawers = nullptr;
    PanelView& view;
    AppStateRunningAppsAdapter& runningApps;
    Scheduler& scheduler;
    AppState* state = nullptr; // none: no copy path of a Finder window's row
    // The applications' context menus; a window row's menu takes its window and copy path.
    std::shared_ptr<AppContextMenuFactory> menus;
};

void install(const Inputs& inputs);
// The anchor the window-preview drawer registers for its header's menu button: the button's hit
// area (made on first use), which opens the placement's menu, else `standardMenu`'s, tracked.
// Any other anchor comes back as it is.
WindowPreviewAppMenuAnchor* headerMenuAnchor(WindowPreviewAppMenuAnchor* anchor, WindowPreviewDrawerController& drawer,
                                             std::function<QMenu*(const RunningAppInfo&)> standardMenu);
// The hit area that stands for a button registered before; the anchor itself otherwise.
WindowPreviewAppMenuAnchor* headerMenuAnchor(WindowPreviewAppMenuAnchor* anchor);
// Start-up is taken down: the coordinator reaches nothing of it any more.
void uninstall();

} // namespace DockTileMenusWiring
} // namespace quaymark
