#include "App/AppDelegate.hpp"

#include "App/BackgroundReads.hpp"
#include "Foundation/ResourceLocator.hpp"

#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"
#include "App/Notes/NotesWiring.hpp"
#include "App/Settings/ConfigurationNoticeWiring.hpp"
#include "App/Shortcuts/ShortcutIconStoreWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

#include "App/Finder/FinderDrawerContentWiring.hpp"
#include "App/Notes/ObsidianReaderWiring.hpp"
#include "App/Settings/SettingsPagesWiring.hpp"
#include "App/Settings/SettingsWindowWiring.hpp"
#include "App/SettingsDrawer/SettingsDrawerActionsWiring.hpp"
#include "App/Permissions/PermissionProbeWiring.hpp"
#include "App/SettingsDrawer/SettingsDrawerWiring.hpp"
#include "App/Finder/FinderDrawerFileImagesWiring.hpp"
#include "App/Finder/FinderDrawerPreviewWiring.hpp"
#include "App/Finder/FinderDrawerTagEditorWiring.hpp"
#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "App/TabPreviews/BrowserTabLoadingWiring.hpp"
#include "App/WebPreviews/WebShortcutPreviewWiring.hpp"
#include "App/TabPreviews/BrowserTabPreviewDrawerWiring.hpp"
#include "App/TabPreviews/BrowserTabPreviewRecorderWiring.hpp"
#include "App/SingleInstance.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include "App/AppLibrary/ApplicationLibraryStartup.hpp"
#include "App/AppStateWiring.hpp"
#include "App/DesktopIdentity.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "App/Notes/NotesReadersWiring.hpp"
#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "App/SystemDock/SystemDockWiring.hpp"
#include "App/Conversations/ConversationActions.hpp"
#include "App/Trash/TrashDrawerPresence.hpp"
#include "App/Trash/TrashDrawerWiring.hpp"
#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"
#include "App/WindowLayout/WindowLayoutWiring.hpp"
#include "App/QuickSwitches/QuickSwitchesWiring.hpp"
#include "App/QuickSwitches/KeepAwakeWiring.hpp"
#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "App/Volumes/VolumeWidgetWiring.hpp"
#include "App/TabHistory/HistoryMenuWiring.hpp"
#include "App/DockTiles/DockTileMenusWiring.hpp"
#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "App/WindowPreviews/RecentActivityWiring.hpp"
#include "App/AppLibrary/ApplicationDrawerContentWiring.hpp"
#include "App/AppUninstall/AppUninstallWiring.hpp"
#include "App/SystemMotion/SystemMotionWiring.hpp"
#include "App/WindowLayout/WindowLayoutMemoryWiring.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "App/DockTiles/SystemDockImportWiring.hpp"
#include "App/AppUninstall/AppUninstallHelperBridge.hpp"
#include "App/AppUninstall/AppUninstallRunWiring.hpp"
#include "App/DockTiles/AppStateDockOrderState.hpp"
#include "App/DockTiles/DockTilesWiring.hpp"
#include "App/Shortcuts/ShortcutDragWiring.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "App/AppLibrary/ApplicationDrawerDragWiring.hpp"
#include "App/DockTiles/IconDragWiring.hpp"
#include "App/ConfigurationFollowers.hpp"
#include "App/Browsers/DemoBrowserProfile.hpp"
#include "App/Browsers/BrowserSessionFilesWiring.hpp"
#include "App/Browsers/GenericTabIconServiceWiring.hpp"
#include "App/NowPlaying/PlayerWidgetWiring.hpp"
#include "App/Permissions/PermissionFlowWiring.hpp"
#include "App/Shortcuts/ShortcutPreviewServices.hpp"
#include "App/Shortcuts/ShortcutsWidgetWiring.hpp"
#include "App/DesktopAppearanceFollower.hpp"
#include "App/Panel/PanelControllerPresence.hpp"
#include "App/Panel/PanelListServices.hpp"
#include "App/Panel/PanelNewItemSources.hpp"
#include "App/Panel/PanelPreviewRuntimeDrivers.hpp"
#include "App/WindowPreviews/WindowPreviewDrawerWiring.hpp"
#include "App/WindowPreviews/WindowPreviewRuntime.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "App/Panel/PanelWindows.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "App/Panel/TrackpadPanelActions.hpp"

#include "Platform/Workspace/HotKeys.hpp"
#include "X11/X11PointerMonitor.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Services/Browsers/Generic/GenericTabIconFaviconLookup.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "App/Finder/FinderDrawerFileActionsWiring.hpp"
#include "App/Finder/FinderDrawerFileOperationsWiring.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Services/LaunchAtLoginService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"
#include "Views/Browsers/Favicons/FaviconViews.hpp"
#include "Views/Permissions/PermissionNoticeView.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Views/Apps/MenuBarBadgeService.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"
#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "App/DockTiles/AppContextMenuWiring.hpp"
#include "Views/DockTiles/DockUtilityPreviewSection.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "App/AppLibrary/ApplicationSearchAliasEditorWiring.hpp"
#include "App/Shortcuts/ShortcutEditorWiring.hpp"
#include "App/BackgroundSounds/BackgroundSoundsWiring.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkWindowShape.hpp"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmapCache>
#include <QWidget>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

