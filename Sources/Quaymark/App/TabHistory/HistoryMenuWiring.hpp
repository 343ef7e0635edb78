#pragma once

#include "Platform/Platform.hpp"

#include <memory>

namespace quaymark {

class AppState;
class BrowserHistoryMenuSnapshotStore;
class EdgeHoverMonitor;
class FullDiskAccessSnapshotStore;
class PanelView;
class RunningAppsState;

// The browsers' History menus in the applications' context menus: the shared snapshot store
// (pruned as applications quit), the submenus' environment and the panel's context-menu provider.
namespace HistoryMenuWiring {

struct Inputs {
    platform::Platform platform;
    AppState* state = nullptr;
    RunningAppsState* runningApps = nullptr;   // what the panel's menus read
    PanelView* panel = nullptr;
    EdgeHoverMonitor* edgeHover = nullptr;     // none: no action protection
    FullDiskAccessSnapshotStore* fullDiskAccess = nullptr;
};

// The store, installed as the shared one for as long as it lives.
std::unique_ptr<BrowserHistoryMenuSnapshotStore> install(const Inputs& inputs);

} // namespace HistoryMenuWiring

} // namespace quaymark
