#include "App/Shortcuts/ShortcutsWiring.hpp"

#include "App/AppLibrary/AppStatePinningState.hpp"
#include "App/DockTiles/AppStateDockOrderState.hpp"
#include "App/DockTiles/DockTilesWiring.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkIconRenderer.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Shortcuts/DrawerShortcutEvents.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Shortcuts/ShortcutActions.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Views/Shortcuts/ShortcutContextMenu.hpp"

#include <QPointer>

namespace quaymark {

namespace {

QPointer<ShortcutsWiring>& sharedShortcutsWiring()
{
    static QPointer<ShortcutsWiring> wiring;
    return wiring;
}

DrawerShortcutOpeners::Drawers drawerShortcutDrawers(const ShortcutsWiring::Inputs& inputs)
{
    DrawerShortcutOpeners::Drawers d;
    if (platform::Displays* displays = inputs.displays)
        d.pointer = [displays] { return displays->pointerLocation(); };
    if (FullDiskAccessSnapshotStore* store = inputs.fullDiskAccess)
        d.isFullDiskAccessEffective = [store = QPointer(store)] {
            return store && store->effectiveState() == FullDiskAccessEffectiveState::effective;
        };
    HoverDrawerInstances* drawers = inputs.drawers;
    if (!drawers)
        return d;
    ApplicationDrawerController* application = &drawers->application();
    SettingsDrawerController* settings = &drawers->settings();
    FinderDrawerController* finder = &drawers->finder();
    TrashDrawerController* trash = &drawers->trash();
    d.pauseAndHideTrash = [trash] { trash->pauseAndHide(); };
    d.closeFinder = [finder] { finder->close(); };
    d.hideSettings = [settings] { settings->hidePanel(true, true); };
    d.closeApplicationForSwitch = [application] { application->closeForDrawerSwitch(); };
    d.showApplication = [application](QPointF anchor, bool takesFocus) { application->show(anchor, takesFocus); };
    d.showSettings = [settings](QPointF anchor, bool takesFocus) { settings->drawer().show(anchor, true, takesFocus); };
    d.requestFinder = [finder](QPointF anchor) { finder->requestShow(anchor, std::nullopt); };
    d.showFinder = [finder](QPointF anchor) { finder->show(anchor, false, std::nullopt); };
    d.showFinderPermission = [trash] { trash->showFinderPermission(std::nullopt); };
    d.closeApplicationSoon = [application] { application->closeSoon(); };
    d.scheduleSettingsClose = [settings] { settings->drawer().scheduleCloseIfNeeded(); };
    d.scheduleFinderClose = [finder] { finder->drawer().scheduleCloseIfNeeded(); };
    d.scheduleFinderPermissionClose = [trash] {
        if (trash->content() && trash->content()->showsFinderPermission())
            trash->drawer().scheduleCloseIfNeeded();
    };
    return d;
}

} // namespace

ShortcutsWiring::ShortcutsWiring(const Inputs& inputs, QObject* parent)
    : QObject(parent), m_state(inputs.state), m_configuration(inputs.configuration),
      m_pinning(std::make_unique<AppStatePinningState>(inputs.state))
{
    DrawerLinkIconRenderer::Sources icons;
    const QPointer<AppState> state(&inputs.state);
    icons.configuredImage = [state](const ShortcutItem& shortcut) -> std::optional<QImage> {
        const std::optional<DrawerShortcutKind> kind = drawerShortcutKind(shortcut);
        if (!kind || !state)
            return std::nullopt;
        return DrawerShortcuts::drawerImage(*kind, state->settings().shortcutIconSize);
    };
    icons.trashImage = [](bool full) { return DrawerShortcuts::trashImage(full ? 1 : 0); };
    icons.trashIsFull = [state] { return state && state->trashInfo().itemCount > 0; };
    m_icons = std::make_unique<DrawerLinkIconRenderer>(std::move(icons));

    ShortcutActionsEnvironment environment;
    environment.configuration = &inputs.configuration;
    environment.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
    environment.tileFrame = [](const QUuid& id) { return MainPanelIconFrames::shortcuts().screenFrame(id); };
    environment.tileImage = [icons = m_icons.get()](const ShortcutItem& shortcut) -> std::optional<QImage> {
        const QImage image = icons->image(shortcut);
        return image.isNull() ? std::nullopt : std::optional(image);
    };
    if (DockTilesWiring* dock = inputs.dockTiles)
        environment.holdGap = [dock](const QString& key) { dock->order().session().holdGap(key, &dock->state()); };
    m_actions = std::make_shared<ShortcutActions>(*m_pinning, std::move(environment));

    m_openers = std::make_unique<DrawerShortcutOpeners>(drawerShortcutDrawers(inputs), inputs.hover);

    DrawerShortcutEvents::TrashCard card;
    if (TrashDrawerModel* trash = inputs.trash) {
        const QPointer<TrashDrawerModel> model(trash);
        card.showsFinderPermission = [model] { return model && model->showsFinderPermission(); };
        card.hasLinkFolder = [model] { return model && model->finderPermissionLinkURL().has_value(); };
    }
    m_events = new DrawerShortcutEvents(std::move(card), &NotificationCenter::shared(), this);
    DrawerShortcutEvents::installShared(m_events);

    // The drawer shortcuts follow their preferences when syncDrawerShortcuts() runs (each time the
    // shortcuts widget comes on screen).
    sharedShortcutsWiring() = this;
    m_tiles = {m_actions, m_openers.get(), m_events, [this] { return syncDrawerShortcuts(); }};
    ShortcutTileServices::installShared(&m_tiles);
}

ShortcutsWiring::~ShortcutsWiring()
{
    NotificationCenter::shared().removeObservers(this);
    if (ShortcutTileServices::shared() == &m_tiles)
        ShortcutTileServices::installShared(nullptr);
    if (sharedShortcutsWiring() == this)
        sharedShortcutsWiring() = nullptr;
}

ShortcutsWiring* ShortcutsWiring::shared()
{
    return sharedShortcutsWiring();
}

QMenu* ShortcutsWiring::presentMenu(const ShortcutItem& shortcut, QWidget* view, QPoint point)
{
    m_openers->cancelHoverOpen(std::nullopt);
    return ShortcutContextMenu::present(shortcut, m_actions, view, point);
}

bool ShortcutsWiring::syncDrawerShortcuts()
{
    return DrawerShortcuts::syncWithPreferences(*m_pinning, m_configuration);
}

void ShortcutsWiring::setOpenEditor(std::function<void(const ShortcutItem&, bool, bool)> openEditor)
{
    m_actions->setOpenEditor(std::move(openEditor));
}

} // namespace quaymark
