#include "App/Shortcuts/ShortcutsWidgetWiring.hpp"

#include "App/Shortcuts/ShortcutDragWiring.hpp"
#include "Services/Shortcuts/DrawerShortcutEvents.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Services/Shortcuts/ShortcutTileServices.hpp"
#include "Views/Shortcuts/ShortcutContextMenu.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/LinkPreviews/LinkShortcutPreview.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"
#include "Services/Shortcuts/OpenItemsService.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/DrawerHoverCoordinator.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Shortcuts/ShortcutsWidgetRoutes.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include <QPointer>

namespace quaymark::ShortcutsWidgetWiring {

namespace {

using namespace std::chrono_literals;

constexpr Duration linkFolderHoverDelay{300};

class PanelShortcutRoutes final : public ShortcutsWidgetRoutes {
public:
    explicit PanelShortcutRoutes(const Inputs& inputs)
        : m_state(inputs.state)
        , m_runningApps(inputs.runningApps)
        , m_drawers(inputs.drawers)
        , m_hover(inputs.drawerHover)
    {
    }

    void launch(const ShortcutItem& shortcut) override
    {
        if (m_state)
            m_state->launch(shortcut);
    }

    // The drawer shortcuts open and close through the one set of openers start-up installed.
    void openDrawer(DrawerShortcutKind kind, bool onHover) override
    {
        DrawerShortcutOpeners* openers = drawerOpeners();
        if (!openers)
            return;
        if (onHover)
            openers->hoverEntered(kind);
        else
            openers->click(kind);
    }

    void closeDrawerSoon(DrawerShortcutKind kind) override
    {
        if (DrawerShortcutOpeners* openers = drawerOpeners())
            openers->hoverLeft(kind);
    }

    void cancelHoverOpenDrawer(std::optional<DrawerShortcutKind> kind) override
    {
        if (DrawerShortcutOpeners* openers = drawerOpeners())
            openers->cancelHoverOpen(kind);
    }

    void hoverTrash(bool entered, bool mayOpen) override
    {
        if (!m_drawers || !m_hover)
            return;
        if (entered && mayOpen) {
            HoverDrawerInstances* drawers = m_drawers;
            m_hover->requestOpen(TrashDrawerController::drawerID, true, std::nullopt, [drawers] { drawers->trash().show(); });
            return;
        }
        m_hover->cancelPendingSwitch(TrashDrawerController::drawerID);
        scheduleClose(m_drawers->trash().drawer());
    }

    void hoverLinkFolder(const QUrl& url, const QUuid& shortcutID, bool isHovering) override
    {
        if (!m_drawers || !m_hover)
            return;
        const QString id = ShortcutClasses::finderLinkDrawerID(shortcutID);
        if (isHovering) {
            HoverDrawerInstances* drawers = m_drawers;
            m_hover->requestOpen(id, true, linkFolderHoverDelay, [drawers, url, shortcutID] {
                drawers->finder().showLinkFolderOnHover(url, shortcutID, std::nullopt);
            });
            return;
        }
        m_hover->cancelPendingSwitch(id);
        scheduleClose(m_drawers->finder().drawer());
        closeTrashPermissionCardSoon();
    }

    void fileOrFolderClicked(const QUuid& shortcutID) override
    {
        if (m_hover)
            m_hover->cancelPendingSwitch(ShortcutClasses::finderLinkDrawerID(shortcutID));
        if (!m_drawers || FinderDrawerLinkMode::shortcutID != shortcutID)
            return;
        m_drawers->finder().close();
        if (showsTrashPermissionCard())
            m_drawers->trash().pauseAndHide();
    }

