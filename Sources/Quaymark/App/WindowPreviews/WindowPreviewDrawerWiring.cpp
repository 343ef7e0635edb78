#include "App/WindowPreviews/WindowPreviewDrawerWiring.hpp"

#include "App/DockTiles/DockTileMenusWiring.hpp"
#include "App/Shortcuts/ShortcutPreviewServices.hpp"
#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "App/Volumes/VolumeWidgetWiring.hpp"
#include "App/WebPreviews/WebShortcutPreviewWiring.hpp"
#include "App/WindowPreviews/RecentActivityWiring.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/DockTiles/DockUtilityPreviewSection.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"
#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace quaymark {

void WindowPreviewDrawerWiring::install(WindowPreviewDrawerController& drawer, WindowPreviewSessionModel& session,
                                        const Inputs& inputs)
{
    const std::shared_ptr<platform::Workspace> workspace = inputs.platform.workspace;
    AppState* state = inputs.state;
    QPointer<PanelController> panel = inputs.panel;
    const std::shared_ptr<platform::Permissions> permissions = inputs.platform.permissions;
    Scheduler* scheduler = inputs.scheduler;
    // A drawer row that expands or collapses re-fits the drawer.
    PlayerStackDrawer::installFrameReconcile(scheduler, [owner = QPointer<WindowPreviewDrawerController>(&drawer)] {
        if (owner)
            owner->requestFrameReconcile();
    });
    // A blocked player's undo notice does not outlive the drawer that showed it.
    drawer.forgetShownContent = [owner = QPointer<AppState>(state)] {
        if (owner)
            owner->clearLastBlockedPlayerSource();
    };
    // A running application whose windows cannot be captured gets room for the Screen Recording bar.
    drawer.contentMetrics.needsScreenRecordingNotice = [owner = QPointer<AppState>(state), permissions](const QString& appID) {
        if (!owner)
            return false;
        const QList<RunningAppInfo>& apps = owner->runningApps();
        const bool running = std::any_of(apps.cbegin(), apps.cend(),
                                         [&appID](const RunningAppInfo& app) { return app.id == appID && app.isRunning; });
        return running && ScreenRecordingSystemReader::currentStatus(permissions.get()) != TCCPermissionStatus::allowed;
    };
    const std::shared_ptr<AppContextMenuFactory> menus = inputs.menus;
    ShortcutPreviewServices* shortcutPreviews = inputs.shortcutPreviews;
    if (shortcutPreviews)
        shortcutPreviews->installInDrawer(drawer, panel.data());
    // A pinned web shortcut's entry: its site's open tabs and recently closed pages.
    WebShortcutPreviewWiring::Inputs web{state, panel, permissions,
                                         std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(state->seams().tabPreviews),
                                         [drawers = inputs.drawers]() -> BrowserTabLoadingObserver* {
                                             return drawers ? drawers->browserTabPreview().loadingObserver() : nullptr;
                                         },
                                         [menus](const RunningAppInfo& app) -> QMenu* { return menus ? menus->make(app) : nullptr; }};
    WebShortcutPreviewWiring::installInDrawer(drawer, web);
    auto webContent = WebShortcutPreviewWiring::content(drawer, web);
    drawer.setContentFactory([&session, workspace, state, panel, permissions, scheduler, menus, shortcutPreviews,
                              webContent](WindowPreviewDrawerController& controller) -> QWidget* {
        WindowPreviewDrawerView::Callbacks callbacks;
        QPointer<WindowPreviewDrawerController> owner(&controller);
        callbacks.activate = [owner](const WindowPreviewSnapshot& snapshot) {
            if (owner)
                owner->activate(snapshot);
        };
        callbacks.perform = [owner](WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) {
            if (owner)
                owner->perform(action, snapshot);
        };
        // The placed application quit: the panel stays where the pointer rests while the drawer goes.
        callbacks.closeDrawer = [owner] {
            if (!owner)
                return;
            if (owner->armPanelActionProtection)
                owner->armPanelActionProtection();
            owner->closeDrawer(false);
        };
        if (workspace)
            callbacks.isProcessRunning = [workspace](qint32 pid) { return workspace->application(pid).has_value(); };
        // The empty card: bring the application forward (or launch it), refresh the list soon and
        // close the drawer at once.
        callbacks.openApp = [owner, state, panel](const RunningAppInfo& app) {
            if (panel)
                panel->prepareForContentActivation();
            state->activateLikeDock(app);
            if (owner)
                owner->closeDrawer(true);
        };
        // The current window's card counts while the central state lists the application active.
        callbacks.isAppActive = [state](const QString& appID) {
            const QList<RunningAppInfo>& apps = state->runningApps();
            return std::any_of(apps.cbegin(), apps.cend(), [&](const RunningAppInfo& app) { return app.id == appID && app.isActive; });
        };
        // Pictures need Screen Recording; the request of the bar waits for a permission guide
        // that covers it.
        callbacks.screenRecordingState = [permissions] {
            return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed
                       ? ScreenRecordingEffectiveState::effective
                       : ScreenRecordingEffectiveState::unavailable;
        };
        // The header's more button: the tile's own context menu, anchored for tile clicks, and the
        // drawer kept open while it shows.
        callbacks.appMenu = [menus](const RunningAppInfo& app) -> QMenu* { return menus ? menus->make(app) : nullptr; };
        // The header's button opens its menu tracked, through its hit area, which stands as the anchor.
        callbacks.registerMenuAnchor = [owner, standard = callbacks.appMenu](WindowPreviewAppMenuAnchor* anchor,
                                                                             const QString& appID) {
            if (owner)
                owner->registerAppMenuAnchor(DockTileMenusWiring::headerMenuAnchor(anchor, *owner, standard), appID);
        };
        callbacks.unregisterMenuAnchor = [owner](WindowPreviewAppMenuAnchor* anchor) {
            if (owner)
                owner->unregisterAppMenuAnchor(DockTileMenusWiring::headerMenuAnchor(anchor));
        };
        callbacks.menuOpenChanged = [owner](bool open) {
            if (owner)
                owner->isMenuProtected = open;
        };
        // The players' pseudo application shows the player drawer's lists.
        callbacks.makePlayersContent = [owner, state, panel, scheduler](QWidget* parent) {
            PlayerDrawerEnvironment environment;
            environment.state = state;
            environment.scheduler = scheduler;
            environment.prepareForContentActivation = [panel] {
                if (panel)
                    panel->prepareForContentActivation();
            };
            PlayerStackDrawerSection::Hooks hooks;
            hooks.requestFrameReconcile = [owner] {
                if (owner)
                    owner->requestFrameReconcile();
            };
            // The settings window opens on the page the drawer names.
            hooks.openSettings = [](SettingsCategory category) {
                if (SettingsWindowService* settings = SettingsWindowService::shared())
                    settings->open(category);
            };
            return new PlayerStackDrawerSection(std::move(environment), std::move(hooks), parent);
        };
        // The Trash tile's pseudo application shows the Trash's card; its Empty header action asks
        // for the confirmation in the title row.
        WindowPreviewDrawerPlacementModel& placement = controller.placement();
        callbacks.makeUtilityContent = [owner, state, &placement](QWidget* parent) -> WindowPreviewUtilityContent* {
            DockUtilityPreviewSection::Binding binding;
            binding.isConfirmingEmptyTrash = [&placement] { return placement.isConfirmingEmptyTrash(); };
            binding.setConfirmingEmptyTrash = [&placement](bool confirming) { placement.setConfirmingEmptyTrash(confirming); };
            binding.closeDrawer = [owner](bool immediately) {
                if (owner)
                    owner->closeDrawer(immediately);
            };
            auto* section = new DockUtilityPreviewSection(DockUtilityItem::trash, *state, std::move(binding), parent);
            QObject::connect(&placement, &WindowPreviewDrawerPlacementModel::isConfirmingEmptyTrashChanged, section,
                             &DockUtilityPreviewSection::confirmationChanged);
            return section;
        };
        // The volume stack's pseudo application shows the volumes' header and cards.
        callbacks.makeVolumesContent = VolumeWidgetWiring::drawerContent(controller, *state);
        // A link shortcut's entry shows its preview section.
        if (shortcutPreviews)
            callbacks.makeLinkContent = shortcutPreviews->linkContent(controller, panel.data());
        callbacks.makeWebContent = webContent;
        // The Screen Recording bar asks through the permission flow.
        callbacks.requestScreenRecording = ScreenshotPermissionBar::coordinatorRequest(state->permissionFlow().get());
        auto* view = new WindowPreviewDrawerView(session, std::move(callbacks));
        // A change of the Screen Recording permission redraws the bar and re-fits the drawer.
        if (permissions) {
            // Read once first, so that the permission cache hears of a change before this view.
            ScreenRecordingSystemReader::currentStatus(permissions.get());
            QObject::connect(permissions.get(), &platform::Permissions::permissionsChanged, view, [view, owner] {
                view->screenRecordingDidChange();
                if (owner)
                    owner->requestFrameReconcile();
            });
        }
        // The header follows what the drawer is placed for: the application, its title and actions.
        const auto followPlacement = [view, &placement] {
            view->setPlacedApp(placement.app());
            view->setHeaderTitle(placement.title());
            view->setMenuProvider([&placement]() -> QMenu* { return placement.menuProvider ? placement.menuProvider() : nullptr; });
            view->setHeaderActions(placement.actions(), [&placement](const HorizontalAppHoverAction& action) {
                if (action.id == DockUtility::emptyTrashActionID) {
                    placement.setConfirmingEmptyTrash(true);
                    return;
                }
                placement.perform(action);
            });
        };
        QObject::connect(&placement, &WindowPreviewDrawerPlacementModel::appChanged, view, followPlacement);
        QObject::connect(&placement, &WindowPreviewDrawerPlacementModel::titleChanged, view, followPlacement);
        QObject::connect(&placement, &WindowPreviewDrawerPlacementModel::actionsChanged, view, followPlacement);
        followPlacement();
        // A quit the application ignored turns the header's Quit into Force Quit while it shows.
        QObject::connect(state, &AppState::changed, &placement, [&placement] { placement.refreshActions(); });
        // The drawer closes when the application it shows quits.
        QObject::connect(state, &AppState::runningAppsChanged, view, [view, state] { view->runningAppsDidChange(state->runningApps()); });
        RecentActivityWiring::bindView(*view, controller);
        return view;
    });
    drawer.setSession(&session);
    RecentActivityWiring::install(drawer, {inputs.platform, state, inputs.historyMenus,
                                           std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(state->seams().tabPreviews),
                                           QPointer<PermissionFlowCoordinator>(state->permissionFlow().get()),
                                           inputs.recentActivityFavicons});
}

} // namespace quaymark
