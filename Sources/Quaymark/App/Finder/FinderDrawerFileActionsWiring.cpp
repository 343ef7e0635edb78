#include "App/Finder/FinderDrawerFileActionsWiring.hpp"

#include "App/Finder/FinderDrawerTagEditorWiring.hpp"
#include "Files/FileClipboardFormats.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Finder/FinderDrawerTrashRefusalAlert.hpp"
#include "Views/Finder/FinderDrawerView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderChooser.hpp"
#include "Views/Finder/FileList/FinderDrawerActionMenuView.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPointer>

namespace quaymark {

FinderDrawerFileActions* FinderDrawerFileActionsWiring::install(FinderDrawerController& controller, AppState& state)
{
    FinderDrawerFileActions::Dependencies dependencies;
    dependencies.recycler = std::make_shared<platform::FreedesktopTrash>();
    dependencies.appBindings = std::make_shared<platform::XdgAppBindings>();
    dependencies.runtimeStore = &QuaymarkRuntimeStore::shared();

    QPointer<FinderDrawerController> drawer(&controller);
    QPointer<PermissionFlowCoordinator> flow(state.permissionFlow().get());
    FinderDrawerFileActions::Host host;
    host.requestPermission = [flow](PermissionActionRequest request) {
        if (!flow)
            return;
        flow->setPendingRequest(std::move(request));
        flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    };
    host.recheckFullDiskAccess = [flow](const FinderDrawerFileActions::Context& context, const QString& feature,
                                        std::function<void()> stillGranted) {
        if (flow)
            flow->recheckFullDiskAccessAfterPOSIXPermissionFailure(
                context, feature, QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen()), std::move(stillGranted));
    };
    host.refreshTrashInfoSoon = [state = &state] { state->refreshTrashInfoSoon(); };
    host.protectDrawer = [drawer] {
        if (!drawer)
            return;
        drawer->protectFocusedResizeTransit();
        drawer->protectUserActionFor(FinderDrawerController::kUserActionProtectionSeconds);
        drawer->drawer().cancelPendingClose();
    };
    host.beep = [] { QApplication::beep(); };
    host.showTrashRefusal = [](const QString& name, const QString& reason, std::function<void()> deleteImmediately) {
        FinderDrawerTrashRefusalAlert::show(name, reason, std::move(deleteImmediately));
    };
    host.showRenameRefusal = [](const QString& newName, const QString& reason) {
        FinderDrawerTrashRefusalAlert::showRenameRefusal(newName, reason);
    };
    host.showDeletionFailure = [](const QString& name, const QString& reason) {
        FinderDrawerTrashRefusalAlert::showDeletionFailure(name, reason);
    };
    host.setExternalWindowPresentationActive = [drawer](bool active) {
        if (drawer)
            drawer->setExternalWindowPresentationActive(active);
    };
    host.setClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    host.setClipboardData = [](const QHash<QString, QByteArray>& data) {
        auto* mime = new QMimeData;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            mime->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    host.writeClipboardFiles = [](const QList<QUrl>& urls) {
        QGuiApplication::clipboard()->setMimeData(platform::FileClipboardFormats::mimeData(urls));
        return true;
    };
    host.readClipboardFiles = [] { return platform::FileClipboardFormats::fileURLs(QGuiApplication::clipboard()->mimeData()); };
    host.openMoveTargetPanel = [drawer](const QList<QUrl>& urls, std::function<void(const QList<QUrl>&, const QUrl&)> move) {
        if (!drawer)
            return;
        FinderDrawerFolderChooser::forMoveTarget(*drawer).chooseMoveTarget(urls, std::move(move));
    };
    host.showMenu = [](const FinderDrawerActionMenu& menu, QWidget* anchor) { FinderDrawerActionMenuView::popUp(menu, anchor); };
    // Tags: the custom catalogue, its editor, and the item's folder read again after a write.
    dependencies.customTagCatalog = [] { return FinderDrawerTagEditorWiring::customTagNames(); };
    host.addCustomTag = [](const FinderDrawerPreviewItem& item, const QStringList& tags) { FinderDrawerTagEditorWiring::openCreate(item, tags); };
    host.manageCustomTags = [] { FinderDrawerTagEditorWiring::openManage(); };
    host.refreshFolderContaining = [](const QUrl& item, const QUrl& select) {
        if (FinderDrawerView* state = FinderDrawerTagEditorWiring::drawerState())
            state->refreshFolderContaining(item, select);
    };

    auto* actions = new FinderDrawerFileActions(std::move(dependencies), std::move(host), &controller);
    actions->setObjectName(QStringLiteral("finderDrawerFileActions"));
    return actions;
}

void FinderDrawerFileActionsWiring::connectView(FinderDrawerViewWidget& view, FinderDrawerController& controller)
{
    auto* actions = controller.findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"),
                                                                   Qt::FindDirectChildrenOnly);
    if (!actions)
        return;
    QPointer<FinderDrawerViewWidget> widget(&view);
    FinderDrawerFileActions::Host& host = actions->host();
    host.rememberRecentAccess = [widget](const QUrl& folder, bool refreshesVisibleFolder) {
        if (widget)
            widget->state().rememberRecentAccess(folder, refreshesVisibleFolder);
    };
    host.refreshChangedFolders = [widget](const QList<QUrl>& folders, const QList<QUrl>& clearSelection) {
        if (!widget)
            return false;
        FinderDrawerView& state = widget->state();
        const auto reloads = FinderDrawerFileOperationFlow::foldersToReload(folders, state.displayedRootFolders(), state.navigationStacks);
        for (const auto& reload : reloads)
            state.refreshFolder(reload.folder, reload.rootID, QList<QUrl>{}, std::nullopt, clearSelection, true);
        return !reloads.isEmpty();
    };
    host.refreshAll = [widget] {
        if (widget)
            widget->state().refresh(false);
    };
    host.refreshFolder = [widget](const FinderDrawerFolder& folder, const QString& rootID, std::optional<QUrl> select,
                                  std::optional<QUrl> rename) {
        if (widget)
            widget->state().refreshFolder(folder, rootID, select, rename);
    };
}

} // namespace quaymark