AppDelegate::AppDelegate(platform::Platform platform, Scheduler& scheduler, QuaymarkConfigurationStore* configurationStore,
                         QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_scheduler(scheduler)
    , m_configurationStore(configurationStore)
{
    // Every normal end of the application (the program menu's Quit, a restart, a signal) runs the
    // shutdown steps.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

namespace {

constexpr int backgroundReadsShutdownWaitMilliseconds = 5000;

// The program's own icon: the copy among its resources (the build's, or share/quaymark where it
// is installed), else the icon theme's "quaymark" (share/icons/hicolor, where the install puts it
// for launchers); null when neither is found.
QIcon applicationIcon()
{
    const QString own = ResourceLocator::resourcePath(QStringLiteral("ApplicationIcon.svg"));
    if (!own.isEmpty())
        if (QIcon icon(own); !icon.pixmap(QSize(32, 32)).isNull())
            return icon;
    return QIcon::fromTheme(QStringLiteral("quaymark"));
}
// The library refresh runs 2 s after start-up and the prewarm 2 s after that.
constexpr Duration kFinderDrawerPrewarmDelay{4000};

} // namespace

AppDelegate::~AppDelegate()
{
    // The scheduler may go before the store (the shared one lives on).
    if (m_isStarting || m_didStart)
        configurationStore().useScheduler(nullptr);
    // The player drawer's rows stop asking this program's drawer and scheduler.
    PlayerStackDrawer::installFrameReconcile(nullptr, {});
    DockTileMenusWiring::uninstall();
    if (m_isStarting || m_didStart)
        QuaymarkWindowShape::uninstall();
    flushTabHistory();
    if (m_appState)
        if (const auto previews = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(m_appState->seams().tabPreviews))
            previews->shutDownRecorder();
    // The tab icon service may hold the loader longer; its requests end with the program.
    if (m_appState)
        if (const auto loader = m_appState->remoteFaviconLoader())
            loader->shutdown();
    // Reads still running on the pool hold the services and ask the scheduler's clock: they end
    // before either goes. Each is bounded by its own time-outs.
    SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(backgroundReadsShutdownWaitMilliseconds));
}

PanelView* AppDelegate::panelView() const
{
    return m_panelView;
}

QuaymarkConfigurationStore& AppDelegate::configurationStore()
{
    return m_configurationStore ? *m_configurationStore : QuaymarkConfigurationStore::shared();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_isStarting || m_didStart)
        return;

    QuaymarkDiagnostics::prepare();
    QuaymarkDiagnostics::info(QStringLiteral("Application launch started"));
    QPixmapCache::setCacheLimit(sharedPixmapCacheKilobytes);
    // The program's icon on its windows (the settings window's title and About page show it).
    if (const QIcon icon = applicationIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    // Translucent windows without a compositing manager: shaped on an opaque ground.
    QuaymarkWindowShape::install(m_platform.ownWindowCompositing);
    // The texts name the Mac and Finder on the demo desktop, this computer and its file manager
    // on the user's own.
    DesktopIdentity::applyWords(m_platform);

    // Created on first use: reads configuration.json, or writes the defaults when there is none.
    QuaymarkConfigurationStore& store = configurationStore();
    store.clearLegacyUserDefaults();
    // A save that fails is tried again on the program's scheduler.
    store.useScheduler(&m_scheduler);

    // The stored theme applies now and after every accepted change; so does the animation switch,
    // and the desktop's light or dark and reduced motion are followed as they change.
    ConfigurationFollowers::followTheme(QuaymarkAppearance::shared(), store);
    ConfigurationFollowers::followPanelAnimation(store);
    ApplicationDrawerDragWiring::install(this, NotificationCenter::shared());
    // A dock tile's drag that flies back puts the tile back where the dock order had it.
    IconDragWiring::install(this, m_scheduler, NotificationCenter::shared(), m_platform.ownWindowStacking, [this](const QString& tileKey) {
        if (m_dockTiles && m_dockTiles->order().session().draggedKey() == tileKey)
            m_dockTiles->order().session().restoreOrigin();
    });
    new DesktopAppearanceFollower(m_platform.desktopAppearance, QuaymarkAppearance::shared(), this);
    // Keep-awake and the cleaning mode, for the quick switches.
    KeepAwakeWiring::install(m_platform, this, [this]() -> const QWidget* {
        // The confirmation is asked from the settings drawer's tile.
        HoverDrawerInstances* drawers = m_mainPanel ? m_mainPanel->hoverDrawers() : nullptr;
        return drawers ? dynamic_cast<const QWidget*>(drawers->settings().drawer().panel()) : nullptr;
    });
    // The permission states for the program's own probe copies, and the Automation probe.
    PermissionProbeWiring::install(m_platform, m_folders, m_scheduler, this);

    if (m_platform.loginItems) {
        const bool launchAtLogin = store.withConfiguration([](const QuaymarkConfiguration& c) { return c.launchAtLoginEnabled; });
        // A failure is only shown when the user changes the setting.
        (void)LaunchAtLoginService::setEnabled(*m_platform.loginItems, launchAtLogin);
    }

    if (m_platform.hotKeys) {
        connect(m_platform.hotKeys.get(), &platform::HotKeys::registrationFailed, this,
                [](const QString& description) { QuaymarkDiagnostics::error(QStringLiteral("Hot keys: ") + description); });
        const auto [mainPanel, windowLayout] = store.withConfiguration([](const QuaymarkConfiguration& c) {
            return std::pair{c.mainPanelShortcutData, c.windowLayoutShortcutData};
        });
        applyStoredShortcut(*m_platform.hotKeys, mainPanel, mainPanelShortcutName);
        applyStoredShortcut(*m_platform.hotKeys, windowLayout, windowLayoutShortcutName);
    }

    // Accessory application: no taskbar entry (its windows are tool windows) and no quitting
    // when the last window closes.
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // The system Dock's stored choice is guarded before any service starts.
    SystemDockWiring::install(m_platform, m_folders, QuaymarkRuntimeStore::shared(), store, this);

    m_isStarting = true;
    runStartupJob(QPointer<AppDelegate>(this), m_scheduler);
}

QCoro::Task<void> AppDelegate::runStartupJob(QPointer<AppDelegate> delegate, Scheduler& scheduler)
{
    // The job runs after start-up has returned, on a later turn of the main loop.
    co_await scheduler.delay(Duration(0));
    if (!delegate || delegate->m_didStart)
        co_return;
    // Full Disk Access is known before any service starts.
    const FullDiskAccessSnapshot fullDiskAccess = co_await delegate->fullDiskAccessGate().refreshAndSnapshot();
    if (!delegate || delegate->m_didStart)
        co_return;
    delegate->fullDiskAccessStore().apply(fullDiskAccess);
    delegate->startServices();
    if (AppState* state = delegate->m_appState.get()) {
        co_await state->start(fullDiskAccess);
        if (!delegate)
            co_return;
    }
    delegate->startPanelServices();
    delegate->startMenuBarItem();
    // Whether the root Trash helper answers, checked beside the rest of start-up.
    if (AppBackgroundActivityService* helper = delegate->m_appBackgroundActivity.get())
        QCoro::connect(helper->refreshHealthIfEnabled(), helper, [] {});
    // The first run fills the dock row from the desktop's pinned applications, once.
    if (AppState* state = delegate->m_appState.get(); state && delegate->m_dockTiles) {
        delegate->m_systemDockImport = SystemDockImportWiring::make(*state, delegate->m_dockTiles->order(), delegate->configurationStore(),
                                                                    QuaymarkRuntimeStore::shared(),
                                                                    delegate->m_platform, delegate->m_scheduler.clock());
        delegate->m_systemDockImport->importSystemDockIfNeeded();
    }
    QuaymarkDiagnostics::info(QStringLiteral("Application services started"));
    delegate->m_didStart = true;
    delegate->m_isStarting = false;
    delegate->showPanelAfterStartup();
    Q_EMIT delegate->didFinishStarting();
}

void AppDelegate::installTrashHelper()
{
    if (m_appBackgroundActivity)
        return;
    if (m_trashHelperSocket)
        m_appTrashHelperClient = std::make_unique<AppTrashHelperClient>(m_trashHelperSocket->path, m_trashHelperSocket->trustedPeerUid, m_scheduler);
    else
        m_appTrashHelperClient = std::make_unique<AppTrashHelperClient>(AppTrashHelperClient::configuredSocketPath(), m_scheduler);
    m_appBackgroundActivity = std::make_unique<AppBackgroundActivityService>(m_platform.serviceManagement, *m_appTrashHelperClient,
                                                                             &QuaymarkRuntimeStore::shared(), m_scheduler);
}

void AppDelegate::startServices()
{
    installTrashHelper();
    m_permissionGuide = std::make_unique<PermissionGuideWiring>(m_platform, m_scheduler, fullDiskAccessGate(), fullDiskAccessStore());
    // The guide opens the privacy page of the desktop's settings program.
    if (const std::shared_ptr<platform::SettingsPanes> panes = m_platform.settingsPanes)
        PermissionFlowWiring::installSettingsPaneOpener(*m_permissionGuide, panes);
    m_systemMotion = std::make_unique<SystemMotionWiring>(m_platform, configurationStore(), QuaymarkRuntimeStore::shared(), m_scheduler);
    // A platform without a desktop (a bare host) has no running applications to keep.
    if (!m_platform.workspace || !m_platform.windowServer || !m_platform.accessibility)
        return;
    m_windowLayoutMemory = std::make_unique<WindowLayoutMemoryWiring>(m_platform, configurationStore(), m_scheduler);
    AppState::Environment environment =
        AppState::Environment::forPlatform(m_platform, m_scheduler, &QuaymarkRuntimeStore::shared());
    environment.configuration = &configurationStore();
    environment.notifications = &NotificationCenter::shared();
    // Tab icons come from the browsers' own profiles; on the simulated desktop, from a browser
    // profile the program writes in its cache folder, off the main thread.
    if (environment.chromeTabsService) {
        if (auto urls = DemoBrowserProfile::simulatedTabURLs(m_platform)) {
            const QString folder = m_folders.demoBrowserProfileFolder();
            environment.chromeTabsService->faviconReader = ChromeFaviconReader({folder});
            SerialQueue::runConcurrently([folder, urls = std::move(*urls)] { (void)DemoBrowserProfile::write(folder, urls); });
        } else {
            environment.chromeTabsService->faviconReader = ChromeFaviconReader(ChromeFaviconReader::defaultBrowserDataFolders());
        }
    }
    // Favicons from the web, asked for by the tab icon service from its worker threads.
    environment.remoteFaviconLoader = RemoteFaviconAccess::makeLoader(m_platform, configurationStore(), m_scheduler.clock(),
                                                                      m_remoteFaviconAddressPolicy);
    environment.genericTabIconService = GenericTabIconServiceWiring::make(m_platform, m_folders, configurationStore(),
                                                                          m_scheduler.clock(), environment.remoteFaviconLoader);
    // The Accessibility tab reader (made with the environment) takes the tabs' favicons from it.
    if (environment.accessibilityTabsService) {
        environment.accessibilityTabsService->setIconService(environment.genericTabIconService);
        // Background tabs' addresses from the browsers' session files, on the user's own desktop.
        environment.accessibilityTabsService->setSessionTabs(BrowserSessionFilesWiring::make(m_platform));
    }
    // Favicons that browsers write after a tab was read are looked up again when their profile
    // files change; files are real here whatever the desktop, so are their events.
    if (!m_platform.fileEvents)
        m_platform.fileEvents = std::make_shared<platform::InotifyFileEvents>(); // one watching thread for the whole program
    environment.fileEvents = m_platform.fileEvents;
    environment.browserTabChanges = BrowserSessionFilesWiring::makeTabChangeFollower(m_platform, environment.fileEvents);
    m_applicationLibrary = ApplicationLibraryStartup::start(m_platform, m_scheduler, QuaymarkRuntimeStore::shared(), environment.fileEvents);
    if (environment.genericTabIconService)
        environment.browserFaviconRefreshService = std::make_shared<GenericTabIconFaviconLookup>(environment.genericTabIconService);
    if (SystemDockWiring* systemDock = SystemDockWiring::of(this))
        environment.seams.systemDock = systemDock->seam();
    AppStateWiring::installSeams(environment, m_platform, configurationStore(), m_folders, fullDiskAccessGate(),
                                 fullDiskAccessStore());
    m_backgroundReads = dynamic_cast<BackgroundReads*>(environment.seams.backgroundReads.get());
    // Closed-tab rows name browsers through the workspace and fetch favicons from the preview cache.
    ClosedTabBrowserIcon::install(m_platform.workspace);
    ClosedTabFaviconView::setSharedFetcher(ClosedTabFaviconView::previewCacheFetcher(environment.seams.tabPreviews));
    // The shortcuts' icons, for the shortcuts widget, the editor and the drawers' links.
    m_shortcutIcons = ShortcutIconStoreWiring::make(m_platform, m_folders, configurationStore().iconsFolder());
    m_appState = std::make_unique<AppState>(std::move(environment));
    AppStateWiring::connectSeams(*m_appState);
    // The notes lists under the Notion and Obsidian rows, live for each kind whose reader is registered.
    NotesWiring::install(this, {&m_platform, &m_folders, &m_scheduler, &configurationStore(), m_appState->permissionFlow().get()});
    // The Notion reader over its cache (the demo home's on the simulated desktop) makes its list live.
    NotesReadersWiring::installNotionReader(&NotesWiring::of(this)->registry(), m_platform, m_folders, m_scheduler.clock(), this);
    // Obsidian's vault reader for the notes lists, the timeline's notes feeds and the note cards.
    ObsidianReaderWiring::start(this, NotesWiring::of(this), m_platform, m_folders, m_scheduler, *m_appState);
    // The quick switches: their states, their changes and the permissions they ask for.
    QuickSwitchesWiring::install(this, m_platform, *m_appState, m_scheduler.clock(), QuaymarkRuntimeStore::shared());
    // The offer to fill the area a window layout left free, for the layout controller.
    WindowLayoutAssistWiring::install(this, m_scheduler, m_platform.workspace);
    // The application library's icons, loaded off the main thread into the program's cache.
    m_applicationLibraryIcons = ApplicationLibraryIconsWiring::make(
        m_folders, m_scheduler, m_platform.applicationCatalogue ? m_platform.applicationCatalogue->roots() : QStringList());
    // The app lock follows every launch the workspace reports, from the start.
    AppLockService::Environment appLock;
    appLock.workspace = m_platform.workspace;
    appLock.authentication = m_platform.localAuthentication;
    appLock.configuration = &configurationStore();
    appLock.clock = &m_scheduler.clock();
    if (const std::shared_ptr<platform::ProcessRecords> records = m_platform.processRecords)
        appLock.descendsFrom = [records](qint32 pid, qint32 relaunchPid) { return platform::descendsFrom(*records, pid, relaunchPid); };
    m_appLock = std::make_unique<AppLockService>(std::move(appLock));
    AppLockService::setShared(m_appLock.get());
    m_appLock->start();
    // Open items and link previews of the shortcuts.
    // A child of the delegate: it goes after the panel, whose drawer shows its previews.
    auto* shortcutPreviews = new ShortcutPreviewServices(
        ShortcutPreviewServices::Inputs{m_platform, &m_scheduler.clock(), m_appState.get(), &fullDiskAccessStore(),
                                        m_folders.bases().home, !RemoteFaviconAccess::isSimulatedDesktop(m_platform)},
        this);
    shortcutPreviews->setObjectName(ShortcutPreviewServices::objectNameInDelegate);
    // The first list exists before any window shows.
    m_appState->loadInitialRunningApps();

    if (!m_platform.displays)
        return;
    // Configuring the controller builds the panel window; its content reads the central state.
    AppState* state = m_appState.get();
    BrowserTabShortcutPanelRouter tabKeys{[state] { return state->hasBrowserTabShortcutSelection(); },
                                          [state](BrowserTabShortcutAction action) {
                                              state->performPanelBrowserTabShortcut(action);
                                          }};
    m_mainPanel = std::make_unique<MainPanelServices>(*m_platform.displays, m_scheduler, *m_appState,
                                                      PanelWindows::mainPanel(std::move(tabKeys)), &configurationStore());
    ConfigurationFollowers::followPanelAnimationStyle(m_mainPanel->panel(), configurationStore());
    m_mainPanel->installPinnedWindowAvoider(m_platform);
    // The real pointer reaches the edge over other programs' windows without the edge tick looking.
    m_mainPanel->edgeHover().setEventMonitor(m_platform.pointerMonitor);
    // Over an X server of its own, the program's windows hear a warp come and go: the resting
    // shown panel is not looked at.
    if (const auto* x11 = dynamic_cast<const platform::X11PointerMonitor*>(m_platform.pointerMonitor.get()))
        m_mainPanel->edgeHover().setOwnWindowsHearPointerCrossings(x11->ownWindowsHearPointerCrossings());
    m_mainPanel->installHoverDrawers(PanelWindows::hoverDrawer());
    installPanelKeyboard(m_mainPanel->panel());
    // The settings window (Command-comma, the menus) and the desktop's settings program.
    SettingsWindowWiring::install(this, {&m_mainPanel->panel(), m_appState->permissionFlow().get(),
                                         [delegate = QPointer(this)](SettingsNavigationState& navigation) -> QWidget* {
                                             return delegate ? SettingsPagesWiring::makeContent(*delegate, navigation)
                                                             : nullptr;
                                         },
                                         [mainPanel = m_mainPanel.get()] {
                                             if (HoverDrawerInstances* drawers = mainPanel->hoverDrawers())
                                                 drawers->application().hidePanel(true);
                                         }});
    SettingsWindowWiring::installSimulatedSettingsWindow(m_platform.settingsPanes, this);
    // The window-layout palette: its shortcut, the panels on every display and the window moves.
    WindowLayoutWiring::install({m_platform, &configurationStore(), &m_scheduler, m_appState->permissionFlow().get(),
                                 m_applicationLibrary.get(), m_windowLayoutMemory ? &m_windowLayoutMemory->memory() : nullptr},
                                this);
    auto presence = std::make_shared<PanelControllerPresence>(m_mainPanel->panel(), &m_mainPanel->keepWarm());
    m_runningApps = std::make_unique<AppStateRunningAppsAdapter>(*m_appState, m_platform.workspace,
                                                                 m_platform.windowServer, m_scheduler);
    m_runningApps->setNewConversationActions(ConversationActions::newThreadActions(*m_appState));
    // The dock row's one order, handed to the tile strips before they are built.
    m_dockTiles = std::make_unique<DockTilesWiring>(*m_appState, configurationStore(), m_scheduler, m_platform.workspace);
    m_dockTiles->installInRunningApps(*m_runningApps);
    // The shortcuts' drags: reorder, applications dragged in from the drawer, the Trash's refusal.
    m_shortcutDrags = std::make_unique<ShortcutDragWiring>(*m_appState, m_dockTiles->order(), m_dockTiles->state(),
                                                           NotificationCenter::shared());
    m_uninstallRuns = std::make_unique<AppUninstallRunWiring>(*m_appState, fullDiskAccessStore(), m_scheduler);
    if (m_appTrashHelperClient && m_appBackgroundActivity) {
        m_uninstallHelper = std::make_unique<AppUninstallHelperBridge>(*m_appTrashHelperClient, *m_appBackgroundActivity);
        m_uninstallRuns->setHelper(m_uninstallHelper.get());
    }
    // The list's navigator, page transition and scroll spy exist before the list does.
    new PanelListServices(m_scheduler, configurationStore(), QuaymarkRuntimeStore::shared(), NotificationCenter::shared(), this);
    auto* content = new PanelView(m_runningApps.get(), false);
    m_panelView = content;
    ConfigurationNoticeWiring::installInPanel(configurationStore(), *content);
    m_dockTiles->installDropZone(*content);
    content->setNewItemSources(PanelNewItemSources::make(*m_appState));
    if (PermissionFlowCoordinator* flow = m_appState->permissionFlow().get())
        PermissionFlowWiring::installInPanel(*flow, *content, m_permissionGuide.get());
    PlayerWidgetWiring::installInPanel(*content, *m_appState);
    VolumeWidgetWiring::installInPanel(*content, *m_appState, m_scheduler);
    m_mainPanel->panel().setContentView(content);
    AppStateWiring::installPanelSeams(*m_appState, std::move(presence), *content);
    m_historyMenus = HistoryMenuWiring::install({m_platform, m_appState.get(), m_runningApps.get(), content,
                                                 &m_mainPanel->edgeHover(), &fullDiskAccessStore()});
    {
        AppContextMenuWiring::Inputs menus{m_platform, m_appState.get(), &m_scheduler, &configurationStore(), &m_mainPanel->edgeHover(),
                                           m_appLock.get(), RemoteFaviconAccess::isSimulatedDesktop(m_platform), {}};
        menus.dockOrder = &m_dockTiles->order();
        menus.dockOrderState = &m_dockTiles->state();
        menus.afterNewWindow = [self = QPointer<AppDelegate>(this)](const RunningAppInfo& app) {
            if (self && self->m_windowPreviews)
                self->m_windowPreviews->session().refreshAfterNewWindow(app.id);
        };
        m_appContextMenus = AppContextMenuWiring::make(menus);
        AppContextMenuWiring::installInPanel(m_appContextMenus, *content);
    }
    // The dock row's tiles open their menus, and tracked menus hold the panel and its drawers.
    DockTileMenusWiring::install(
        {m_mainPanel->panel(), m_mainPanel->hoverDrawers(), *content, *m_runningApps, m_scheduler, m_appState.get(), m_appContextMenus});
    // The one shortcut editor, for every menu that creates or edits a shortcut.
    ShortcutEditorWiring::install(*m_appState, configurationStore(), &m_mainPanel->panel(), this);
    // The background sounds store and its picker window.
    BackgroundSoundsWiring::install(m_platform, DesktopIdentity::isDemoDesktop(m_platform), m_folders.bases().home, this);
    // Icons of recent pages persist in the data folder, like the configuration beside them.
    m_recentActivityFavicons =
        std::make_unique<RecentActivityFaviconStore>(m_scheduler, m_folders.recentActivityFaviconsFile());
    RecentActivityFaviconStore::installShared(m_recentActivityFavicons.get());
    // The preview drawers start and park with the panel; their driver goes with the view.
    if (HoverDrawerInstances* drawers = m_mainPanel->hoverDrawers()) {
        m_appState->seams().trashDrawer = std::make_shared<TrashDrawerPresence>(drawers->trash());
        m_shortcutDrags->setTrashDrawer(&drawers->trash());
        TrashDrawerModel& trashModel = TrashDrawerWiring::install(
            *drawers, *m_appState, m_scheduler,
            {m_platform.volumes, m_platform.permissions, m_platform.fileManagerScripting, m_platform.workspace,
             m_platform.accessibility});
        // The shortcut tiles' menu actions, drawer openers and drawer events.
        auto* shortcuts = new ShortcutsWiring({*m_appState, configurationStore(), drawers, m_dockTiles.get(), &trashModel,
                                               &fullDiskAccessStore(), &m_mainPanel->drawerHover(), m_platform.displays.get()},
                                              this);
        // "Edit" and "New Shortcut" of a tile's menu open the one editor.
        shortcuts->setOpenEditor([](const ShortcutItem& shortcut, bool isUncommon, bool isNew) {
            if (isNew)
                ShortcutEditorWiring::openNew(isUncommon);
            else
                ShortcutEditorWiring::openEditor(shortcut.id);
        });
        // The drawer's search-alias editor holds the drawer open while it is shown.
        ApplicationSearchAliasEditorWiring::install(drawers->application(), this);
        // The drawer's Uninstall opens the uninstall window over it.
        m_uninstallWindows = AppUninstallWiring::install(
            {&drawers->application(), m_appState.get(), m_appState->permissionFlow().get(), {}, {}, m_uninstallRuns.get()});
        // The application drawer shows the library, its icons and what is locked.
        // A pinned link is edited where it is kept; a new one is kept there too.
        ApplicationDrawerContentWiring::Services drawerContent{
            &drawers->application(), m_applicationLibrary.get(), m_applicationLibraryIcons.get(),
            m_appLock.get(), m_platform.workspace, &QuaymarkRuntimeStore::shared(), &m_scheduler,
            &m_mainPanel->panel(), DesktopIdentity::isDemoDesktop(m_platform), m_platform.processRecords,
            m_appState.get(), &configurationStore(), m_uninstallWindows,
            DockTilesWiring::mainPanelTile(m_dockTiles->state()),
            DockTilesWiring::holdGap(m_dockTiles->order(), m_dockTiles->state()),
            [](const QUuid& shortcutID) { ShortcutEditorWiring::openEditor(shortcutID); },
            ShortcutEditorWiring::newShortcutCommand(true), {}};
        // A running application's "App Settings" is the same in the drawer's menu as on its tile.
        drawerContent.appContextMenus = m_appContextMenus;
        ApplicationDrawerContentWiring::install(drawerContent);
        // The Finder drawer opens behind the Full Disk Access gate and shows its folder.
        FinderDrawerController& finder = drawers->finder();
        finder.permissionFlow = m_appState->permissionFlow().get();
        finder.isFullDiskAccessEffective = [store = &fullDiskAccessStore()] {
            return store->effectiveState() == FullDiskAccessEffectiveState::effective;
        };
        finder.volumes = m_platform.volumes;
        FinderDrawerPreviewWiring::install(finder, drawers->finderMetadata(), drawers->finderDefaultApps(), &m_scheduler);
        FinderDrawerContentWiring::install(finder, this, &m_scheduler, m_platform.fileEvents,
                                           [state = QPointer<AppState>(m_appState.get())](const QList<QUrl>& items,
                                                                                           std::function<void(const QUrl&)> failed) {
                                               if (state)
                                                   state->openInDefaultApplications(items, std::move(failed));
                                           },
                                           m_platform.fileNameSearch);
        FinderDrawerFileImagesWiring::install(this);
        FinderDrawerFileOperationsWiring::install(finder, *m_appState, *FinderDrawerFileActionsWiring::install(finder, *m_appState));
        FinderDrawerTagEditorWiring::install(finder, &configurationStore());
        // The settings drawer's content (tiles, search, recent use) and what its tiles do.
        SettingsDrawerWiring::Dependencies settingsDrawer;
        settingsDrawer.scheduler = &m_scheduler;
        settingsDrawer.settingsPanes = m_platform.settingsPanes;
        // The demo desktop's preferences say whether its game-controller pane is on; the user's own
        // desktop is asked whether its settings program has that page.
        if (DesktopIdentity::isDemoDesktop(m_platform))
            settingsDrawer.preferences = m_platform.preferenceDomains;
        settingsDrawer.sessionCommands = m_platform.sessionCommands;
        SettingsDrawerRecentUseTracker* settingsRecentUse = SettingsDrawerWiring::install(drawers->settings(), this, std::move(settingsDrawer));
        // What the settings drawer's tiles do: panes, quick switches and the session commands.
        SettingsDrawerActionsWiring::install(
            {drawers->settings(), settingsRecentUse, *m_appState, m_platform, configurationStore(), m_scheduler}, this);
        installWindowPreviews(drawers->windowPreview());
        // A tile's menu opening: neither a pending preview drawer nor a pending drawer switch comes over it.
        QObject::connect(&m_dockTiles->hoverTracker(), &DockHoverTracker::menuTrackingBegan, this,
                         [preview = QPointer<WindowPreviewDrawerController>(&drawers->windowPreview()),
                          hover = &m_mainPanel->drawerHover()] {
                             if (preview)
                                 preview->cancelPendingHoverCommit();
                             hover->cancelPendingSwitch();
                         });
        drawers->windowPreview().contentMetrics.playerStackContentHeight = [state] {
            return PlayerStackDrawer::contentHeight(*state);
        };
        VolumeWidgetWiring::installContentHeight(drawers->windowPreview(), *m_appState);
        // The tab-preview drawer's session reads and captures through the recorder (the cache
        // seam when there is none).
        auto* previewDrivers = new PanelPreviewRuntimeDrivers(*drawers, content);
        previewDrivers->hooks.refreshWindowPreviewAfterNewWindow = [self = QPointer<AppDelegate>(this)](const RunningAppInfo& app) {
            if (self && self->m_windowPreviews)
                self->m_windowPreviews->session().refreshAfterNewWindow(app.id);
        };
        if (const auto previews = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(m_appState->seams().tabPreviews)) {
            const bool recording = ScreenRecordingSystemReader::currentStatus(m_platform.permissions.get()) ==
                                   TCCPermissionStatus::allowed;
            BrowserTabPreviewRecorder* recorder = previews->recorder();
            BrowserTabPreviewDrawerController& tabPreviews = drawers->browserTabPreview();
            tabPreviews.installSession(recorder ? static_cast<BrowserTabPreviewRecording&>(*recorder)
                                                : static_cast<BrowserTabPreviewRecording&>(*previews),
                                       m_scheduler, recorder ? recorder->isScreenRecordingEffective() : recording);
            // The session shows what the recorder reads of Screen Recording from then on.
            if (BrowserTabPreviewSessionModel* session = tabPreviews.session(); session && recorder)
                QObject::connect(recorder, &BrowserTabPreviewRecorder::screenRecordingEffectiveChanged, session,
                                 &BrowserTabPreviewSessionModel::setRecordingEffective);
            BrowserTabPreviewRecorderWiring::installPanelHooks(previewDrivers->hooks, recorder, m_appState.get(),
                                                               &m_scheduler.clock());
            BrowserTabLoadingWiring::install(tabPreviews, *m_appState, m_scheduler);
            BrowserTabPreviewDrawerWiring::install(tabPreviews, *m_appState, m_runningApps.get(), content);
        }
        content->setPreviewRuntime(previewDrivers);
    }
    // The pinned shortcuts: clicks launch through the central state, hovers open the drawers.
    ShortcutsWidgetWiring::installInPanel(
        *content, {m_appState.get(), m_runningApps.get(), m_mainPanel->hoverDrawers(), &m_mainPanel->drawerHover(),
                   m_shortcutDrags.get()});
    // The keep-warm render waits while the panel reports a drag, and draws again only after the
    // panel's views were told of a change (their state's signals and the central state's).
    m_mainPanel->keepWarm().watchChanges(m_runningApps.get());
    m_mainPanel->keepWarm().watchChanges(m_appState.get());
    m_mainPanel->keepWarm().isDragActive = [seam = std::weak_ptr(m_appState->seams().panel)] {
        const auto panel = seam.lock();
        return panel && panel->isAnyDragActive();
    };
}



void AppDelegate::installWindowPreviews(WindowPreviewDrawerController& drawer)
{
    m_windowPreviews = std::make_unique<WindowPreviewRuntime>(m_platform, m_scheduler, m_appState->sharedAccessibilityService(),
                                                              QPointer<PermissionFlowCoordinator>(m_appState->permissionFlow().get()));
    WindowPreviewDrawerWiring::install(
        drawer, m_windowPreviews->session(),
        {m_platform, &m_scheduler, m_appState.get(), QPointer<PanelController>(m_mainPanel ? &m_mainPanel->panel() : nullptr),
         m_mainPanel ? m_mainPanel->hoverDrawers() : nullptr, m_appContextMenus,
         findChild<ShortcutPreviewServices*>(ShortcutPreviewServices::objectNameInDelegate), m_historyMenus.get(),
         QPointer<RecentActivityFaviconStore>(m_recentActivityFavicons.get())});
}


void AppDelegate::startPanelServices()
{
    if (!m_mainPanel)
        return;
    m_mainPanel->startEdgeHover();
    startTrackpadGestures();
    // A while after start-up the Finder drawer's root folders are read ahead of its first open.
    m_scheduler.after(kFinderDrawerPrewarmDelay, this, [this] {
        if (m_mainPanel)
            if (HoverDrawerInstances* drawers = m_mainPanel->hoverDrawers())
                drawers->finder().prewarm();
    });
}

void AppDelegate::startTrackpadGestures()
{
    if (m_trackpadGestures)
        return;
    TrackpadLaunchpadGestureService::Environment environment;
    environment.multitouch = m_platform.multitouch.get();
    environment.showDesktop = m_platform.showDesktop.get();
    environment.scheduler = &m_scheduler;
    environment.configuration = &configurationStore();
    m_trackpadGestures = std::make_unique<TrackpadLaunchpadGestureService>(environment);
    m_trackpadGestures->setActions(TrackpadPanelActions::make(m_mainPanel->panel(), *m_trackpadGestures));
    TrackpadLaunchpadGestureService::installShared(m_trackpadGestures.get());
    m_trackpadGestures->installDefaultsObserverIfNeeded();
    m_trackpadGestures->applyGestureSettings();
}

void AppDelegate::startMenuBarItem()
{
    if (!m_appState || m_menuBar)
        return;
    QuaymarkMainMenu::Environment menu;
    menu.state = m_appState.get();
    if (m_mainPanel)
        menu.panel = &m_mainPanel->panel();
    if (m_mainPanel && m_mainPanel->hoverDrawers())
        menu.commands.showFiles = [finder = QPointer(&m_mainPanel->hoverDrawers()->finder())] {
            if (finder)
                finder->requestShow(std::nullopt, std::nullopt);
        };
    if (m_mainPanel && m_mainPanel->hoverDrawers())
        // As the trackpad pinch opens it: pinned open with the panel until dismissed.
        menu.commands.showApps = [panel = QPointer(&m_mainPanel->panel())] {
            if (panel)
                panel->showApplicationDrawerFromGesture();
        };
    menu.commands.newShortcut = ShortcutEditorWiring::newShortcutCommand();
    menu.commands.openSettings = [](std::optional<platform::Display> screen) {
        if (SettingsWindowService* settings = SettingsWindowService::shared())
            settings->open(std::nullopt, QuaymarkWindowPresentationContext::of(screen));
    };
    QuaymarkMainMenu::shared().configure(std::move(menu));
    // A context click on empty panel space opens the panel variant.
    if (m_panelView)
        m_panelView->setEmptySpaceMenuProvider([] { return QuaymarkMainMenu::shared().make(true); });

    MenuBarBadgeService::Environment environment;
    environment.scheduler = &m_scheduler;
    environment.configuration = &configurationStore();
    environment.fullDiskAccess = &fullDiskAccessStore();
    if (m_mainPanel)
        environment.panel = &m_mainPanel->panel();
    environment.directBadgeReads = m_platform.statusLabels && m_platform.statusLabels->isAvailable();
    // The user's own desktop keeps no notification database; only labels it announces count.
    environment.hasBadgeSources = !QuaymarkDesktopWords::isOwnDesktop() || environment.directBadgeReads;
    environment.statusLabels = m_platform.statusLabels;
    environment.fileEvents = m_platform.fileEvents;
    m_menuBar = std::make_unique<MenuBarBadgeService>(std::move(environment));
    m_menuBar->start(*m_appState);
}

void AppDelegate::showPanelAfterStartup()
{
    if (!m_mainPanel)
        return;
    PanelController& panel = m_mainPanel->panel();
    panel.show(PanelDisplayReason::menu(), panel.interactionScreen(), true, true, true);
}

void AppDelegate::applicationWillTerminate()
{
    // No favicon request outlives the program's end.
    if (m_appState)
        if (const auto loader = m_appState->remoteFaviconLoader())
            loader->shutdown();
    KeepAwakeWiring::applicationWillTerminate();
    flushTabHistory();
    // Waits until the configuration is written; a failure does not stop termination.
    (void)configurationStore().flush();
    // Then the user's own Dock values come back (unless a restart hands them over).
    if (SystemDockWiring* systemDock = SystemDockWiring::of(this))
        systemDock->applicationWillTerminate();
    QuaymarkDiagnostics::flush();
}

void AppDelegate::flushTabHistory()
{
    // A change made just before the end is not lost to the stores' save delay.
    if (m_appState)
        if (const auto& history = m_appState->seams().tabHistory)
            history->flush();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_permissionGuide)
        m_permissionGuide->sampleScreenRecording();
    if (m_appState)
        m_appState->refreshBrowserProgramAccess();
    if (!m_didStart || m_isRefreshingOnActivation)
        return;
    m_isRefreshingOnActivation = true;
    runActivationJob(QPointer<AppDelegate>(this));
}