    void hoverPreview(const RunningAppInfo& app, const ShortcutItem& shortcut, bool isHovering, const QRectF& frame,
                      bool web) override
    {
        if (!m_drawers)
            return;
        // A link's preview content is read before the drawer shows it.
        if (!web && isHovering && LinkShortcutPreview::supports(shortcut))
            if (LinkShortcutPreviewStore* links = LinkShortcutPreviewStore::shared())
                links->load(shortcut);
        const QString title = shortcut.title;
        m_drawers->windowPreview().hover(
            app, isHovering, QuaymarkScreens::toAppKit(frame), [title]() -> std::optional<QString> { return title; },
            [] { return QList<HorizontalAppHoverAction>(); }, web ? webShortcutMenu(shortcut) : MenuProvider());
    }

    void closeWindowPreviewNow() override
    {
        if (m_drawers)
            m_drawers->windowPreview().closeDrawer(true);
    }

    void pointerEnteredWidget() override
    {
        if (m_drawers)
            m_drawers->browserTabPreview().closeDrawer();
    }

    void hideTrashDrawer() override
    {
        if (m_drawers && m_drawers->trash().isVisible())
            m_drawers->trash().pauseAndHide();
    }

    bool isDockTileDragged() const override
    {
        UnifiedDockOrder* order = m_runningApps ? m_runningApps->dockOrder() : nullptr;
        return order && order->session().draggedKey().has_value();
    }

private:
    using MenuProvider = WindowPreviewDrawerController::MenuProvider;
    // The drawer's menu of a web shortcut, with the actions of the shortcut services installed
    // when it opens.
    static MenuProvider webShortcutMenu(const ShortcutItem& shortcut)
    {
        return [shortcut]() -> QMenu* {
            const ShortcutTileServices* services = ShortcutTileServices::shared();
            if (!services || !services->actions)
                return nullptr;
            return ActionMenuView::make(ShortcutContextMenu::webShortcutDrawerMenu(shortcut, services->actions), nullptr);
        };
    }
    static DrawerShortcutOpeners* drawerOpeners()
    {
        const ShortcutTileServices* services = ShortcutTileServices::shared();
        return services ? services->openers : nullptr;
    }
    static void scheduleClose(HoverDrawerController& drawer)
    {
        if (!drawer.isAutoCloseBlocked || !drawer.isAutoCloseBlocked())
            drawer.scheduleCloseIfNeeded();
    }
    bool showsTrashPermissionCard() const
    {
        const TrashDrawerContent* content = m_drawers ? m_drawers->trash().content() : nullptr;
        return content && m_drawers->trash().isVisible() && TrashDrawerController::Layout::of(*content).showsFinderPermission;
    }
    void closeTrashPermissionCardSoon()
    {
        if (showsTrashPermissionCard())
            scheduleClose(m_drawers->trash().drawer());
    }

