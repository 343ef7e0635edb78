#include "App/AppLibrary/ApplicationDrawerContentWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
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
        std::unique_ptr<ApplicationDrawerRuntimeModel> runtime;
        environment.runtime = makeRuntime(services, runtime);
        auto* view = new ApplicationDrawerView(std::move(environment));
        runtime.release()->setParent(view);
        // Lights and badges follow launches, quits and locks.
        QObject::connect(workspace.get(), &platform::Workspace::applicationLaunched, view, &ApplicationDrawerView::refresh);
        QObject::connect(workspace.get(), &platform::Workspace::applicationTerminated, view, &ApplicationDrawerView::refresh);
        if (lock)
            QObject::connect(lock.data(), &AppLockService::lockedBundleIdentifiersChanged, view, &ApplicationDrawerView::refresh);
        return view;
    });
}

} // namespace quaymark
