#include "App/AppUninstall/AppUninstallWiring.hpp"

#include "App/AppUninstall/AppUninstallRunWiring.hpp"
#include "Services/AppUninstall/Scan/AppUninstallLeftoverStages.hpp"
#include "Services/AppUninstall/Run/AppUninstallBatch.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppUninstall/AppUninstallDirectRun.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanTask.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"

#include <QDir>
#include <QPointer>

namespace quaymark::AppUninstallWiring {

QCoro::Task<AppUninstallRunResult> moveThroughBatch(QList<AppUninstallItem> items,
                                                    AppUninstallWindowFlow::PermissionRequest requestPermission,
                                                    AppUninstallWindowFlow::ItemFinished onItemFinished,
                                                    AppUninstallBatchEnvironment batch)
{
    auto moving = AppUninstallService::moveItemsToTrash(std::move(items), std::move(requestPermission), std::move(onItemFinished),
                                                        std::move(batch));
    const auto result = co_await std::move(moving);
    if (result)
        co_return *result;
    AppUninstallRunStop stop;
    switch (result.error()) {
    case AppUninstallBatchStop::openedSettings:
        stop.kind = AppUninstallRunStop::Kind::permissionOpenedSettings;
        break;
    case AppUninstallBatchStop::canceled:
        stop.kind = AppUninstallRunStop::Kind::permissionCanceled;
        break;
    case AppUninstallBatchStop::cancelled:
        stop.kind = AppUninstallRunStop::Kind::cancelled;
        break;
    }
    co_return std::unexpected(stop);
}

std::shared_ptr<AppUninstallWindowService> install(Services services)
{
    if (!services.recycler)
        services.recycler = std::make_shared<platform::FreedesktopTrash>();
    if (!services.flow.scanUpdates)
        services.flow.scanUpdates = [](const AppUninstallTarget& target, AppUninstallWindowFlow::ScanUpdateHandler onUpdate) {
            // The scan stops when the window lets its handle go.
            auto* task = new AppUninstallScanTask(target, AppUninstallRoots::fromEnvironment(), AppUninstallLeftoverStages::all());
            QObject::connect(task, &AppUninstallScanTask::updated, task, std::move(onUpdate));
            task->start();
            return std::shared_ptr<void>(task, [](void* held) { delete static_cast<AppUninstallScanTask*>(held); });
        };
    if (!services.flow.moveItemsToTrash) {
        auto queue = std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.Quaymark.uninstall"));
        services.flow.moveItemsToTrash = [recycler = services.recycler, queue, runs = services.runs](
                                             QList<AppUninstallItem> items, AppUninstallWindowFlow::PermissionRequest requestPermission,
                                             AppUninstallWindowFlow::ItemFinished onItemFinished) -> QCoro::Task<AppUninstallRunResult> {
            if (!runs || !runs->helper()) {
                QCoro::Task<AppUninstallRunResult> direct =
                    AppUninstallDirectRun::moveItemsToTrash(recycler, queue, std::move(items), std::move(onItemFinished));
                co_return co_await std::move(direct);
            }
            QCoro::Task<AppUninstallRunResult> batch =
                moveThroughBatch(std::move(items), std::move(requestPermission), std::move(onItemFinished), runs->batch());
            co_return co_await std::move(batch);
        };
    }

    AppUninstallWindowService::Environment environment;
    const QPointer<ApplicationDrawerController> drawer(services.drawer);
    environment.setPresentationActive = [drawer](bool active) {
        if (drawer)
            drawer->setExternalWindowPresentationActive(active, ExternalWindowPresentationReason::uninstallWindow);
    };
    // The content's reveal lowers its window through the service, made after its environment.
    const auto windows = std::make_shared<QPointer<AppUninstallWindowService>>();
    const QPointer<AppState> state(services.state);
    const QPointer<PermissionFlowCoordinator> permissionFlow(services.permissionFlow);
    const QString trashFiles = QDir(platform::FreedesktopTrash::Locations::fromEnvironment().homeTrash).filePath(QStringLiteral("files"));
    environment.makeContent = [flow = services.flow, windows, state, permissionFlow, trashFiles, runs = services.runs](
                                  const AppUninstallTarget& target, const QImage& appIcon, std::function<void()> onFinish,
                                  std::function<void()> onClose) -> QWidget* {
        AppUninstallConfirmationView::Dependencies dependencies;
        dependencies.flow = flow;
        dependencies.permissionFlow = permissionFlow.data();
        dependencies.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
        dependencies.lowerWindow = [windows, id = target.id] {
            if (*windows)
                (*windows)->lowerToNormalLevel(id);
        };
        dependencies.refreshTrashInfoSoon = [state] {
            if (state)
                state->refreshTrashInfoSoon();
        };
        dependencies.trashFilesFolder = trashFiles;
        dependencies.existsAtPath = &AppUninstallDirectRun::existsAtPath;
        // Without the helper no right to run it can be granted: the run needs Full Disk Access only;
        // with it, the helper's service only for items that are not the user's to move.
        if (runs && runs->helper())
            dependencies.permissionsFor = [](const QList<AppUninstallItem>& items) { return AppUninstallService::requiredPermissions(items); };
        return new AppUninstallConfirmationView(target, appIcon, std::move(onFinish), std::move(onClose), std::move(dependencies));
    };
    // A run moving items keeps its window's page when the application is chosen again.
    environment.isBusy = [](const QWidget* content) {
        const auto* view = qobject_cast<const AppUninstallConfirmationView*>(content);
        return view && view->model().isDeleting();
    };
    auto service = std::make_shared<AppUninstallWindowService>(std::move(environment));
    *windows = service.get();
    return service;
}

} // namespace quaymark::AppUninstallWiring
