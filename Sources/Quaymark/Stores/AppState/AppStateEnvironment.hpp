#pragma once

#include "Foundation/Scheduler.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QMessageBox;

namespace quaymark {

class AccessibilityService;
class AccessibilityTabsService;
class AssistantAccessibilityControls;
class BrowserFaviconLookup;
class BrowserInteractionCoordinator;
class BrowserTabChangeFollower;
class BrowserTabMoveCoordinator;
class BrowserWindowInventoryService;
class BrowserWindowRegistry;
class ChromeTabMoveEngine;
class ChromeTabsService;
class DiaTabsService;
class FinderWindowContentsService;
class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class GenericTabIconService;
class NotificationBadgeService;
class NotificationCenter;
class PermissionFlowCoordinator;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class RegularRunningApps;
class RemoteFaviconLoader;
class RunningAppsService;
class SafariTabMoveService;
class ScriptableChromiumTabIdentityService;

namespace platform {
class Accessibility;
class AppBindings;
class ApplicationBundles;
class ApplicationPresence;
class EventMonitor;
class FileEvents;
class FileRecycler;
class KeyEvents;
class Permissions;
class SystemLog;
class Volumes;
class WindowServer;
class Workspace;
struct Platform;
} // namespace platform

// What the central state works with. The program builds it from the process-wide instances;
// tests build their own.
struct AppStateEnvironment {
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::EventMonitor> eventMonitor;
    std::shared_ptr<platform::Volumes> volumes;
    std::shared_ptr<platform::Accessibility> accessibility; // its trust decides the window scans
    std::shared_ptr<platform::KeyEvents> keyEvents;         // the tab keys' default poster
    std::shared_ptr<RunningAppsService> runningAppsService;
    std::shared_ptr<NotificationBadgeService> badgeService;
    std::shared_ptr<RegularRunningApps> regularRunningApps;
    std::shared_ptr<AccessibilityService> accessibilityService;
    std::shared_ptr<AssistantAccessibilityControls> assistantControls;
    // Selects, closes and opens tabs of browsers read through accessibility; blocking, so it
    // is called from background tasks only.
    std::shared_ptr<AccessibilityTabsService> accessibilityTabsService;
    // The browsers' own signs of a change of their tabs (their trees' events, their session
    // files); absent: the tabs are read on the tick.
    std::shared_ptr<BrowserTabChangeFollower> browserTabChanges;
    // Reads and drives Google Chrome through scripts; blocking, for background tasks only.
    std::shared_ptr<ChromeTabsService> chromeTabsService;
    // The browser-window scan (copied to a worker for each scan) and the registry its results
    // are merged into on the main thread; absent: the tab topic's seam scans and merges.
    std::shared_ptr<const BrowserWindowInventoryService> browserWindowInventory;
    std::shared_ptr<BrowserWindowRegistry> browserWindowRegistry;
    // The one path of tab selection and tab commands to accessibility-read browsers; every tab
    // or window action of one browser process runs on its serial executor.
    std::shared_ptr<BrowserInteractionCoordinator> browserInteractionCoordinator;
    Scheduler* scheduler = nullptr;
    QuaymarkConfigurationStore* configuration = nullptr;
    QuaymarkRuntimeStore* runtime = nullptr;
    NotificationCenter* notifications = nullptr;
    AppStateSeams seams;
    QString homeDirectory;
    // The user's own Trash folder; empty: the desktop's.
    QString trashDirectory;
    // The Trash disk images go to when they are ejected and deleted; absent: the desktop's.
    std::shared_ptr<platform::FileRecycler> fileRecycler;
    // Shows a folder (a volume, the Trash) in the desktop's file manager; false when it could
    // not. Empty: the workspace opens it.
    std::function<bool(const QUrl&)> openInFileManager;
    // Reads application bundles for the names of auto-quit exceptions; absent: none is read.
    std::shared_ptr<platform::ApplicationBundles> applicationBundles;
    // The program's presence in the Dock, switched while an alert is open; absent: none kept.
    std::shared_ptr<platform::ApplicationPresence> applicationPresence;
    // Runs an alert modally; empty: QMessageBox::exec.
    std::function<int(QMessageBox&)> runModalAlert;
    // The permission gate of the browser actions; absent: a gated action counts as blocked.
    std::shared_ptr<PermissionFlowCoordinator> permissionFlow;
    // Where the effective Full Disk Access state is read; absent: the shared store.
    FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr;
    // The system beep; empty: the desktop's.
    std::function<void()> beep;
    // Reads and drives Dia through scripts; blocking, for background tasks only.
    std::shared_ptr<DiaTabsService> diaTabsService;
    // Favicons of tabs known by address or title, from the browsers' own profiles; blocking,
    // for background tasks only. Absent: no such icons are looked up.
    std::shared_ptr<GenericTabIconService> genericTabIconService;
    // Favicon refresh: the icon lookups (blocking, called from workers) and the file events
    // that tell when a browser's favicon files change; absent: no lookups, no watching.
    std::shared_ptr<BrowserFaviconLookup> browserFaviconRefreshService;
    std::shared_ptr<platform::FileEvents> fileEvents;
    // Samples Full Disk Access for the browser access probe; absent: the state's last snapshot.
    FullDiskAccessGate* fullDiskAccessGate = nullptr;
    // The stored Automation decisions the browser access probe reads (off the main thread).
    std::shared_ptr<platform::Permissions> permissions;
    // The on-screen window order, for the focused tabs' front window; absent: none is known.
    std::shared_ptr<platform::WindowServer> windowServer;
    // Fetches the favicons of web sites for the tab icon service, off the main thread; absent:
    // none come from the web.
    std::shared_ptr<RemoteFaviconLoader> remoteFaviconLoader;
    // Finds the folder a Finder window shows; blocking, for background tasks only.
    std::shared_ptr<FinderWindowContentsService> finderWindowContentsService;
    // Moves Chrome tabs on its own queue; absent: Chrome moves fail.
    std::shared_ptr<ChromeTabMoveEngine> chromeTabMoveEngine;
    // Identity snapshots and verification scripts of Chromium browsers (blocking, workers only);
    // absent: their moves take the plain path.
    std::shared_ptr<ScriptableChromiumTabIdentityService> chromiumTabIdentityService;
    // Moves tabs read through accessibility by the route of their browser (blocking, workers
    // only); absent: those moves fail.
    std::shared_ptr<BrowserTabMoveCoordinator> browserTabMoveCoordinator;
    // Safari's scripted tab close and move (blocking, workers only); the Accessibility tab
    // service uses the same instance. Absent: Safari tabs are not closed or moved by script.
    std::shared_ptr<SafariTabMoveService> safariTabMoveService;
    // The system log, for the player's tab-locating and player-launch lines; absent: not written.
    std::shared_ptr<platform::SystemLog> systemLog;
    // Shortcuts: the default applications of files and URL schemes (read off the main thread),
    // and the desktop's own opener for what has none. Absent: the workspace opens them.
    std::shared_ptr<const platform::AppBindings> appBindings;
    std::function<bool(const QUrl&)> openWithDesktop;

    // The running-apps services on a platform, with the runtime store that keeps their marks;
    // the configuration, notifications and seams are left to the caller.
    static AppStateEnvironment forPlatform(const platform::Platform& platform, Scheduler& scheduler,
                                   QuaymarkRuntimeStore* runtime);
};

} // namespace quaymark
