#include "App/DockTiles/DockTilesWiring.hpp"

#include "App/DockTiles/AppStateDockOrderState.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/DockTiles/MainGridDropZone.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QFileInfo>
#include <QPixmap>

namespace quaymark {

namespace {

// A desktop entry's bundle identifier is its file name without ".desktop"; the icon is the
// workspace's for the entry.
UnifiedDockOrder::AppInfoReader desktopEntryInfo(std::shared_ptr<platform::Workspace> workspace)
{
    return [workspace](const QString& path) {
        UnifiedDockOrder::AppInfo info;
        const QString name = QFileInfo(path).fileName();
        if (name.endsWith(QStringLiteral(".desktop")) && name.size() > 8)
            info.bundleIdentifier = name.chopped(8);
        if (workspace) {
            const QImage image = workspace->icon(path);
            if (!image.isNull())
                info.icon = QIcon(QPixmap::fromImage(image));
        }
        return info;
    };
}

} // namespace

DockTilesWiring::DockTilesWiring(AppState& state, QuaymarkConfigurationStore& configuration, Scheduler& scheduler,
                                 std::shared_ptr<platform::Workspace> workspace)
    : m_state(std::make_unique<AppStateDockOrderState>(state))
{
    UnifiedDockOrder::Environment environment;
    environment.configuration = &configuration;
    environment.scheduler = &scheduler;
    environment.motionAllowed = [] { return QuaymarkMotion::smallAnimationsAllowed(); };
    environment.appInfo = desktopEntryInfo(std::move(workspace));
    m_order = std::make_unique<UnifiedDockOrder>(std::move(environment));
    m_dropZone = std::make_unique<MainGridDropZone>(*m_order);
    DockHoverTracker::Environment hover;
    hover.scheduler = &scheduler;
    m_hoverTracker = std::make_unique<DockHoverTracker>(hover);
    m_hoverTracker->watchMenus();
    m_hoverMagnifier = std::make_unique<DockHoverMagnifier>();
}

DockTilesWiring::~DockTilesWiring()
{
    IconDragController::shared().unregisterZone(m_dropZone.get());
}

void DockTilesWiring::installInRunningApps(AppStateRunningAppsAdapter& runningApps)
{
    runningApps.setDockOrder(m_order.get(), m_state.get());
    runningApps.setDockHover(m_hoverTracker.get(), m_hoverMagnifier.get());
}

void DockTilesWiring::installDropZone(PanelView& panel)
{
    QPointer<PanelView> view(&panel);
    const auto strip = [view]() -> HorizontalTileStrip* {
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    };
    MainGridDropZoneAnchor anchor;
    anchor.view = [strip]() -> QWidget* { return strip(); };
    anchor.layout = [strip]() -> std::optional<HorizontalRunningAppsLayout> {
        HorizontalTileStrip* shown = strip();
        return shown ? std::optional(shown->layoutGrid()) : std::nullopt;
    };
    anchor.tileKeys = [strip]() -> QStringList {
        HorizontalTileStrip* shown = strip();
        return shown ? shown->tileKeys() : QStringList();
    };
    anchor.state = m_state.get();
    // A dropped application becomes an application shortcut of the row.
    QPointer<AppStateDockOrderState> dockState(m_state.get());
    anchor.addQuickApp = [dockState](const LaunchpadAppDragPayload& payload) -> std::optional<QString> {
        return dockState ? dockState->addQuickApp(payload) : std::nullopt;
    };
    m_dropZone->updateAnchor(std::move(anchor));
    IconDragController::shared().registerZone(m_dropZone.get(), m_dropZone.get());
}

} // namespace quaymark

namespace quaymark {

std::function<std::optional<ApplicationDrawerMainPanelTile>(const QString& appPath)> DockTilesWiring::mainPanelTile(DockOrderState& state)
{
    return [guarded = QPointer<DockOrderState>(&state)](const QString& appPath) -> std::optional<ApplicationDrawerMainPanelTile> {
        if (!guarded)
            return std::nullopt;
        const DockOrderInputs inputs = guarded->dockOrderInputs();
        const std::optional<QRectF> frame = MainPanelIconFrames::frame(appPath, inputs.settings.shortcuts, inputs.uncommonShortcutIDs);
        if (!frame)
            return std::nullopt;
        return ApplicationDrawerMainPanelTile{
            *frame, MainPanelIconFrames::tileKey(appPath, inputs.runningApps, UnifiedDockOrder::appShortcutIDsByPath(inputs))};
    };
}

std::function<void(const QString& key)> DockTilesWiring::holdGap(UnifiedDockOrder& order, DockOrderState& state)
{
    return [order = QPointer<UnifiedDockOrder>(&order), state = QPointer<DockOrderState>(&state)](const QString& key) {
        if (order && state)
            order->session().holdGap(key, state);
    };
}

} // namespace quaymark
