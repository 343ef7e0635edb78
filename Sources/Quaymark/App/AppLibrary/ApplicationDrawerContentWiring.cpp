#include "App/AppLibrary/ApplicationDrawerContentWiring.hpp"

#include "App/AppLibrary/ApplicationDrawerPinningWiring.hpp"
#include "App/AppLibrary/ApplicationDrawerActionsWiring.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerAppActions.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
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

    ApplicationDrawerRuntimeActions* runtimeActions = ApplicationDrawerActionsWiring::installRuntimeActions(
        {services.controller, services.library, services.appLock, services.state, services.workspace, services.scheduler});
    services.controller->setContentFactory([services, runtimeActions]() -> QWidget* {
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
        environment.runningAppIDs = [workspace] { return runningCatalogueIDs(*workspace); };
        const QPointer<AppLockService> lock(services.appLock);
        environment.lockedAppIDs = [lock] {
            QSet<QString> ids;
            if (lock)
                for (const QString& identifier : lock->lockedBundleIdentifiers())
                    ids.insert(keys::bundleKey(identifier));
            return ids;
        };
        // Open, the item and blank-area menus and the hover bar: the drawer's app actions.
        ApplicationDrawerAppActions* actions = ApplicationDrawerActionsWiring::join(
            environment, {services.controller, services.library, services.appLock, services.state, workspace, services.scheduler}, runtimeActions);
        environment.makeGrid = makeApplicationDrawerAppGridSectionFactory(*services.scheduler);
        const std::shared_ptr<ApplicationDrawerPinningWiring> pinning =
            ApplicationDrawerPinningWiring::make(services.state, services.library, services.configuration);
        if (pinning)
            pinning->fill(environment, services.appLock, services.controller);
        auto* view = new ApplicationDrawerView(std::move(environment));
        if (pinning)
            pinning->follow(*view, *workspace, services.runtimeStore);
        if (actions) {
            actions->setParent(view);
            actions->setRefresh([guarded = QPointer<ApplicationDrawerView>(view)] {
                if (guarded)
                    guarded->refresh();
            });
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
