#include "App/AppLibrary/ApplicationDrawerContentWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Drawer/ApplicationStoreSearch.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeAlerts.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridSection.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

namespace keys = application_identity_keys;

// Where the workspace opens an entry: the path it knows for the identifier (the demo desktop's
// bundles), else the entry itself.
QString openPath(const platform::Workspace& workspace, const LaunchpadAppInfo& app)
{
    if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty())
        if (const std::optional<QString> path = workspace.applicationPath(*app.bundleIdentifier))
            return *path;
    return app.appURL.toLocalFile();
}

// The catalogue ids the running applications stand for, by identifier and by path.
QSet<QString> runningCatalogueIDs(const platform::Workspace& workspace)
{
    QSet<QString> ids;
    for (const platform::RunningApplication& running : workspace.runningApplications()) {
        if (running.hasBundleIdentifier())
            ids.insert(keys::bundleKey(running.bundleIdentifier));
        if (!running.bundlePath.isEmpty())
            ids.insert(keys::pathKey(running.bundlePath));
    }
    return ids;
}

// The workspace stays alive while a started open runs; `done` hears whether it opened.
QCoro::Task<void> openThenTell(std::shared_ptr<platform::Workspace> workspace, QString path, std::function<void(bool)> done)
{
    platform::OpenConfiguration configuration;
    const auto opened = co_await workspace->openApplication(std::move(path), std::move(configuration));
    done(opened.has_value());
}

// The store search of this desktop: GNOME Software where its entry and program are installed, the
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
    const auto found = std::make_shared<std::optional<QString>>();
    const auto program = [workspace, found] {
        if (!*found)
            *found = ApplicationStoreSearch::softwareCentrePath(
                workspace->applicationPath(ApplicationStoreSearch::softwareCentreIdentifier).has_value());
        return **found;
    };
    environment.storeSearchAvailable = [program] { return !program().isEmpty(); };
    environment.openStoreSearch = [program](const QString& query, std::function<void(bool)> done) {
        done(ApplicationStoreSearch::startSoftwareCentreSearch(program(), query));
    };
}

void joinIcons(ApplicationLibraryService& library, ApplicationLibraryIcons& icons)
{
    ApplicationLibraryService::IconHooks hooks;
    hooks.iconLoadingReset = [&icons](quint64) { icons.catalogueRefreshStarted(); };
    hooks.preloadIcons = [&library, &icons](const QList<LaunchpadAppInfo>& apps) {
        const QHash<QString, QImage> kept = icons.catalogueRefreshFinished(apps);
        if (!kept.isEmpty())
            library.setIcons(kept);
        icons.preloadIcons(apps);
    };
    hooks.iconsForgotten = [&icons](const QStringList& ids) { icons.removeIcons(ids); };
    library.setIconHooks(std::move(hooks));
    QObject::connect(&icons, &ApplicationLibraryIcons::iconsLoaded, &library,
                     [&library](const QHash<QString, QImage>& loaded, const QStringList&) { library.setIcons(loaded); });
}

} // namespace

