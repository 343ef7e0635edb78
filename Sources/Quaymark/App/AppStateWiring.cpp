#include "App/AppStateWiring.hpp"

#include "App/BackgroundReads.hpp"
#include "App/TabHistory/BrowserTabHistory.hpp"
#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "App/Conversations/AssistantConversationReaders.hpp"
#include "App/Conversations/WatchedConversations.hpp"
#include "App/TabPreviews/BrowserTabPreviewRecorderWiring.hpp"
#include "App/NowPlaying/ChromePlaybackWiring.hpp"
#include "App/NowPlaying/NowPlayingPlayers.hpp"
#include "App/Panel/PanelViewReports.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "App/SettingsRepairs.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureService.hpp"
#include "Services/TabPreviews/BrowserTabVideoCover.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/WindowPreviews/WindowCaptureProvider.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Services/NowPlaying/NowPlayingItemMerger.hpp"
#include "Services/NowPlaying/NowPlayingSourceFilter.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"
#include "Services/Trash/TrashService.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QNetworkAccessManager>

namespace quaymark::AppStateWiring {

namespace {
std::optional<NowPlayingProbeRoutes::Options>& mediaProbe()
{
    static std::optional<NowPlayingProbeRoutes::Options> options;
    return options;
}
} // namespace

void setMediaProbe(std::optional<NowPlayingProbeRoutes::Options> options)
{
    mediaProbe() = std::move(options);
}

std::optional<NowPlayingProbeRoutes::Options> installedMediaProbe(const QString& executableDirectory, const QString& desktopFile)
{
    NowPlayingProbeRoutes::Options options;
    options.library = NowPlayingProbeRoutes::installedLibrary(executableDirectory);
    options.tool = NowPlayingProbeRoutes::installedTool(executableDirectory);
    if (options.library.isEmpty() && options.tool.isEmpty())
        return std::nullopt;
    if (!desktopFile.isEmpty())
        options.environment.append({"QUAYMARK_MEDIA_SESSIONS", QFileInfo(desktopFile).absoluteFilePath().toLocal8Bit()});
    // The audio-tuning tool's records never show as players; one player's records become one item.
    options.isFakeSource = &NowPlayingSourceFilter::isFakeSource;
    options.merged = &NowPlayingItemMerger::merged;
    return options;
}

void installSeams(AppState::Environment& environment, const platform::Platform& platform,
                  QuaymarkConfigurationStore& configuration, const QuaymarkFolders& folders,
                  FullDiskAccessGate& fullDiskAccessGate,
                  FullDiskAccessSnapshotStore& fullDiskAccessStore)
{
    BackgroundReads::Sources sources;
    sources.volumes = platform.volumes;
    sources.networkConfiguration = platform.networkConfiguration;
    sources.permissions = platform.permissions;
    sources.fileManagerScripting = platform.fileManagerScripting;
    sources.userTrashDirectory =
        environment.trashDirectory.isEmpty() ? TrashService::userTrashDirectory() : environment.trashDirectory;
    sources.clock = environment.scheduler ? &environment.scheduler->clock() : nullptr;
    sources.fullDiskAccessGate = &fullDiskAccessGate;
    sources.fullDiskAccessStore = &fullDiskAccessStore;
    environment.seams.backgroundReads = std::make_shared<BackgroundReads>(std::move(sources));
    environment.seams.settingsRepair = std::make_shared<SettingsRepairs>(configuration.iconsFolder());
    // Volumes and the Trash are real folders: the desktop's file manager shows them.
    if (!environment.openInFileManager)
        environment.openInFileManager = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Shortcuts open in the desktop's default applications (its "mimeapps.list" associations).
    if (!environment.appBindings)
        environment.appBindings = std::make_shared<platform::XdgAppBindings>();
    if (!environment.openWithDesktop)
        environment.openWithDesktop = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // The assistants' conversations, read from their own data files; their data folders are
    // watched while the panel shows (files are real on every desktop, so are their events).
    if (!environment.seams.conversations && environment.scheduler) {
        auto readers = AssistantConversationReaders::forPlatform(platform, folders,
                                                                 environment.scheduler->clock());
        const QString home = readers->home();
        environment.seams.conversations =
            environment.fileEvents
                ? std::make_shared<WatchedConversations>(std::move(readers), home, environment.fileEvents, *environment.scheduler)
                : std::shared_ptr<ConversationsSeam>(std::move(readers));
    }

    // The now-playing service: the desktop's media sessions are its system lane; no browser tab
    // is read yet.
    if (!environment.seams.player && platform.mediaRemote && environment.scheduler) {
        NowPlayingPlayers::Options players;
        players.mediaRemote = platform.mediaRemote;
        players.workspace = platform.workspace;
        players.audioActivity = platform.audioActivity;
        players.scheduler = environment.scheduler;
        // Media in the Chromium browsers' tabs, read by script; their artwork fetched into the
        // private runtime folder behind the favicons' network gate.
        auto monitor = std::make_shared<ChromePlaybackMonitor>(ChromePlaybackWiring::makeMonitor(platform, environment.scheduler->clock()));
        std::shared_ptr<ChromePlaybackArtworkLoader> artwork = ChromePlaybackWiring::makeArtworkLoader(platform, configuration);
        players.browserLane = [monitor, artwork](const QStringList& browsers) -> std::optional<ChromePlaybackSnapshot> {
            ChromePlaybackSnapshot snapshot = monitor->snapshot(browsers);
            for (const ChromePlaybackSource& source : std::as_const(snapshot.sources))
                artwork->prefetch(source.artworkURL, source.url, seconds(3.0));
            return snapshot;
        };
        players.artworkTarget = [artwork](const std::optional<QUrl>& artworkURL,
                                          const QUrl& pageURL) -> std::optional<NowPlayingArtworkTarget> {
            const std::optional<ChromePlaybackArtworkTarget> target = artwork->target(artworkURL, pageURL);
            if (!target)
                return std::nullopt;
            return NowPlayingArtworkTarget{target->remoteURL, target->cachePath};
        };
        // With the media probe, the system players are read through it.
        if (mediaProbe()) {
            NowPlayingProbeRoutes::Options probe = *mediaProbe();
            if (!probe.log)
                probe.log = platform.systemLog;
            players.probe = std::move(probe);
        }
        environment.seams.player = std::make_shared<NowPlayingPlayers>(std::move(players));
    }

    // The tab history: when each tab was last used and which tabs closed, kept in the runtime store.
    if (!environment.seams.tabHistory && environment.scheduler)
        environment.seams.tabHistory = std::make_shared<BrowserTabHistory>(platform, *environment.scheduler, environment.runtime);

    // The tab-preview cache (page pictures and favicons of tabs in the program's cache folder as
    // it is when the central state starts), one per central state; the closed-tab store's favicons
    // reach it through the seam.
    if (!environment.seams.tabPreviews) {
        environment.seams.tabPreviews = std::make_shared<BrowserTabPreviewCacheSeam>(
            std::make_shared<BrowserTabPreviewCache>(BrowserTabPreviewCache::Now(), QString(),
                                                     BrowserTabPreviewCache::defaultDiskByteLimit,
                                                     BrowserTabPreviewCache::defaultMemoryByteLimit),
            environment.notifications);
    }
    // The browsers' windows: scanned from the window server, Accessibility and the Spaces, and
    // kept in a stable order in the runtime store.
    if (!environment.browserWindowInventory) {
        environment.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(
            BrowserWindowInventoryService::standard(platform.windowServer, platform.permissions, environment.accessibilityService,
                                                    std::make_shared<SkyLightSpaceAPI>(platform.windowServer)));
    }
    if (!environment.browserWindowRegistry)
        environment.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(environment.runtime);

    // Dia's windows and tabs through its scripts, one service (and window pairing cache) for the
    // life of the program; its tabs' favicons come from the tab icon service.
    if (!environment.diaTabsService) {
        DiaTabsService::Dependencies dia;
        dia.scriptRunner = platform.scriptRunner;
        dia.workspace = platform.workspace;
        dia.accessibility = platform.accessibility;
        dia.iconService = environment.genericTabIconService;
        environment.diaTabsService = std::make_shared<DiaTabsService>(std::move(dia));
    }

    // The tab-preview recorder: captures the page the user looks at into the cache.
    if (const auto previews = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(environment.seams.tabPreviews);
        previews && environment.scheduler)
        installTabPreviewCapture(previews, platform, environment,
                                 [&configuration, simulated = RemoteFaviconAccess::isSimulatedDesktop(platform)] {
                                     return RemoteFaviconAccess::isAllowed(configuration, simulated);
                                 });

    // The browser actions' permission gate. The permissions page it guides to comes with the
    // settings window; until then the panel's notice names what a blocked request lacks.
    environment.fullDiskAccessStore = &fullDiskAccessStore;
    // The browser access probe samples Full Disk Access through the program's gate.
    environment.fullDiskAccessGate = &fullDiskAccessGate;
    if (!environment.permissionFlow) {
        PermissionFlowCoordinator::Dependencies flow{platform.permissions, platform.accessibility, &fullDiskAccessStore,
                                                     environment.scheduler, {}};
        // A browser probe runs a script: its reads go off the main thread.
        flow.statusExecutor = PermissionFlowCoordinator::pooledExecutor();
        flow.scriptRunner = platform.scriptRunner;
        environment.permissionFlow = std::make_shared<PermissionFlowCoordinator>(std::move(flow));
    }
}

namespace {

QCoro::Task<void> tabPreviewStoreNothing()
{
    co_return;
}

} // namespace

void installTabPreviewCapture(const std::shared_ptr<BrowserTabPreviewCacheSeam>& previews, const platform::Platform& platform,
                              const AppState::Environment& environment, std::function<bool()> networkAllowed)
{
    // Page pictures: the window through the window server's capture routes (which need Screen
    // Recording), cropped to the page's web area found through accessibility, one at a time.
    auto provider = std::make_shared<WindowCaptureProvider>(WindowCaptureProvider::platformRoutes(platform),
                                                            environment.scheduler->clock());
    // Owned by the recorder once it exists; the service holds it weakly.
    auto* limiter = new BrowserTabPreviewCaptureLimiter();
    const std::shared_ptr<platform::Workspace> workspace = platform.workspace;
    BrowserTabPreviewCaptureService::Dependencies deps;
    deps.limiter = limiter;
    const std::shared_ptr<platform::WindowServer> windowServer = platform.windowServer;
    deps.imageCapture = BrowserTabPreviewCaptureService::windowCapture(
        provider, platform.accessibility, [windowServer](quint32 windowID) -> std::optional<QRectF> {
            const auto windows = windowServer ? windowServer->windowList({}) : std::nullopt;
            if (!windows)
                return std::nullopt;
            for (const platform::WindowServerWindow& window : *windows)
                if (window.number == windowID)
                    return window.bounds;
            return std::nullopt;
        });
    // A capture that ends after the seam went stores nothing.
    deps.store = [weak = std::weak_ptr<BrowserTabPreviewCacheSeam>(previews)](QImage image, BrowserTabPreviewTarget tab) {
        const std::shared_ptr<BrowserTabPreviewCacheSeam> seam = weak.lock();
        return seam ? seam->storePreview(std::move(image), std::move(tab)) : tabPreviewStoreNothing();
    };
    deps.frontmostProcess = [workspace]() -> std::optional<qint32> {
        const auto app = workspace ? workspace->frontmostApplication() : std::nullopt;
        return app ? std::optional(app->pid) : std::nullopt;
    };
    // Video pages' covers, kept in memory for the run; the manager lives as long as the service.
    auto network = std::make_shared<QNetworkAccessManager>();
    auto covers = std::make_shared<BrowserTabVideoCoverStore>(
        BrowserTabVideoCoverStore::networkFetch(network.get(), std::move(networkAllowed)));
    deps.videoCover = [network, covers](QString videoID) { return covers->image(std::move(videoID)); };
    // No clock for the service: the picture it hands back carries the time of return only, and
    // a capture may end after the program's scheduler went (the cache stamps stored pictures).
    BrowserTabPreviewRecorderWiring::Sources sources;
    sources.platform = platform;
    sources.scheduler = environment.scheduler;
    sources.captureService = std::make_shared<BrowserTabPreviewCaptureService>(std::move(deps));
    sources.cache = previews->recorderCache();
    sources.chromeTabs = environment.chromeTabsService;
    sources.diaTabs = environment.diaTabsService;
    std::shared_ptr<BrowserTabPreviewRecorder> recorder = BrowserTabPreviewRecorderWiring::make(std::move(sources));
    limiter->setParent(recorder.get());
    previews->installRecorder(std::move(recorder));
}

void connectSeams(AppState& state)
{
    // A change in an assistant's data folder re-reads that assistant's list.
    if (const auto watched = std::dynamic_pointer_cast<WatchedConversations>(state.seams().conversations)) {
        QPointer<AppState> target(&state);
        watched->setChangeHandler([target](const QString& bundleIdentifier) {
            if (target)
                target->refreshAIConversations(bundleIdentifier);
        });
    }
    // Closed tabs' favicons go to whichever tab-preview cache the state holds when they close.
    if (const auto history = std::dynamic_pointer_cast<BrowserTabHistory>(state.seams().tabHistory))
        history->setTabPreviews([target = &state] { return target->seams().tabPreviews; });
}

void installPanelSeams(AppState& state, std::shared_ptr<PanelPresenceSeam> panel, PanelView& view)
{
    auto reports = std::make_shared<PanelViewReports>(std::move(panel));
    reports->follow(view, state);
    state.seams().panel = std::move(reports);
}

} // namespace quaymark::AppStateWiring
