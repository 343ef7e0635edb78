#include "App/AppLibrary/ApplicationDrawerActionsWiring.hpp"

#include "Services/Panel/PanelController.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerHoverActions.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

namespace quaymark {

namespace {

// Where the workspace opens an entry: the path it knows for the identifier (the demo desktop's
// bundles), else the entry itself.
QString workspaceOpenPath(const platform::Workspace& workspace, const QUrl& url, const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        if (const std::optional<QString> path = workspace.applicationPath(*bundleIdentifier))
            return *path;
    return url.toLocalFile();
}

ApplicationDrawerRuntimeEnvironment drawerEnvironment(const std::shared_ptr<platform::Workspace>& workspace)
{
    return ApplicationDrawerRuntimeEnvironment::current(workspace.get(), nullptr, AppState::ownBundleIdentifier());
}

// The running index over the library, built again only after a launch, a quit or a library change.
struct RunningIndexCache {
    ApplicationDrawerRunningIndex index;
    bool stale = true;
};

ApplicationDrawerAutoQuitContent autoQuitContent(const AutoQuitMenu& menu)
{
    ApplicationDrawerAutoQuitContent content;
    content.submenu.title = menu.title;
    content.note = menu.note;
    for (const AutoQuitMenuOption& option : menu.options) {
        if (option.startsSection)
            content.submenu.items.append(ActionMenuItem::separator());
        ActionMenuItem item = ActionMenuItem::action(option.title, option.apply);
        item.checkable = true;
        item.checked = option.isOn;
        content.submenu.items.append(std::move(item));
    }
    return content;
}

ApplicationDrawerCentralState centralState(AppState* appState)
{
    ApplicationDrawerCentralState central;
    if (!appState)
        return central;
    const QPointer<AppState> state(appState);
    central.runningApps = [state] { return state ? state->runningApps() : QList<RunningAppInfo>{}; };
    central.forceQuitRequestedAppIDs = [state] { return state ? state->forceQuitRequestedAppIDs() : QSet<QString>{}; };
    central.quit = [state](const RunningAppInfo& app) {
        if (state)
            state->quit(app);
    };
    central.forceQuit = [state](const RunningAppInfo& app) {
        if (state)
            state->forceQuit(app);
    };
    central.launch = [state](const ShortcutItem& shortcut) {
        if (state)
            state->launch(shortcut);
    };
    central.watchAutoQuitForDrawerApp = [state](const std::optional<QString>& bundleIdentifier, const QUrl& url) {
        if (state)
            state->watchAutoQuitForDrawerApp(bundleIdentifier, url);
    };
    central.autoQuitMenu = [state](const std::optional<QString>& bundleIdentifier,
                                   const QUrl& url) -> std::optional<ApplicationDrawerAutoQuitContent> {
        if (!state)
            return std::nullopt;
        const std::optional<AutoQuitMenu> menu = state->autoQuitMenu(bundleIdentifier, url);
        return menu ? std::optional(autoQuitContent(*menu)) : std::nullopt;
    };
    central.autoQuitStatusText = [state](const RunningAppInfo& app) -> std::optional<QString> {
        if (!state)
            return std::nullopt;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::optional<AutoQuitMenuStatus> status = state->autoQuitMenuStatus(app, now);
        return status ? std::optional(status->text(now)) : std::nullopt;
    };
    central.webLinkTabs = [state](const ShortcutItem& link) {
        ApplicationDrawerWebLinkTabs tabs;
        tabs.isWebAddress = WebShortcutPreview::shortcutHost(link).has_value();
        if (!tabs.isWebAddress || !state)
            return tabs;
        // The tabs of this moment are the ones a later click closes.
        QList<BrowserTabPreviewTarget> matching = WebShortcutPreview::matchingTabs(link, state->browserTabPreviewTargets());
        tabs.matchingTabCount = int(matching.size());
        if (!matching.isEmpty())
            tabs.closeAll = [state, matching = std::move(matching)] {
                if (state)
                    state->close(matching);
            };
        return tabs;
    };
    central.canKeepInDock = [](const RunningAppInfo& app) { return AppState::canKeepInDock(app); };
    central.setKeptInDock = [state](bool kept, const RunningAppInfo& app) {
        if (state)
            state->setKeptInDock(kept, app);
    };
    return central;
}

} // namespace

std::function<void()> ApplicationDrawerActionsWiring::closingSequence(ApplicationDrawerController* drawer, PanelController* mainPanel)
{
    const QPointer<ApplicationDrawerController> controller(drawer);
    const QPointer<PanelController> panel(mainPanel);
    return [panel, controller] {
        if (panel)
            panel->centeredCoordinator().preservesGestureDrawerSessionAfterClose = false;
        if (controller)
            controller->hidePanel(true);
        if (!panel)
            return;
        panel->hide(PanelDisplayReason::edgeHover(), true, false);
        panel->hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
        if (panel->clearApplicationDrawerGestureFlag)
            panel->clearApplicationDrawerGestureFlag();
    };
}

namespace {

// The program's own tile opens the settings window on the drawer's screen; the drawer makes way.
void openSettingsFromDrawer()
{
    if (SettingsWindowService* settings = SettingsWindowService::shared())
        settings->openFromApplicationDrawer();
}

} // namespace

ApplicationDrawerRuntimeActions* ApplicationDrawerActionsWiring::installRuntimeActions(const Services& services)
{
    if (!services.controller || !services.workspace)
        return nullptr;
    ApplicationDrawerRuntimeActions::Dependencies runtime;
    runtime.workspace = services.workspace;
    runtime.scheduler = services.scheduler;
    runtime.environment = drawerEnvironment(services.workspace);
    runtime.alerts = std::make_shared<ApplicationDrawerMessageBoxAlerts>();
    runtime.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
    runtime.copyText = [](const QString& text) { QApplication::clipboard()->setText(text); };
    runtime.openSettings = openSettingsFromDrawer;
    const QPointer<ApplicationDrawerController> controller(services.controller);
    runtime.closeDrawerAfterOpen = closingSequence(services.controller, services.panel);
    runtime.protectFinderReveal = [controller](Duration duration) {
        if (controller)
            controller->protectFinderRevealPresentation(double(duration.count()) / 1000.0);
    };
    const QPointer<ApplicationLibraryService> library(services.library);
    runtime.forceLibraryRescan = [library] {
        if (library)
            library->refreshIfNeeded(true);
    };
    return new ApplicationDrawerRuntimeActions(std::move(runtime), services.controller);
}

ApplicationDrawerAppActions* ApplicationDrawerActionsWiring::join(ApplicationDrawerViewEnvironment& environment, const Services& services,
                                                                  ApplicationDrawerRuntimeActions* runtimeActions)
{
    if (!services.workspace)
        return nullptr;
    const std::shared_ptr<platform::Workspace> workspace = services.workspace;
    const QPointer<ApplicationDrawerController> controller(services.controller);
    const QPointer<ApplicationLibraryService> library(services.library);
    const auto settings = std::make_shared<ApplicationDrawerSettings>();

    ApplicationDrawerAppActions::Dependencies deps;
    deps.workspace = workspace;
    deps.scheduler = services.scheduler;
    deps.environment = drawerEnvironment(workspace);
    deps.runtimeActions = runtimeActions;
    deps.alerts = std::make_shared<ApplicationDrawerMessageBoxAlerts>();
    deps.openSettings = openSettingsFromDrawer;
    deps.state = centralState(services.state);
    deps.state.shortcutSelection = services.shortcutSelection;
    deps.state.uncommonLink = services.uncommonLink;
    deps.state.linkMenu = services.linkMenu;
    deps.state.addAppSettingsItem = services.addAppSettingsItem;
    // The library application a link opens is the one at the link's application path.
    deps.state.linkAppPath = [](const ShortcutItem& link) { return DrawerLinkApp::appPath(link); };
    if (services.pin)
        deps.state.toggleShortcut = [pin = services.pin](const QString& title, const QString& appPath, bool isUncommon) {
            if (!isUncommon)
                return; // into the dock row: the kept state carries it
            LaunchpadAppInfo app;
            app.name = title;
            app.appURL = QUrl::fromLocalFile(appPath);
            pin(app);
        };
    deps.libraryApps = [library] { return library ? library->apps() : QList<LaunchpadAppInfo>{}; };
    const auto cache = std::make_shared<RunningIndexCache>();
    const ApplicationDrawerRuntimeEnvironment indexEnvironment = deps.environment;
    deps.runtimeItem = services.runtimeItem;
    if (services.indexedRunningApplications)
        deps.indexedRunningApplications = services.indexedRunningApplications;
    else
        deps.indexedRunningApplications = [cache, library, workspace, indexEnvironment](const LaunchpadAppInfo& app) {
            if (cache->stale && library) {
                cache->index = ApplicationDrawerRunningIndex(library->apps(), workspace->runningApplications(), indexEnvironment);
                cache->stale = false;
            }
            return cache->index.runningApplications(app);
        };
    deps.uninstaller = services.uninstaller;
    deps.closeDrawer = closingSequence(services.controller, services.panel);
    // The drawer window's frame as the windows opened over it take it.
    deps.drawerFrame = [controller]() -> QRectF {
        if (!controller || !controller->drawer().panel())
            return {};
        return controller->drawer().frame();
    };
    deps.recordLaunch = environment.recordLaunch;
    deps.forceLibraryRescan = [library] {
        if (library)
            library->refreshIfNeeded(true);
    };
    deps.refreshAfterUninstalling = [library](const LaunchpadAppInfo& app) {
        if (library)
            library->refreshAfterUninstalling(app);
    };
    deps.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
    deps.protectFinderReveal = [controller](Duration duration) {
        if (controller)
            controller->protectFinderRevealPresentation(double(duration.count()) / 1000.0);
    };
    deps.openPath = [workspace](const QUrl& url, const std::optional<QString>& bundleIdentifier) {
        return workspaceOpenPath(*workspace, url, bundleIdentifier);
    };
    deps.openAliasEditor = [](const QString& name, const QString& alias, const QRectF& frame, std::function<void(const QString&)> onSave) {
        if (ApplicationSearchAliasEditorWindowService* editor = ApplicationSearchAliasEditorWindowService::shared())
            editor->open(name, alias, frame, std::move(onSave));
    };
    deps.readAliasesText = [settings] { return settings->appSearchAliasesData.value(); };
    deps.writeAliasesText = [settings](const QString& text) { settings->appSearchAliasesData.setValue(text); };
    deps.beep = [] { QApplication::beep(); };

    auto* actions = new ApplicationDrawerAppActions(std::move(deps));
    const auto stale = [cache] { cache->stale = true; };
    QObject::connect(workspace.get(), &platform::Workspace::applicationLaunched, actions, stale);
    QObject::connect(workspace.get(), &platform::Workspace::applicationTerminated, actions, stale);
    if (library)
        QObject::connect(library.data(), &ApplicationLibraryService::appsChanged, actions, stale);

    const QPointer<ApplicationDrawerAppActions> guarded(actions);
    // The view records a launch it hears of; the actions record their own opens.
    environment.recordLaunch = nullptr;
    environment.open = [guarded](const LaunchpadAppInfo& app, std::function<void(bool)> done) {
        if (!guarded || !guarded->open(app, done))
            done(false);
    };
    ApplicationDrawerAppMenu::Dependencies menuDeps;
    menuDeps.actions = actions;
    menuDeps.settings = settings;
    const QPointer<AppLockService> lock(services.appLock);
    if (lock) {
        menuDeps.isLocked = [lock](const QString& identifier) { return lock && lock->isLocked(identifier); };
        menuDeps.offersLock = [lock](const QString& identifier) { return lock && lock->offersLock(identifier); };
        menuDeps.toggleLock = [lock](const QString& identifier, const QString& name) {
            if (lock)
                lock->toggle(identifier, name);
        };
    }
    menuDeps.mainPanelTile = services.mainPanelTile;
    menuDeps.holdMainPanelGap = services.holdMainPanelGap;
    const auto menus = std::make_shared<ApplicationDrawerAppMenu>(std::move(menuDeps));
    environment.appMenu = [menus, guarded](const LaunchpadAppInfo& app, const QString& sectionID) {
        return guarded ? menus->appMenu(app, sectionID) : ActionMenu{};
    };
    environment.drawerSettingsMenu = [menus] { return menus->drawerSettingsMenu(); };
    environment.hoverActions = [guarded](const LaunchpadAppInfo& app) {
        return guarded ? ApplicationDrawerHoverActions::hoverActions(*guarded, app) : QList<ApplicationDrawerHoverAction>{};
    };
    return actions;
}

} // namespace quaymark