void ApplicationDrawerContentWiring::install(const Services& services)
{
    if (!services.controller || !services.library || !services.workspace)
        return;
    if (services.icons)
        joinIcons(*services.library, *services.icons);
    // The hover bar and an application dragged out of the drawer hold it open while they last.
    const QPointer<ApplicationDrawerController> holds(services.controller);
    ApplicationDrawerHoverActionWindowService::shared().setScheduler(services.scheduler);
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

    services.controller->setContentFactory([services]() -> QWidget* {
        ApplicationDrawerViewEnvironment environment;
        environment.library = services.library;
        environment.controller = services.controller;
        environment.scheduler = services.scheduler;
        const std::shared_ptr<platform::Workspace> workspace = services.workspace;
        environment.open = [workspace](const LaunchpadAppInfo& app, std::function<void(bool)> done) {
            openThenTell(workspace, openPath(*workspace, app), std::move(done));
        };
        const QPointer<ApplicationLibraryService> library(services.library);
        QuaymarkRuntimeStore* store = services.runtimeStore;
        environment.recordLaunch = [library, store](const LaunchpadAppInfo& app) {
            if (store)
                ApplicationLaunchHistory::recordLaunch(*store, app.bundleIdentifier, app.appURL, QDateTime::currentDateTimeUtc());
            if (library)
                library->updateLastUsedAt(app);
        };
        environment.runningAppIDs = [workspace] { return runningCatalogueIDs(*workspace); };
        const QPointer<AppLockService> lock(services.appLock);
        environment.lockedAppIDs = [lock] {
            QSet<QString> ids;
            if (lock)
                for (const QString& identifier : lock->lockedBundleIdentifiers())
                    ids.insert(keys::bundleKey(identifier));
            return ids;
        };
        // An application's menu: open it, show its entry in the file manager, lock or unlock it.
        const QPointer<ApplicationDrawerController> controller(services.controller);
        const auto open = environment.open;
        const auto record = environment.recordLaunch;
        environment.appMenu = [open, record, controller, lock](const LaunchpadAppInfo& app, const QString&) {
            ActionMenu menu;
            menu.items.append(ActionMenuItem::action(QuaymarkL10n::string("common.open", "Open"), [open, record, app] {
                open(app, [record, app](bool opened) {
                    if (opened)
                        record(app);
                });
            }));
            menu.items.append(ActionMenuItem::action(QuaymarkL10n::string("common.revealInFinder", "Show in Finder"), [controller, app] {
                if (controller)
                    controller->protectFinderRevealPresentation();
                FinderRevealService::shared().reveal(app.appURL);
            }));
            if (lock && app.bundleIdentifier && !app.bundleIdentifier->isEmpty()) {
                const QString identifier = *app.bundleIdentifier;
                menu.items.append(ActionMenuItem::separator());
                const bool locked = lock->isLocked(identifier);
                menu.items.append(ActionMenuItem::action(
                    locked ? QuaymarkL10n::string("application.menu.unlock", "Remove App Lock")
                           : QuaymarkL10n::string("application.menu.lock", "Lock App"),
                    [lock, identifier, name = app.name] {
                        if (lock)
                            lock->toggle(identifier, name);
                    }));
            }
            return menu;
        };
        environment.makeGrid = makeApplicationDrawerAppGridSectionFactory(*services.scheduler);
        // What runs: the workspace's applications, indexed by library application.
        const auto runtime = [workspace] { return ApplicationDrawerRuntimeEnvironment::current(workspace.get(), nullptr, std::nullopt); };
        environment.runningPIDs = [workspace] {
            QList<qint32> pids;
            for (const platform::RunningApplication& running : workspace->runningApplications())
                pids.append(running.pid);
            return pids;
        };
        environment.makeRunningIndex = [workspace, runtime](const QList<LaunchpadAppInfo>& apps) {
            return ApplicationDrawerRunningIndex(apps, workspace->runningApplications(), runtime());
        };
        environment.makeExtraItems = [workspace, runtime](const QList<LaunchpadAppInfo>& apps) {
            return ApplicationDrawerRuntimeService::extraItems(apps, workspace->runningApplications(), runtime());
        };
        environment.makeRuntimeItems = [workspace, runtime, library](const QList<LaunchpadAppInfo>& apps, const ApplicationDrawerRunningIndex& index,
                                                                    const QList<ApplicationDrawerRuntimeItem>& extra) {
            return ApplicationDrawerRuntimeService::snapshot(apps, library ? library->apps() : apps, index, workspace->runningApplications(), extra,
                                                             runtime());
        };
        joinStoreSearch(environment, workspace, services.onSimulatedDesktop);
        environment.showAlert = [](const QString& title, const QString& message) { ApplicationDrawerMessageBoxAlerts().show(title, message); };
        // Escape on an empty search closes the drawer with the panel, and no gesture session stays.
        const QPointer<PanelController> panel(services.panel);
        environment.closeDrawerAndPanel = [panel, controller] {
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
        }
        auto* view = new ApplicationDrawerView(std::move(environment));
        if (state) {
            // The central state's running applications, pinned links and Trash.
            QObject::connect(state.data(), &AppState::runningAppsChanged, view, &ApplicationDrawerView::refreshDisplayGroups);
            QObject::connect(state.data(), &AppState::settingsChanged, view, &ApplicationDrawerView::reloadUncommonLinks);
            QObject::connect(state.data(), &AppState::uncommonShortcutIDsChanged, view, &ApplicationDrawerView::reloadUncommonLinks);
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
