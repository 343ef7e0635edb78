#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Platform.hpp"
#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>

namespace quaymark {

class AppContextMenuFactory;
class AppBackgroundActivityService;
class AppLockService;
class AppTrashHelperClient;
class AppState;
class BackgroundReads;
class ApplicationLibraryIcons;
class ApplicationLibraryService;
class ShortcutIconStore;
class AppStateRunningAppsAdapter;
class AppUninstallWindowService;
class SystemMotionWiring;
class WindowLayoutMemoryWiring;
class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class PermissionGuideWiring;
class GenericTabIconService;
class MainPanelServices;
class BrowserHistoryMenuSnapshotStore;
class MenuBarBadgeService;
class PanelController;
class PanelView;
class RecentActivityFaviconStore;
class QuaymarkConfigurationStore;
class SingleInstance;
class SystemDockImport;
class AppUninstallHelperBridge;
class AppUninstallRunWiring;
class DockTilesWiring;
class ShortcutDragWiring;
class TrackpadLaunchpadGestureService;
class WindowPreviewDrawerController;
class WindowPreviewRuntime;

namespace platform {
class HotKeys;
}

// Brings the application up once, in a fixed order, and takes it down: the diagnostic log, the
// configuration with the stored theme, login item and global shortcuts, the accessory policy,
// then the services; at the end the configuration and the log are written. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static inline const QString mainPanelShortcutName = QStringLiteral("showMainPanel");
    static inline const QString windowLayoutShortcutName = QStringLiteral("windowLayout");
    // Qt's process-wide pixmap cache (style pictures, kept again under new keys after every
    // light or dark switch) holds at most this much, set at launch; Qt's own bound is 10 MB.
    static constexpr int sharedPixmapCacheKilobytes = 1024;

