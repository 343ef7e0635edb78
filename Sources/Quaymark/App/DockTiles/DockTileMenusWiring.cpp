#include "App/DockTiles/DockTileMenusWiring.hpp"

#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/DockTiles/AppMenuButtonHostView.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Views/DockTiles/HorizontalAppHitHostView.hpp"
#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QPointer>

namespace quaymark::DockTileMenusWiring {

void install(const Inputs& inputs)
{
    QPointer<PanelController> panel(&inputs.panel);
    QPointer<WindowPreviewDrawerController> windowPreview(inputs.drawers ? &inputs.drawers->windowPreview() : nullptr);
    QPointer<BrowserTabPreviewDrawerController> tabPreview(inputs.drawers ? &inputs.drawers->browserTabPreview() : nullptr);

    AppMenuPresentationCoordinator::Environment environment;
    environment.setPanelMenuProtection = [panel](bool protects) {
        if (panel)
            panel->setMenuProtection(protects);
    };
    environment.setWindowPreviewMenuProtection = [windowPreview](bool protects) {
        if (windowPreview)
            AppMenuPresentationCoordinator::protectDrawer(windowPreview->drawer(), protects, [windowPreview](bool flag) {
                windowPreview->isMenuProtected = flag;
            });
    };
    // The tab-preview drawer holds itself open while any menu of the program shows.
    environment.setTabPreviewMenuProtection = [tabPreview](bool protects) {
        if (tabPreview)
            AppMenuPresentationCoordinator::protectDrawer(tabPreview->drawer(), protects, {});
    };
    environment.scheduler = &inputs.scheduler;
    AppMenuPresentationCoordinator::shared().setEnvironment(std::move(environment));

    QPointer<PanelView> view(&inputs.view);
    QPointer<RunningAppsState> runningApps(&inputs.runningApps);
    HorizontalAppHitHostView::Environment tiles;
    tiles.makeMenu = [view](const RunningAppInfo& app) -> QMenu* {
        return view && view->appContextMenuProvider() ? view->appContextMenuProvider()(app) : nullptr;
    };
    tiles.presentAppMenuIfVisible = [windowPreview](const QString& appID, QWidget* from, QPointF at) {
        return windowPreview && windowPreview->presentAppMenuIfVisible(appID, from, at);
    };
    // A press on a tile, before its click or menu, puts the tile's window previews away at once.
    tiles.clickBegan = [windowPreview] {
        if (windowPreview)
            windowPreview->closeDrawer(true);
    };
    tiles.prepareForContentActivation = [panel] {
        if (panel)
            panel->prepareForContentActivation();
    };
    tiles.activateLikeDock = [runningApps](const RunningAppInfo& app) {
        if (runningApps)
            runningApps->activateLikeDock(app);
    };
    inputs.view.setTileStripHook([tiles](HorizontalTileStrip& strip) { HorizontalAppHitHostView::install(strip, tiles); });

    // A window row's menu is its application's, with the row's window and its copy path; a tray
    // segment's the same, with its group's window or none.
    QPointer<AppState> state(inputs.state);
    std::weak_ptr<AppContextMenuFactory> menus = inputs.menus;
    inputs.runningApps.windowRowMenu = [view, state, menus](QWidget& row, const RunningAppInfo& app,
                                                            const std::optional<WindowInfo>& window) {
        WindowRowContextMenuHostView::Binding binding;
        binding.app = app;
        binding.window = window;
        binding.makeMenu = [view, menus](const RunningAppInfo& shown, const std::optional<WindowInfo>& shownWindow,
                                         const WindowRowContextMenuHostView::CopyPath& copyPath) -> QMenu* {
            if (const std::shared_ptr<AppContextMenuFactory> factory = menus.lock())
                return factory->make(shown, shownWindow, copyPath);
            return view && view->appContextMenuProvider() ? view->appContextMenuProvider()(shown) : nullptr;
        };
        binding.copyPathForFinderWindow = [state](const WindowInfo& finderWindow) {
            if (state)
                state->copyPath(finderWindow);
        };
        WindowRowContextMenuHostView::install(row, std::move(binding));
    };
}

WindowPreviewAppMenuAnchor* headerMenuAnchor(WindowPreviewAppMenuAnchor* anchor, WindowPreviewDrawerController& drawer,
                                             std::function<QMenu*(const RunningAppInfo&)> standardMenu)
{
    auto* button = dynamic_cast<PreviewHeaderMoreButton*>(anchor);
    if (!button)
        return anchor;
    QPointer<PreviewHeaderMoreButton> shown(button);
    QPointer<WindowPreviewDrawerController> owner(&drawer);
    AppMenuButtonHostView::Binding binding;
    binding.app = [shown]() -> std::optional<RunningAppInfo> {
        return shown ? std::optional(shown->app()) : std::nullopt;
    };
    binding.makeMenu = [owner]() -> QMenu* {
        return owner && owner->placement().menuProvider ? owner->placement().menuProvider() : nullptr;
    };
    binding.standardMenu = [standardMenu = std::move(standardMenu)](const RunningAppInfo& app,
                                                                    const std::optional<WindowInfo>&) -> QMenu* {
        return standardMenu ? standardMenu(app) : nullptr;
    };
    binding.onMenuWillOpen = [shown] {
        if (shown)
            shown->reportMenuOpen(true);
    };
    binding.onMenuDidClose = [shown] {
        if (shown)
            shown->reportMenuOpen(false);
    };
    return AppMenuButtonHostView::install(*button, std::move(binding));
}

WindowPreviewAppMenuAnchor* headerMenuAnchor(WindowPreviewAppMenuAnchor* anchor)
{
    auto* button = dynamic_cast<PreviewHeaderMoreButton*>(anchor);
    AppMenuButtonHostView* host = button ? AppMenuButtonHostView::of(*button) : nullptr;
    return host ? host : anchor;
}

void uninstall()
{
    AppMenuPresentationCoordinator::shared().setEnvironment({});
}

} // namespace quaymark::DockTileMenusWiring