    QPointer<AppState> m_state;
    QPointer<RunningAppsState> m_runningApps;
    HoverDrawerInstances* m_drawers = nullptr;
    DrawerHoverCoordinator* m_hover = nullptr;
};

// The drawer shortcuts' events tell the widget which tile's drawer shows.
void followToolDrawers(ShortcutsWidgetView& widget)
{
    DrawerShortcutEvents* events = DrawerShortcutEvents::shared();
    if (!events)
        return;
    const QPointer<ShortcutsWidgetView> target(&widget);
    QObject::connect(events, &DrawerShortcutEvents::toolDrawerEvent, &widget, [target](const QUuid& id, bool opened) {
        if (target)
            target->toolDrawerEvent(id, opened);
    });
    if (const std::optional<QUuid>& open = events->openToolID())
        widget.toolDrawerEvent(*open, true);
}

// The widget's icons from the icon store, its open marks from the open items and the links'
// handlers; each source that learns something new has the widget look again.
void attachSources(ShortcutsWidgetView& widget)
{
    ShortcutsWidgetView::Sources sources;
    ShortcutIconStore* icons = ShortcutIconStore::shared();
    if (icons)
        sources.configuredImage = [icons = QPointer<ShortcutIconStore>(icons)](const ShortcutItem& shortcut) -> std::optional<QImage> {
            return icons ? icons->lookUpConfiguredImage(shortcut).image : std::nullopt;
        };
    OpenItemsService* openItems = OpenItemsService::shared();
    if (openItems) {
        sources.openPaths = [openItems = QPointer<OpenItemsService>(openItems)] {
            return openItems ? openItems->openPaths() : QSet<QString>();
        };
        sources.openItemKey = [](const QUrl& url) { return OpenItemsService::key(url); };
    }
    LinkShortcutPreviewStore* links = LinkShortcutPreviewStore::shared();
    LinkShortcutPreview* handlers = links ? links->handlers() : nullptr;
    if (handlers)
        sources.handlerAppURL = [handlers = QPointer<LinkShortcutPreview>(handlers)](const ShortcutItem& shortcut) -> std::optional<QUrl> {
            return handlers ? handlers->handlerAppURL(shortcut) : std::nullopt;
        };
    widget.setSources(sources);
    const QPointer<ShortcutsWidgetView> target(&widget);
    const auto lookAgain = [target, sources] {
        if (target)
            target->setSources(sources);
    };
    if (icons)
        QObject::connect(icons, &ShortcutIconStore::imagesLoaded, &widget, lookAgain);
    if (openItems)
        QObject::connect(openItems, &OpenItemsService::openPathsChanged, &widget, lookAgain);
    if (handlers)
        QObject::connect(handlers, &LinkShortcutPreview::handlersChanged, &widget, lookAgain);
}

// A button's menu and the drawer shortcuts' sync come from the shortcut services start-up
// installed (one at a time).
void attachShortcutMenus(ShortcutsWidgetView& widget)
{
    ShortcutsWidgetView::Hooks hooks = widget.hooks();
    const QPointer<ShortcutsWidgetView> target(&widget);
    hooks.contextMenu = [target](const ShortcutItem& shortcut, const QPoint& globalPosition) {
        const ShortcutTileServices* services = ShortcutTileServices::shared();
        if (!target || !services || !services->actions)
            return;
        if (services->openers)
            services->openers->cancelHoverOpen(std::nullopt);
        ShortcutContextMenu::present(shortcut, services->actions, target, target->mapFromGlobal(globalPosition));
    };
    // Each time the widget comes on screen the drawer shortcuts follow their preferences; once
    // before it is first shown too, so that the row does not slide apart as it appears.
    const auto sync = [] {
        const ShortcutTileServices* services = ShortcutTileServices::shared();
        if (services && services->syncDrawerShortcuts)
            services->syncDrawerShortcuts();
    };
    const std::function<void()> earlierAppear = hooks.appear;
    hooks.appear = [earlierAppear, sync] {
        if (earlierAppear)
            earlierAppear();
        sync();
    };
    widget.setHooks(std::move(hooks));
    sync();
}

} // namespace

std::shared_ptr<ShortcutsWidgetRoutes> makeRoutes(const Inputs& inputs)
{
    return std::make_shared<PanelShortcutRoutes>(inputs);
}

void installInPanel(PanelView& panel, const Inputs& inputs)
{
    if (!inputs.state)
        return;
    std::shared_ptr<ShortcutsWidgetRoutes> routes = makeRoutes(inputs);
    QPointer<AppState> state = inputs.state;
    QPointer<RunningAppsState> runningApps = inputs.runningApps;
    QPointer<ShortcutDragWiring> drags = inputs.drags;
    panel.setShortcutsWidgetFactory([state, runningApps, routes, drags](QWidget* parent, double spacing,
                                                                        RunningAppsView* runningTiles) -> QWidget* {
        if (!state)
            return nullptr;
        auto* widget = new ShortcutsWidgetView(*state, runningApps, routes, spacing, runningTiles, parent);
        followToolDrawers(*widget);
        attachSources(*widget);
        attachShortcutMenus(*widget);
        if (drags)
            drags->attach(*widget);
        return widget;
    });
}

} // namespace quaymark::ShortcutsWidgetWiring