QCoro::Task<void> AppDelegate::runActivationJob(QPointer<AppDelegate> delegate)
{
    const FullDiskAccessSnapshot snapshot = co_await delegate->fullDiskAccessGate().refreshAndSnapshot();
    if (!delegate)
        co_return;
    delegate->fullDiskAccessStore().apply(snapshot);
    if (delegate->m_appState)
        delegate->m_appState->updateFullDiskAccessSnapshot(snapshot);
    delegate->m_isRefreshingOnActivation = false;
    // Back in front: a blocked action is checked again and resumes by its policy.
    if (delegate->m_appState) {
        if (PermissionFlowCoordinator* flow = delegate->m_appState->permissionFlow().get(); flow && flow->pendingRequest())
            flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, snapshot);
    }
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/)
{
    if (m_didStart)
        showPanelAfterStartup();
    return false;
}

void AppDelegate::followLaterStarts(SingleInstance& instance)
{
    connect(&instance, &SingleInstance::argumentsReceived, this, [this] { (void)applicationShouldHandleReopen(false); });
}

void AppDelegate::useFullDiskAccess(FullDiskAccessGate* gate, FullDiskAccessSnapshotStore* store)
{
    m_fullDiskAccessGate = gate;
    m_fullDiskAccessStore = store;
}

