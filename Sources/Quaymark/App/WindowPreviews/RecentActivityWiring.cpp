#include "App/WindowPreviews/RecentActivityWiring.hpp"

#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityExtraction.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityAlert.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark::RecentActivityWiring {

namespace {

// Hands a task's result to a callback on the thread that awaited it.
template <typename T>
QCoro::Task<void> deliver(QCoro::Task<T> task, std::function<void(T)> completion)
{
    T result = co_await std::move(task);
    completion(std::move(result));
}

QCoro::Task<void> openURL(std::shared_ptr<platform::Workspace> workspace, QUrl url, std::function<void(bool)> completion)
{
    const std::expected<void, platform::WorkspaceError> opened = co_await workspace->openUrl(url);
    completion(opened.has_value());
}

WindowPreviewRecentActivityRules rules()
{
    WindowPreviewRecentActivityRules rules;
    rules.browserSections = &BrowserRecentActivityExtractor::sections;
    rules.finderSections = &FinderRecentActivityExtractor::sections;
    rules.faviconMatches = &WindowPreviewRecentActivityFaviconResolver::matches;
    rules.privateTitleItemIDs = &WindowPreviewRecentActivityFaviconResolver::privateTitleItemIDs;
    rules.finderLineage = &FinderRecentFoldersMenuLocator::lineage;
    rules.finderItemStillMatches = &FinderRecentFoldersActionValidator::matches;
    return rules;
}

} // namespace

QList<FinderDrawerFolder> sidebarFolders()
{
    // The plain sidebar: no added or hidden folders, no volumes.
    return FinderSidebarService::sidebarSnapshot({}, {}, false);
}

WindowPreviewRecentActivityModel::Dependencies dependencies(const Inputs& inputs)
{
    WindowPreviewRecentActivityModel::Dependencies deps;
    QPointer<BrowserHistoryMenuSnapshotStore> store(inputs.historyMenus);
    deps.browserLoader = [store](const RunningAppInfo& app, bool force,
                                 std::function<void(BrowserHistoryMenuLoadResult)> completion) {
        if (!store) {
            completion(std::unexpected(BrowserHistoryMenuFailure::appUnavailable));
            return;
        }
        store->requestLatest(app, force, BrowserHistoryTaskPriority::userInitiated, std::move(completion));
    };
    deps.browserSnapshotReader = [store](const RunningAppInfo& app) -> std::optional<BrowserHistoryMenuSnapshot> {
        return store ? store->snapshot(app) : std::nullopt;
    };
    deps.browserPerformer = [store](const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot, qint32 pid,
                                    std::function<void(BrowserHistoryMenuActionResult)> completion) {
        if (!store) {
            completion(std::unexpected(BrowserHistoryMenuFailure::appUnavailable));
            return;
        }
        store->perform(node, snapshot, pid, std::move(completion));
    };

    if (const auto cache = inputs.tabPreviewCache) {
        deps.faviconLoader = [cache](const QList<BrowserTabFaviconKey>& keys,
                                     std::function<void(QHash<BrowserTabFaviconKey, QByteArray>)> completion) {
            deliver(cache->favicons(keys), std::move(completion));
        };
        deps.faviconTitleLoader = [cache](const QString& browserIdentifier, const QStringList& titles,
                                          std::function<void(QHash<QString, QByteArray>)> completion) {
            deliver(cache->favicons(browserIdentifier, titles), std::move(completion));
        };
    }
    const std::shared_ptr<platform::Workspace> workspace = inputs.platform.workspace;
    QPointer<AppState> state(inputs.state);
    deps.missingFaviconLoader = [state, workspace](const RunningAppInfo& app, const QStringList& titles,
                                                   std::function<void(QHash<QString, QByteArray>)> completion) {
        if (!state || !workspace || !workspace->application(app.pid)) {
            completion({});
            return;
        }
        deliver(state->recentActivityFavicons(titles, app), std::move(completion));
    };

    const auto accessibility = inputs.platform.accessibility;
    if (accessibility) {
        const auto menus = std::make_shared<const AppMenuService>(accessibility);
        deps.finderMenuReader = [menus](const RunningAppInfo& app) { return menus->menuItems(app, true); };
        deps.finderMenuPerformer = [menus](const AppMenuItem& item, const RunningAppInfo& app) {
            return menus->perform(item, app, true);
        };
        deps.isAccessibilityTrusted = [accessibility] { return accessibility->isProcessTrusted(); };
    }
    if (workspace) {
        deps.finderAppActivator = [workspace](const RunningAppInfo& app) {
            if (workspace->application(app.pid))
                workspace->activate(app.pid, platform::ActivationOption::AllWindows);
        };
        deps.openFolder = [workspace](const QUrl& url, std::function<void(bool)> completion) {
            openURL(workspace, url, std::move(completion));
        };
    }
    deps.finderSidebarReader = [] { return sidebarFolders(); };
    deps.showAlert = [](WindowPreviewRecentActivityAlertKind kind) {
        if (kind == WindowPreviewRecentActivityAlertKind::menuChanged)
            WindowPreviewRecentActivityAlert::showMenuChanged();
        else
            WindowPreviewRecentActivityAlert::showUnavailable();
    };
    if (inputs.permissionFlow)
        deps.submitPermissionRequest = WindowPreviewSessionModel::permissionFlowSubmitter(inputs.permissionFlow);
    if (const QPointer<RecentActivityFaviconStore> icons = inputs.faviconStore) {
        deps.rememberedFavicon = [icons](const QString& key) -> std::optional<QByteArray> {
            return icons ? icons->icon(key) : std::nullopt;
        };
        deps.rememberFavicon = [icons](const QByteArray& bytes, const QString& key) {
            if (icons)
                icons->set(bytes, key);
        };
    }
    deps.rules = rules();
    return deps;
}

