#include "App/Finder/FinderDrawerFileOperationsWiring.hpp"

#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QPointer>

namespace quaymark::FinderDrawerFileOperationsWiring {

namespace {

const QString kFlowName = QStringLiteral("finderDrawerFileOperations");

} // namespace

FinderDrawerFileOperationFlow* install(FinderDrawerController& controller, AppState& state, FinderDrawerFileActions& actions)
{
    QPointer<PermissionFlowCoordinator> permissions(state.permissionFlow().get());
    QPointer<FinderDrawerFileActions> fileActions(&actions);
    FinderDrawerFileOperationFlow::Host host;
    host.requestPermission = [permissions](PermissionActionRequest request) {
        if (!permissions)
            return;
        permissions->setPendingRequest(std::move(request));
        permissions->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    };
    host.handleFailure = [fileActions](bool denied, const FinderDrawerFileOperationFlow::Context& context, const QString& feature) {
        if (fileActions)
            fileActions->handleFileOperationFailure(denied, context, feature);
    };
    host.refreshTrashInfoSoon = [state = &state] { state->refreshTrashInfoSoon(); };
    auto* operations = new FinderDrawerFileOperationFlow(actions.undoHistory(), std::move(host), &controller);
    operations->setObjectName(kFlowName);
    // Paste and Move To go through the flow too: one preflight, one report, one history.
    QPointer<FinderDrawerFileOperationFlow> guard(operations);
    actions.host().performFileOperation = [guard](const QList<QUrl>& urls, const QUrl& folder, int operation,
                                                  bool selectsDestinations, const FinderDrawerFileActions::Context& context) {
        if (guard)
            guard->performFileOperation(urls, folder, operation, selectsDestinations, context);
    };
    return operations;
}

FinderDrawerFileOperationFlow* flow(FinderDrawerController& controller)
{
    return controller.findChild<FinderDrawerFileOperationFlow*>(kFlowName, Qt::FindDirectChildrenOnly);
}

void connectView(FinderDrawerViewWidget& view, FinderDrawerController& controller)
{
    FinderDrawerFileOperationFlow* operations = flow(controller);
    if (!operations)
        return;
    QPointer<FinderDrawerViewWidget> widget(&view);
    QPointer<FinderDrawerFileOperationFlow> guard(operations);
    FinderDrawerFileOperationFlow::Host& host = operations->host();
    host.rememberRecentAccess = [widget](const QUrl& folder, bool refreshesVisibleFolder) {
        if (widget)
            widget->state().rememberRecentAccess(folder, refreshesVisibleFolder);
    };
    host.refreshChangedFolders = [widget](const QList<QUrl>& folders, const FinderDrawerFileOperationFlow::SelectionMap& selecting,
                                          const QList<QUrl>& clearSelection) {
        if (!widget)
            return false;
        FinderDrawerView& state = widget->state();
        const auto reloads = FinderDrawerFileOperationFlow::foldersToReload(folders, state.displayedRootFolders(), state.navigationStacks);
        for (const auto& reload : reloads) {
            const QString path = QDir::cleanPath(reload.folder.url.toLocalFile());
            state.refreshFolder(reload.folder, reload.rootID, selecting.value(path), std::nullopt, clearSelection, true);
        }
        return !reloads.isEmpty();
    };
    host.refreshAll = [widget] {
        if (widget)
            widget->state().refresh(false);
    };
    view.fileLists().performFileOperation = [guard](const QList<QUrl>& urls, const QUrl& destination, bool copies) {
        if (guard)
            guard->performFileOperation(urls, destination,
                                        copies ? FinderDrawerFileOperator::kCopyOperation : FinderDrawerFileOperator::kMoveOperation,
                                        false);
    };
}

} // namespace quaymark::FinderDrawerFileOperationsWiring
