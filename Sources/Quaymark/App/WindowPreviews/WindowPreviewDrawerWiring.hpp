#pragma once

#include "Platform/Platform.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

class AppContextMenuFactory;
class AppState;
class BrowserHistoryMenuSnapshotStore;
class HoverDrawerInstances;
class PanelController;
class RecentActivityFaviconStore;
class Scheduler;
class ShortcutPreviewServices;
class WindowPreviewDrawerController;
class WindowPreviewSessionModel;

// The window-preview drawer's content: the drawer view over the session with its callbacks (the
// players', the Trash's, the volumes', the link and web shortcuts' sections), the header's menus
// and actions, and the recent-activity list.
namespace WindowPreviewDrawerWiring {

struct Inputs {
    platform::Platform platform;
    Scheduler* scheduler = nullptr;
    AppState* state = nullptr;
    QPointer<PanelController> panel;
    HoverDrawerInstances* drawers = nullptr; // none: no tab loading observer for web shortcuts
    std::shared_ptr<AppContextMenuFactory> menus;
    ShortcutPreviewServices* shortcutPreviews = nullptr; // none: no link or open-item sections
    BrowserHistoryMenuSnapshotStore* historyMenus = nullptr;
    QPointer<RecentActivityFaviconStore> recentActivityFavicons;
};

// The session is the drawer's from then on; it must outlive the drawer.
void install(WindowPreviewDrawerController& drawer, WindowPreviewSessionModel& session, const Inputs& inputs);

} // namespace WindowPreviewDrawerWiring

} // namespace quaymark