    // The platform's hot keys and login items are used; the store is the shared one by default.
    AppDelegate(platform::Platform platform, Scheduler& scheduler, QuaymarkConfigurationStore* configurationStore = nullptr,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // Start-up, once: later calls do nothing.
    void applicationDidFinishLaunching();
    // Closing the last window never quits.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Shutdown, in any state (also while starting).
    void applicationWillTerminate();
    // The program became the active one: after start-up, Full Disk Access is sampled again (one
    // sampling at a time) and handed to the snapshot store and the central state.
    void applicationDidBecomeActive();
    // The user started the program again: after start-up the panel shows. Always false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Each later start of the program that hands its arguments to this instance is a reopen.
    void followLaterStarts(SingleInstance& instance);

    // Where Full Disk Access is sampled and kept; by default a gate over the platform's
    // permissions and the shared store. Set before start-up.
    void useFullDiskAccess(FullDiskAccessGate* gate, FullDiskAccessSnapshotStore* store);
    // The folders the program writes its caches and demo data to: the environment's when it was made.
    const QuaymarkFolders& folders() const { return m_folders; }
    // The addresses the favicon loader may connect to; by default public ones only (tests allow
    // their own loopback server). Set before start-up.
    void useRemoteFaviconAddressPolicy(RemoteFaviconLoader::AddressPolicy policy) { m_remoteFaviconAddressPolicy = std::move(policy); }
    // The root Trash helper's socket and the user its peer must run as: by default the installed
    // helper's, trusted as root only; tests serve their own as their own user. Set before start-up.
    void useTrashHelperSocket(QString path, uid_t trustedPeerUid)
    {
        m_trashHelperSocket = TrashHelperSocket{std::move(path), trustedPeerUid};
    }

    bool isStarting() const { return m_isStarting; }
    // The screen-picture gate and store, the guidance window and the guide, with the services.
    PermissionGuideWiring* permissionGuide() const { return m_permissionGuide.get(); }
    // The main panel and its edge trigger, once start-up created them.
    MainPanelServices* mainPanel() const { return m_mainPanel.get(); }
    // The panel's root view, once start-up created it.
    PanelView* panelView() const;
    // The central state, once start-up created it.
    AppState* appState() const { return m_appState.get(); }
    // The app lock, started with the services.
    AppLockService* appLock() const { return m_appLock.get(); }
    // The menu-bar status item, once the central state started.
    MenuBarBadgeService* menuBarBadgeService() const { return m_menuBar.get(); }
    bool didStart() const { return m_didStart; }
    // The first run's import of the desktop's pinned applications, once the central state started.
    SystemDockImport* systemDockImport() const { return m_systemDockImport.get(); }
    // The trackpad gestures, once the panel services started.
    TrackpadLaunchpadGestureService* trackpadGestures() const { return m_trackpadGestures.get(); }
    // The browsers' History snapshots behind the applications' context menus, with the panel.
    BrowserHistoryMenuSnapshotStore* historyMenus() const { return m_historyMenus.get(); }
    RecentActivityFaviconStore* recentActivityFavicons() const { return m_recentActivityFavicons.get(); }
    // The window-preview session and its services, once start-up created them.
    WindowPreviewRuntime* windowPreviews() const { return m_windowPreviews.get(); }
    // The application library's icon loader, once start-up created it.
    ApplicationLibraryIcons* applicationLibraryIcons() const { return m_applicationLibraryIcons.get(); }
    // The shortcuts' icons (also ShortcutIconStore::shared()), once the services started.
    ShortcutIconStore* shortcutIconStore() const { return m_shortcutIcons.get(); }
    // The central state's slow reads, once the services started.
    BackgroundReads* backgroundReads() const { return m_backgroundReads; }
    // The desktop services the program runs on (after start-up: with the one file-event watcher).
    const platform::Platform& platformServices() const { return m_platform; }
    // The window-layout memory (layouts restored on display changes and launches); none on a bare host.
    WindowLayoutMemoryWiring* windowLayoutMemory() const { return m_windowLayoutMemory.get(); }
    // The installed applications' catalogue, once the services started.
    ApplicationLibraryService* applicationLibrary() const { return m_applicationLibrary.get(); }
    // The dock row's one order and its drop zone, with the panel.
    DockTilesWiring* dockTiles() const { return m_dockTiles.get(); }
    ShortcutDragWiring* shortcutDrags() const { return m_shortcutDrags.get(); }
    // The applications' context menus (dock-row tiles, group headers, the preview drawer's header),
    // with the panel.
    const std::shared_ptr<AppContextMenuFactory>& appContextMenus() const { return m_appContextMenus; }
    // The uninstall windows the application drawer opens.
    AppUninstallWindowService* uninstallWindows() const { return m_uninstallWindows.get(); }
    // What the uninstall windows' runs use of the program.
    AppUninstallRunWiring* uninstallRuns() const { return m_uninstallRuns.get(); }
    // The root Trash helper's client and its system service (state, health, enabling), once the
    // services started; the uninstaller moves through them.
    AppTrashHelperClient* appTrashHelperClient() const { return m_appTrashHelperClient.get(); }
    AppBackgroundActivityService* appBackgroundActivity() const { return m_appBackgroundActivity.get(); }

    // Restores one named global shortcut from its stored form; absent or unreadable data clears it.
    static void applyStoredShortcut(platform::HotKeys& hotKeys, const std::optional<QByteArray>& data, const QString& name);

Q_SIGNALS:
    void didFinishStarting();

private:
    QuaymarkConfigurationStore& configurationStore();
    // Creates the central state, loads the running applications and builds the panel with them.
    void startServices();
    // The window-preview session and its services, installed in the drawer with its view.
    void installWindowPreviews(WindowPreviewDrawerController& drawer);
    // After the central state started: the edge trigger and the pinned mode.
    void startPanelServices();
    // The main shortcut toggles the panel; the panel's hot keys go to the platform's registrar.
    void installPanelKeyboard(PanelController& panel);
    // After the edge trigger and the pinned mode: the trackpad gestures follow their options.
    void startTrackpadGestures();
    // After the central state started: the program menu and the menu-bar status item.
    void startMenuBarItem();
    // The panel after start-up: shown on the screen the user works on.
    void showPanelAfterStartup();
    // The root Trash helper's client and service; its health is checked in a task of its own.
    void installTrashHelper();
    // The tab history's pending saves, written now.
    void flushTabHistory();
    static QCoro::Task<void> runStartupJob(QPointer<AppDelegate> delegate, Scheduler& scheduler);
    static QCoro::Task<void> runActivationJob(QPointer<AppDelegate> delegate);
    FullDiskAccessGate& fullDiskAccessGate();
    FullDiskAccessSnapshotStore& fullDiskAccessStore();

    platform::Platform m_platform;
    Scheduler& m_scheduler;
    QuaymarkConfigurationStore* m_configurationStore;
    QuaymarkFolders m_folders = QuaymarkFolders::fromEnvironment();
    BackgroundReads* m_backgroundReads = nullptr; // owned by the central state's seams
    // Before the central state, whose background reads sample through it.
    std::unique_ptr<FullDiskAccessGate> m_ownFullDiskAccessGate;
    FullDiskAccessGate* m_fullDiskAccessGate = nullptr;
    FullDiskAccessSnapshotStore* m_fullDiskAccessStore = nullptr;
    // The screen-picture gate and store and the permission guide, with the services.
    std::unique_ptr<PermissionGuideWiring> m_permissionGuide;
    RemoteFaviconLoader::AddressPolicy m_remoteFaviconAddressPolicy;
    // The recent-activity icons by page title; outlives the preview drawer that reads it.
    std::unique_ptr<RecentActivityFaviconStore> m_recentActivityFavicons;
    // Outlives the panel, whose preview drawer and its view read the session.
    std::unique_ptr<WindowPreviewRuntime> m_windowPreviews;
    std::unique_ptr<ApplicationLibraryService> m_applicationLibrary;
    // Before the central state and the views: they read it until they go.
    std::unique_ptr<ShortcutIconStore> m_shortcutIcons;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<AppLockService> m_appLock;
    std::unique_ptr<AppStateRunningAppsAdapter> m_runningApps;
    std::unique_ptr<MainPanelServices> m_mainPanel;
    QPointer<PanelView> m_panelView;
    std::unique_ptr<MenuBarBadgeService> m_menuBar;
    std::unique_ptr<TrackpadLaunchpadGestureService> m_trackpadGestures;
    std::unique_ptr<BrowserHistoryMenuSnapshotStore> m_historyMenus;
    std::shared_ptr<AppContextMenuFactory> m_appContextMenus;
    std::unique_ptr<ApplicationLibraryIcons> m_applicationLibraryIcons;
    std::unique_ptr<SystemDockImport> m_systemDockImport;
    struct TrashHelperSocket {
        QString path;
        uid_t trustedPeerUid = 0;
    };
    std::optional<TrashHelperSocket> m_trashHelperSocket;
    std::unique_ptr<AppTrashHelperClient> m_appTrashHelperClient;
    std::unique_ptr<AppBackgroundActivityService> m_appBackgroundActivity;
    bool m_isStarting = false;
    bool m_didStart = false;
    bool m_isRefreshingOnActivation = false;
    // Last: it goes first, before the views and the central state it reads.
    std::unique_ptr<DockTilesWiring> m_dockTiles;
    std::unique_ptr<ShortcutDragWiring> m_shortcutDrags;
    std::unique_ptr<AppUninstallHelperBridge> m_uninstallHelper;
    std::shared_ptr<AppUninstallWindowService> m_uninstallWindows;
    std::unique_ptr<AppUninstallRunWiring> m_uninstallRuns;
    std::unique_ptr<SystemMotionWiring> m_systemMotion;
    std::unique_ptr<WindowLayoutMemoryWiring> m_windowLayoutMemory;
};

} // namespace quaymark