FullDiskAccessGate& AppDelegate::fullDiskAccessGate()
{
    if (!m_fullDiskAccessGate) {
        m_ownFullDiskAccessGate = std::make_unique<FullDiskAccessGate>(
            FullDiskAccessGate::platformReaders(m_platform.permissions, &FullDiskAccessProcessProbe::freshStatus),
            m_scheduler.clock());
        m_fullDiskAccessGate = m_ownFullDiskAccessGate.get();
    }
    return *m_fullDiskAccessGate;
}

FullDiskAccessSnapshotStore& AppDelegate::fullDiskAccessStore()
{
    return m_fullDiskAccessStore ? *m_fullDiskAccessStore : FullDiskAccessSnapshotStore::shared();
}

void AppDelegate::installPanelKeyboard(PanelController& panel)
{
    panel.clearWindowFocus = [&panel] {
        if (auto* window = dynamic_cast<QWidget*>(panel.panel()))
            if (QWidget* focus = window->focusWidget())
                focus->clearFocus();
    };
    platform::HotKeys* hotKeys = m_platform.hotKeys.get();
    panel.setHotKeys(hotKeys);
    // The tab keys are taken only while a tab is their target (and the panel shows), so a press
    // with no target stays the frontmost program's.
    connect(m_appState.get(), &AppState::browserTabShortcutTargetChanged, &panel, [&panel](bool hasTarget) {
        if (hasTarget)
            panel.registerBrowserTabHotKeysIfNeeded();
        else
            panel.unregisterBrowserTabHotKeys();
    });
    if (hotKeys)
        hotKeys->setKeyDownAction(mainPanelShortcutName, &panel, [&panel] { panel.toggleFromKeyboardShortcut(); });
}

void AppDelegate::applyStoredShortcut(platform::HotKeys& hotKeys, const std::optional<QByteArray>& data, const QString& name)
{
    hotKeys.setShortcut(name, data ? platform::HotKeyShortcut::fromStoredData(*data) : std::nullopt);
}

} // namespace quaymark
