#include "App/AppLibrary/ApplicationDrawerContentWiring.hpp"

#include "App/AppLibrary/ApplicationDrawerPinningWiring.hpp"
#include "App/AppLibrary/ApplicationDrawerActionsWiring.hpp"
#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Actions/ApplicationStoreSearch.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeAlerts.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridSection.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Services/Shortcuts/ShortcutOpenIndicator.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

namespace keys = application_identity_keys;

// The central state's running entry of a drawer application: by bundle identifier, else by path.
std::optional<RunningAppInfo> centralRunningApp(const AppState& state, const LaunchpadAppInfo& app)
{
    const bool hasIdentifier = app.bundleIdentifier && !app.bundleIdentifier->isEmpty();
    const QString path = app.appURL.isEmpty() ? QString() : standardizedPath(app.appURL);
    for (const RunningAppInfo& running : state.runningApps()) {
        if (!running.isRunning)
            continue;
        if (hasIdentifier && running.bundleIdentifier == app.bundleIdentifier)
            return running;
        if (!path.isEmpty() && running.bundleURL && standardizedPath(*running.bundleURL) == path)
            return running;
    }
    return std::nullopt;
}

ApplicationDrawerRunningLightSources lightSources(AppState* appState)
{
    ApplicationDrawerRunningLightSources sources;
    if (!appState)
        return sources;
    const QPointer<AppState> state(appState);
    sources.autoQuitProgress = [state](const std::optional<QString>& bundleIdentifier, const QUrl& appURL) -> std::optional<double> {
        return state ? state->autoQuitProgress(bundleIdentifier, std::optional(appURL)) : std::nullopt;
    };
    sources.runningApp = [state](const LaunchpadAppInfo& app) { return state ? centralRunningApp(*state, app) : std::nullopt; };
    sources.runningAppAutoQuitProgress = [state](const RunningAppInfo& app) { return state ? state->autoQuitProgress(app) : std::nullopt; };
    sources.displayed = [state](RunningStatusLightState raw) { return state ? state->displayedRunningLightState(raw) : raw; };
    return sources;
}

// The view's runtime side, a child of the view: it builds the running index again after
// launches, quits and library changes.
std::function<ApplicationDrawerRuntimeState(const QList<LaunchpadAppInfo>&)>
makeRuntime(const ApplicationDrawerContentWiring::Services& services, std::unique_ptr<ApplicationDrawerRuntimeModel>& owned)
{
    ApplicationDrawerRuntimeModel::Sources sources;
    sources.workspace = services.workspace;
    sources.processRecords = services.processRecords;
    sources.ownBundleIdentifier = AppState::ownBundleIdentifier();
    const QPointer<ApplicationLibraryService> library(services.library);
    sources.libraryApps = [library] { return library ? library->apps() : QList<LaunchpadAppInfo>(); };
    sources.lights = lightSources(services.state);
    owned = std::make_unique<ApplicationDrawerRuntimeModel>(std::move(sources));
    ApplicationDrawerRuntimeModel* model = owned.get();
    QObject::connect(services.library, &ApplicationLibraryService::appsChanged, model, &ApplicationDrawerRuntimeModel::invalidate);
    const QPointer<ApplicationDrawerRuntimeModel> runtime(model);
    return [runtime](const QList<LaunchpadAppInfo>& visibleApps) {
        return runtime ? runtime->state(visibleApps) : ApplicationDrawerRuntimeState();
    };
}

// The store search of this desktop: GNOME Software or Discover where its entry and program are installed, the
// store's address on the simulated desktop, else none (the row stays hidden).
void joinStoreSearch(ApplicationDrawerViewEnvironment& environment, const std::shared_ptr<platform::Workspace>& workspace, bool simulated)
{
    if (simulated) {
        environment.storeSearchAvailable = [] { return true; };
        environment.openStoreSearch = [workspace](const QString& query, std::function<void(bool)> done) {
            const std::optional<QUrl> url = ApplicationStoreSearch::appStoreSearchURL(query);
            if (!url)
                return done(false);
            [](std::shared_ptr<platform::Workspace> held, QUrl address, std::function<void(bool)> told) -> QCoro::Task<void> {
                const auto opened = co_await held->openUrl(std::move(address));
                told(opened.has_value());
            }(workspace, *url, std::move(done));
        };
        return;
    }
    // Looked up once per drawer view: a PATH search is a few file system checks.
    const auto found = std::make_shared<std::optional<std::optional<ApplicationStoreSearch::FoundSoftwareCentre>>>();
    const auto centre = [workspace, found] {
        if (!*found)
            *found = ApplicationStoreSearch::findSoftwareCentre(
                [workspace](const QString& identifier) { return workspace->applicationPath(identifier).has_value(); });
        return **found;
    };
    environment.storeSearchAvailable = [centre] { return centre().has_value(); };
    environment.storeName = [centre] { return centre() ? centre()->name : QString(); };
    environment.openStoreSearch = [centre](const QString& query, std::function<void(bool)> done) {
        const auto found = centre();
        done(found && ApplicationStoreSearch::startSoftwareCentreSearch(found->program, query));
    };
}

} // namespace

