#include "Services/MainPanel/MainPanelServices.hpp"

#include "Platform/Platform.hpp"

namespace quaymark {

MainPanelServices::MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state,
                                     PanelWindowFactory makeWindow, QuaymarkConfigurationStore* configuration)
    : m_state(state)
    , m_drawerHover(scheduler, displays)
    , m_panel(displays, scheduler, std::move(makeWindow))
    , m_keepWarm(m_panel)
    , m_edgeHover(m_panel)
    , m_configuration(configuration)
{
    m_edgeHover.setConfigurationStore(configuration);
    PanelController::installShared(&m_panel);
    DrawerHoverCoordinator::installShared(&m_drawerHover);
    m_panel.configure(&m_state);
}

MainPanelServices::~MainPanelServices()
{
    m_panel.cancelPendingDrawerSwitch = nullptr;
    m_edgeHover.applicationDrawerHolds = nullptr;
    m_drawers.reset();
    m_panel.pinnedWindowAvoidance = nullptr;
    if (PanelController::shared() == &m_panel)
        PanelController::installShared(nullptr);
    if (DrawerHoverCoordinator::shared() == &m_drawerHover)
        DrawerHoverCoordinator::installShared(nullptr);
}

void MainPanelServices::installPinnedWindowAvoider(const platform::Platform& platform)
{
    PinnedPanelWindowAvoider::Environment environment;
    environment.workspace = platform.workspace;
    environment.accessibility = platform.accessibility;
    environment.windowServer = platform.windowServer;
    environment.panel = &m_panel;
    environment.scheduler = &m_panel.scheduler();
    m_avoider = std::make_unique<PinnedPanelWindowAvoider>(std::move(environment));
    m_panel.pinnedWindowAvoidance = [avoider = m_avoider.get()](bool pinned) { avoider->setEnabled(pinned); };
}

void MainPanelServices::installHoverDrawers(HoverDrawerWindowFactory makeWindow)
{
    HoverDrawerOwnerEnvironment environment;
    environment.panel = &m_panel;
    environment.makeWindow = std::move(makeWindow);
    PanelController* panel = &m_panel;
    environment.openSettings = [panel] {
        if (panel->openSettings)
            panel->openSettings();
    };
    // From the application drawer the drawer makes way for the settings window.
    environment.openSettingsFromApplicationDrawer = [this, panel] {
        if (m_drawers)
            m_drawers->application().hidePanel(true);
        if (panel->openSettings)
            panel->openSettings();
    };
    environment.hoverCoordinator = &m_drawerHover;
    environment.configuration = m_configuration;
    m_drawers.reset();
    m_drawers = std::make_unique<HoverDrawerInstances>(environment);
    // Quitting an application from the window previews keeps the panel under the pointer.
    m_drawers->windowPreview().armPanelActionProtection = [edge = &m_edgeHover] { edge->armPanelActionProtection(); };
    // Every drawer the panel opens keeps the edge-revealed panel while it holds the pointer, and
    // is closed by the edge monitor once the pointer left it. The Finder drawer holds while the
    // pointer is in it or in its protection frame.
    FinderDrawerController* finder = &m_drawers->finder();
    m_edgeHover.addDrawer(&finder->drawer(), [finder](const QPointF& mouse) { return finder->contains(mouse); });
    m_edgeHover.addDrawer(&m_drawers->settings().drawer());
    // The Trash drawer also holds while it confirms or works.
    TrashDrawerController* trash = &m_drawers->trash();
    m_edgeHover.addDrawer(&trash->drawer(), [trash](const QPointF& mouse) { return trash->protectsDrawerTransit(mouse); });
    // The previews hold while the pointer is on its way to or over them.
    m_edgeHover.addDrawer(&m_drawers->windowPreview().drawer());
    // The tab previews hold it while the pointer is in the list, on the way to them or over them.
    BrowserTabPreviewDrawerController* tabs = &m_drawers->browserTabPreview();
    m_edgeHover.addDrawer(&tabs->drawer(), [tabs](const QPointF& mouse) { return tabs->contains(mouse); });
    // The application drawer holds through its drags, menus and gesture opening, else closes soon.
    ApplicationDrawerController* application = &m_drawers->application();
    m_edgeHover.applicationDrawerHolds = [application](const QPointF& mouse) { return application->edgeHoverTick(mouse); };
    m_panel.cancelPendingDrawerSwitch = [hover = &m_drawerHover] { hover->cancelPendingSwitch(); };
}

void MainPanelServices::startEdgeHover()
{
    m_edgeHover.start(&m_state);
    m_panel.synchronizePinnedMode();
}

} // namespace quaymark