WindowPreviewDrawerController::RecentActivityInputs selectionInputs(const RunningAppInfo& app, const AppState* state)
{
    WindowPreviewDrawerController::RecentActivityInputs inputs;
    inputs.browserFamily = resolveBrowserRecentActivityFamily(app);
    if (state && inputs.browserFamily) {
        for (const BrowserTabPreviewTarget& target : state->browserTabPreviewTargets())
            if (target.ownerPID == app.pid)
                inputs.browserTargets.append(target);
    }
    // The windows as the central state lists them now (the hovered tile's copy may be older).
    QList<WindowInfo> windows = app.windows;
    if (state) {
        for (const RunningAppInfo& running : state->runningApps())
            if (running.id == app.id && running.pid == app.pid)
                windows = running.windows;
    }
    for (const WindowInfo& window : windows)
        if (!window.title.isEmpty())
            inputs.finderOpenWindowTitles.insert(window.title);
    return inputs;
}

void install(WindowPreviewDrawerController& drawer, const Inputs& inputs)
{
    if (const auto accessibility = inputs.platform.accessibility)
        drawer.isAccessibilityTrusted = [accessibility] { return accessibility->isProcessTrusted(); };
    QPointer<AppState> state(inputs.state);
    drawer.requestBrowserAccess = [state](const RunningAppInfo& app) {
        if (state)
            state->requestBrowserProgramAccess({app}, std::nullopt);
    };
    drawer.installRecentActivity(dependencies(inputs), [state](const RunningAppInfo& app) {
        return selectionInputs(app, state.data());
    });
}

void bindView(WindowPreviewDrawerView& view, WindowPreviewDrawerController& drawer)
{
    QPointer<WindowPreviewDrawerController> owner(&drawer);
    QPointer<WindowPreviewDrawerView> shown(&view);
    const auto update = [owner, shown] {
        if (!owner || !shown)
            return;
        // The list's callbacks hold the model itself, weakly: the controller's base class still
        // owns the drawer (and hides the list) after the controller's own members, the model among
        // them, are gone.
        const QPointer<WindowPreviewRecentActivityModel> model(owner->recentActivityModel());
        WindowPreviewRecentActivityList::Content content;
        const std::optional<RunningAppInfo> placed = owner->placement().app();
        if (model && placed && model->selectedAppID() == placed->id) {
            content.sections = model->displayedSections();
            content.canExpand = model->canExpand();
            content.isExpanded = model->isExpanded();
        }
        content.toggleExpanded = [model] {
            if (!model || !model->canExpand())
                return;
            model->setExpanded(!model->isExpanded());
            model->refreshFavicons();
        };
        content.faviconData = [model](const WindowPreviewRecentActivityItem& item) -> std::optional<QByteArray> {
            return model ? model->faviconData(item) : std::nullopt;
        };
        content.perform = [owner](const WindowPreviewRecentActivityItem& item) {
            if (owner)
                owner->performRecentActivity(item);
        };
        content.onHoverChange = [model](bool hovered) {
            if (model)
                model->setInteractingWithList(hovered);
        };
        shown->setRecentActivity(std::move(content));
    };
    if (WindowPreviewRecentActivityModel* model = drawer.recentActivityModel())
        QObject::connect(model, &WindowPreviewRecentActivityModel::changed, &view, update);
    QObject::connect(&drawer.placement(), &WindowPreviewDrawerPlacementModel::appChanged, &view, update);
    update();
}

} // namespace quaymark::RecentActivityWiring