void ApplicationDrawerContentWiring::install(const Services& services)
{
    if (!services.controller || !services.library || !services.workspace)
        return;
    if (services.icons)
        ApplicationLibraryIconsWiring::join(*services.library, *services.icons);
    // The hover bar and an application dragged out of the drawer hold it open while they last.
    const QPointer<ApplicationDrawerController> holds(services.controller);
    ApplicationDrawerHoverActionWindowService::shared().setScheduler(services.scheduler);
    // The bar outlives the program's scheduler (it lasts to the exit): its waits go with the drawer.
    QObject::connect(services.controller, &QObject::destroyed,
                     [] { ApplicationDrawerHoverActionWindowService::shared().setScheduler(nullptr); });
    ApplicationDrawerHoverActionWindowService::shared().setActiveHandler([holds](bool active, bool protectBriefly) {
        if (holds)
            holds->setHoverActionActive(active, protectBriefly);
    });
    QuaymarkDragSession::shared().beginAppDrag = [holds] {
        if (holds)
            holds->beginAppDrag();
    };
    QuaymarkDragSession::shared().endAppDrag = [holds] {
        if (holds)
            holds->endAppDrag();
    };

    ApplicationDrawerRuntimeActions* runtimeActions = ApplicationDrawerActionsWiring::installRuntimeActions(
        {services.controller, services.library, services.appLock, services.state, services.workspace, services.scheduler, services.panel});
    services.controller->setContentFactory([services, runtimeActions, holds]() -> QWidget* {
        ApplicationDrawerViewEnvironment environment;
        environment.library = services.library;
        environment.controller = services.controller;
        environment.scheduler = services.scheduler;
        const std::shared_ptr<platform::Workspace> workspace = services.workspace;
        const QPointer<ApplicationLibraryService> library(services.library);
        QuaymarkRuntimeStore* store = services.runtimeStore;
        environment.recordLaunch = [library, store](const LaunchpadAppInfo& app) {
            if (store)
                ApplicationLaunchHistory::recordLaunch(*store, app.bundleIdentifier, app.appURL, QDateTime::currentDateTimeUtc());
            if (library)
                library->updateLastUsedAt(app);
        };
        const QPointer<AppLockService> lock(services.appLock);
        environment.lockedAppIDs = [lock] {
            QSet<QString> ids;
            if (lock)
                for (const QString& identifier : lock->lockedBundleIdentifiers())
                    ids.insert(keys::bundleKey(identifier));
            return ids;
        };
        const std::shared_ptr<ApplicationDrawerPinningWiring> pinning =
            ApplicationDrawerPinningWiring::make(services.state, services.library, services.configuration);
        // Open, the item and blank-area menus and the hover bar: the drawer's app actions; their
        // placement items ask the pinning and pin through it.
        ApplicationDrawerActionsWiring::Services actionServices{services.controller, services.library, services.appLock, services.state,
                                                                workspace, services.scheduler, services.panel, {}, {}};
        actionServices.uninstaller = services.uninstaller;
        actionServices.mainPanelTile = services.mainPanelTile;
        if (services.appContextMenus) {
            const std::weak_ptr<AppContextMenuFactory> menus = services.appContextMenus;
            actionServices.addAppSettingsItem = [menus](ActionMenu& menu, const RunningAppInfo& app) {
                if (const auto held = menus.lock())
                    held->addAppSettingsItem(menu, app);
            };
        }
        actionServices.holdMainPanelGap = services.holdMainPanelGap;
        if (pinning) {
            const std::weak_ptr<ApplicationDrawerPinningWiring> weak = pinning;
            actionServices.shortcutSelection = [weak](const QString& path) {
                const auto held = weak.lock();
                return held ? held->shortcutSelection(path) : std::nullopt;
            };
            actionServices.pin = [weak](const LaunchpadAppInfo& app) {
                if (const auto held = weak.lock())
                    held->pinning().pin(app, std::nullopt);
            };
            actionServices.uncommonLink = [weak](const LaunchpadAppInfo& app) -> std::optional<ShortcutItem> {
                const auto held = weak.lock();
                return held ? held->pinning().uncommonLink(app) : std::nullopt;
            };
            actionServices.linkMenu = [weak](const ShortcutItem& link, const std::optional<LaunchpadAppInfo>& matched,
                                             std::function<void()> onSetSearchAlias, std::function<void()> onUninstall) {
                const auto held = weak.lock();
                return held ? held->linkMenu(link, matched, std::move(onSetSearchAlias), std::move(onUninstall)) : ActionMenu{};
            };
        }
        // The hover bar and the menus read the view's running side (set once the view is made).
        const auto shown = std::make_shared<QPointer<ApplicationDrawerView>>();
        actionServices.runtimeItem = [shown](const QString& appID) -> std::optional<ApplicationDrawerRuntimeItem> {
            if (!*shown)
                return std::nullopt;
            const auto& items = (*shown)->runtimeState().itemsByAppID;
            const auto found = items.constFind(appID);
            return found == items.constEnd() ? std::nullopt : std::optional(*found);
        };
        actionServices.indexedRunningApplications = [shown](const LaunchpadAppInfo& app) {
            return *shown ? (*shown)->runtimeState().runningIndex.runningApplications(app) : QList<platform::RunningApplication>{};
        };
        ApplicationDrawerAppActions* actions = ApplicationDrawerActionsWiring::join(environment, actionServices, runtimeActions);
        // An icon's menu holds the drawer while it is up and briefly after, as the blank area's does.
        ApplicationDrawerAppGridSectionEnvironment grids;
        grids.beginContextMenu = [holds] {
            if (holds)
                holds->beginContextMenu();
        };
        grids.endContextMenu = [holds] {
            if (holds)
                holds->endContextMenu();
        };
        environment.makeGrid = makeApplicationDrawerAppGridSectionFactory(*services.scheduler, std::move(grids));
        // What runs: the running model's index, items and lights; a show rebuilds them when the pids changed.
        environment.runningPIDs = [workspace] {
            QList<qint32> pids;
            for (const platform::RunningApplication& running : workspace->runningApplications())
                pids.append(running.pid);
            return pids;
        };
        joinStoreSearch(environment, workspace, services.onSimulatedDesktop);
        // In front of the drawer they are asked from.
        environment.showAlert = [drawer = QPointer<ApplicationDrawerController>(services.controller)](const QString& title,
                                                                                                  const QString& message) {
            ApplicationDrawerMessageBoxAlerts([drawer]() -> const QWidget* {
                return drawer ? dynamic_cast<const QWidget*>(drawer->drawer().panel()) : nullptr;
            }).show(title, message);
        };
        // Escape on an empty search closes the drawer with the panel, as the app actions do.
        environment.closeDrawerAndPanel = ApplicationDrawerActionsWiring::closingSequence(services.controller, services.panel);
        const QPointer<AppState> state(services.state);
        if (state) {
            environment.noteScrollActivity = [state] {
                if (state)
                    state->notePanelScrollActivity();
            };
            environment.syncAutoQuitTimers = [state] {
                if (state)
                    state->syncAutoQuitTimersForWorkspaceScan();
            };
            environment.trashItemCount = [state] { return state ? state->trashInfo().itemCount : 0; };
            environment.openBrowserHosts = [state] {
                return state ? ShortcutOpenIndicator::hostsOf(state->browserTabPreviewTargets()) : QSet<QString>{};
            };
        }
        if (pinning)
            pinning->fill(environment, services.appLock, services.controller, services.editShortcut, services.newShortcut);
        std::unique_ptr<ApplicationDrawerRuntimeModel> runtimeModel;
        environment.runtime = makeRuntime(services, runtimeModel);
        auto* view = new ApplicationDrawerView(std::move(environment));
        *shown = view;
        // Owners and launch dates read off the main thread come back as a refresh.
        QObject::connect(runtimeModel.get(), &ApplicationDrawerRuntimeModel::processTableChanged, view, &ApplicationDrawerView::refresh);
        runtimeModel.release()->setParent(view);
        if (pinning)
            pinning->follow(*view, *workspace, services.runtimeStore);
        if (actions) {
            actions->setParent(view);
            actions->setRefresh([guarded = QPointer<ApplicationDrawerView>(view)] {
                if (guarded)
                    guarded->refresh();
            });
        }
        if (state) {
            // The central state's running applications and Trash (the pinned links follow the pinning).
            QObject::connect(state.data(), &AppState::runningAppsChanged, view, &ApplicationDrawerView::refreshDisplayGroups);
            QObject::connect(state.data(), &AppState::trashInfoChanged, view, &ApplicationDrawerView::trashInfoChanged);
        }
        // Lights and badges follow launches, quits and locks.
        QObject::connect(workspace.get(), &platform::Workspace::applicationLaunched, view, &ApplicationDrawerView::refresh);
        QObject::connect(workspace.get(), &platform::Workspace::applicationTerminated, view, &ApplicationDrawerView::refresh);
        if (lock)
            QObject::connect(lock.data(), &AppLockService::lockedBundleIdentifiersChanged, view, &ApplicationDrawerView::refresh);
        return view;
    });
}

} // namespace quaymark
