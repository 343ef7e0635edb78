#include "App/AppLibrary/ApplicationDrawerPinningWiring.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerRecentUse.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/AppLibrary/Actions/AppUninstallWindowOpening.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/Shortcuts/ShortcutTextIconRenderer.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

namespace quaymark {

namespace {

// A link's reveal holds the drawer open while the file manager comes up.
constexpr double kLinkRevealProtectionSeconds = 1.8;

} // namespace

std::shared_ptr<ApplicationDrawerPinningWiring> ApplicationDrawerPinningWiring::make(AppState* state, ApplicationLibraryService* library,
                                                                                     QuaymarkConfigurationStore* configuration)
{
    if (!state)
        return nullptr;
    return std::make_shared<ApplicationDrawerPinningWiring>(*state, library, configuration);
}

ApplicationDrawerPinningWiring::ApplicationDrawerPinningWiring(AppState& state, ApplicationLibraryService* library,
                                                               QuaymarkConfigurationStore* configuration)
    : m_appState(&state)
    , m_library(library)
    , m_state(state)
    , m_icons(DrawerLinkIconRenderer::Sources{
          .configuredImage = {},
          .trashImage = {},
          .trashIsFull = [guarded = QPointer<AppState>(&state)] { return guarded && guarded->trashInfo().itemCount > 0; },
          .textIcon = [](const ShortcutTextIcon& icon) { return ShortcutTextIconRenderer::image(icon); },
      })
    , m_pinning(m_state, ApplicationDrawerPinning::Sources{
                             .matchedApp = [this](const ShortcutItem& shortcut) -> std::optional<LaunchpadAppInfo> {
                                 return m_library ? DrawerLinkApp::matchedApp(shortcut, m_library->apps()) : std::nullopt;
                             },
                             .linkIcon = [this](const ShortcutItem& shortcut) { return m_icons.image(shortcut); },
                             .home = {},
                         })
    , m_order(configuration)
{
    m_pinning.reloadUncommonLinks(state.settings(), state.uncommonShortcutIDs());
}

void ApplicationDrawerPinningWiring::fill(ApplicationDrawerViewEnvironment& environment, AppLockService* lock,
                                          ApplicationDrawerController* controller,
                                          std::function<void(const QUuid& shortcutID)> editShortcut, std::function<void()> newShortcut)
{
    // The view's callbacks keep this alive; each acts only while the central state does.
    const std::shared_ptr<ApplicationDrawerPinningWiring> self = shared_from_this();
    const auto alive = [raw = this] { return bool(raw->m_appState); };
    environment.uncommonLinks = [self, alive] { return alive() ? self->m_pinning.uncommonLinks() : QList<ShortcutItem>{}; };
    environment.linkApp = [self](const ShortcutItem& link) { return self->m_pinning.linkApp(link); };
    environment.savedAllAppsOrder = [self] { return self->m_order.saved(); };
    environment.pinApp = [self, alive](const LaunchpadAppInfo& app, const std::optional<QString>& before) {
        if (alive())
            self->m_pinning.pin(app, before);
    };
    environment.dockTileApp = [self, alive](const QString& key) -> std::optional<LaunchpadAppInfo> {
        return alive() ? self->m_pinning.dockTileApp(key) : std::nullopt;
    };
    environment.pinDockTile = [self, alive](const QString& key, const std::optional<QString>& before) {
        if (alive())
            self->m_pinning.pinDockTile(key, before);
    };
    environment.commitPinnedOrder = [self, alive](const QStringList& ids) {
        if (alive())
            self->m_pinning.reorderPinnedLinks(ids);
    };
    // A link's own menu; the drawer's lock and file-manager reveal act for it.
    DrawerLinkApp::MenuActions actions;
    const QPointer<ApplicationDrawerController> guardedController(controller);
    actions.revealInFinder = [guardedController](const QUrl& url) {
        if (guardedController)
            guardedController->protectFinderRevealPresentation(kLinkRevealProtectionSeconds);
        FinderRevealService::shared().reveal(url);
    };
    // The link's icon flies into the main panel's tile, or vanishes from the pinned section.
    const QPointer<AppState> flightState(m_appState);
    actions.flyToDock = [flightState](const ShortcutItem& link) {
        const QString id = DrawerLinkApp::linkID(link.id);
        const std::optional<IconFlight::Source> source = IconFlight::menuSource;
        if (!source || source->id != id)
            return;
        IconFlight::flyToMainPanel(*source, false, [flightState, link]() -> std::optional<QRectF> {
            if (const std::optional<QRectF> button = MainPanelIconFrames::shortcuts().screenFrame(link.id))
                return button;
            const std::optional<QString> path = DrawerLinkApp::appPath(link);
            if (!path || !flightState)
                return std::nullopt;
            return MainPanelIconFrames::frame(*path, flightState->settings().shortcuts, flightState->uncommonShortcutIDs());
        });
    };
    actions.vanishFromPinned = [](const ShortcutItem& link) { IconFlight::vanishFromPinned(DrawerLinkApp::linkID(link.id), std::nullopt); };
    // A link is edited where it is kept; a new one is kept there too.
    if (editShortcut)
        actions.edit = [editShortcut = std::move(editShortcut)](const ShortcutItem& link) { editShortcut(link.id); };
    actions.newShortcut = std::move(newShortcut);
    if (lock) {
        const QPointer<AppLockService> guardedLock(lock);
        actions.isLocked = [guardedLock](const QString& identifier) { return guardedLock && guardedLock->isLocked(identifier); };
        actions.offersLock = [guardedLock](const QString& identifier) { return guardedLock && guardedLock->offersLock(identifier); };
        actions.toggleLock = [guardedLock](const QString& identifier, const QString& name) {
            if (guardedLock)
                guardedLock->toggle(identifier, name);
        };
    }
    actions.isSystemApplication = [](const QUrl& appURL) { return AppUninstallService::isSystemApplication(appURL); };
    if (const QString own = AppState::ownBundleIdentifier(); !own.isEmpty())
        actions.ownBundleIdentifier = own;
    m_linkActions = std::move(actions);
    // The drawer's app menu gives a link this menu, with its alias editor and uninstall; without
    // one, the link's menu stands alone.
    if (!environment.appMenu)
        environment.appMenu = [self, alive](const LaunchpadAppInfo& app, const QString&) {
            if (alive())
                if (const std::optional<ShortcutItem> link = self->m_pinning.uncommonLink(app))
                    return self->linkMenu(*link, self->m_library ? DrawerLinkApp::matchedApp(*link, self->m_library->apps()) : std::nullopt,
                                          {}, {});
            return ActionMenu{};
        };
    // A link to a library application opens that application as the drawer opens any; any other
    // link opens what its shortcut points to.
    environment.open = [self, other = environment.open](const LaunchpadAppInfo& app, std::function<void(bool)> done) {
        if (self->m_appState)
            if (const std::optional<ShortcutItem> link = self->m_pinning.uncommonLink(app)) {
                const std::optional<LaunchpadAppInfo> matched =
                    self->m_library ? DrawerLinkApp::matchedApp(*link, self->m_library->apps()) : std::nullopt;
                if (matched && other) {
                    other(*matched, std::move(done));
                    return;
                }
                self->m_appState->launch(*link);
                if (done)
                    done(false);
                return;
            }
        if (other)
            other(app, std::move(done));
    };
    environment.commitAllOrder = [self](const QStringList& ids) {
        if (self->m_order.save(ids) && self->m_view)
            self->m_view->refresh();
    };
}

ActionMenu ApplicationDrawerPinningWiring::linkMenu(const ShortcutItem& link, const std::optional<LaunchpadAppInfo>& matched,
                                                   std::function<void()> onSetSearchAlias, std::function<void()> onUninstall)
{
    DrawerLinkApp::MenuActions actions = m_linkActions;
    actions.setSearchAlias = std::move(onSetSearchAlias);
    actions.uninstall = std::move(onUninstall);
    return DrawerLinkApp::menu(link, m_state, matched, actions);
}

void ApplicationDrawerPinningWiring::follow(ApplicationDrawerView& view, platform::Workspace& workspace, QuaymarkRuntimeStore* history)
{
    m_view = &view;
    const auto reload = [this] {
        if (m_appState && m_pinning.reloadUncommonLinks(m_appState->settings(), m_appState->uncommonShortcutIDs()) && m_view)
            m_view->reloadUncommonLinks();
    };
    if (m_appState) {
        QObject::connect(m_appState.data(), &AppState::settingsChanged, &view, reload);
        QObject::connect(m_appState.data(), &AppState::uncommonShortcutIDsChanged, &view, reload);
    }
    // Launches and quits alike make an application recently used.
    const auto recordUse = [this](const platform::RunningApplication& running) {
        if (m_library)
            ApplicationDrawerRecentUse::record(*m_library, m_history, running, QDateTime::currentDateTimeUtc());
    };
    m_history = history;
    QObject::connect(&workspace, &platform::Workspace::applicationLaunched, &view, recordUse);
    QObject::connect(&workspace, &platform::Workspace::applicationTerminated, &view, recordUse);
}

} // namespace quaymark
