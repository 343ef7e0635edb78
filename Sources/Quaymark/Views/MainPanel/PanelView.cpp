#include "Views/MainPanel/PanelView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/Browsers/Generic/AccessibilityTreelessWindows.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/AutoQuit/AutoQuitNoticeView.hpp"
#include "Views/Permissions/PermissionNoticeView.hpp"

#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"

#include "Support/Panel/PanelVerticalFade.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabContextMenus.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverCardWindow.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/NewItemFloatingButton.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelScrollActivityReporter.hpp"
#include "Views/Panel/List/PanelScrollOffsetReporter.hpp"
#include "Views/MainPanel/PanelPreviewRuntimes.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {
constexpr int kHorizontalPadding = 10;
constexpr int kTopPadding = 16;
constexpr int kVolumeTopPadding = 8;
constexpr int kBottomPadding = 16;
constexpr double kListFade = 24;
constexpr double kSidePinnedCornerRadius = 28;

// The panel's content is left out of the accessibility tree: the panel reports no children and
// counts as invisible to assistive technology.
class HiddenPanelAccessible final : public QAccessibleWidget {
public:
    explicit HiddenPanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* hiddenPanelAccessible(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<PanelView*>(object))
        return new HiddenPanelAccessible(panel);
    return nullptr;
}

// Under a pinned group header the rows are hidden in its band and fade in just below it; the
// bottom edge keeps its fade.
void applyStickyHeaderMask(QGraphicsOpacityEffect* effect, double height, const PanelStickyHeaderMask& sticky,
                           double bottom, double bottomInset)
{
    QLinearGradient mask(0, 0, 0, 1);
    mask.setCoordinateMode(QGradient::ObjectMode);
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    const double h = std::max(height, 1.0);
    const double hiddenStop = std::min(0.5, sticky.hiddenHeight() / h);
    const double visibleStop = std::min(0.5, (sticky.hiddenHeight() + sticky.effectiveFadeHeight()) / h);
    mask.setColorAt(0, clear);
    mask.setColorAt(hiddenStop, clear);
    mask.setColorAt(visibleStop, opaque);
    PanelVerticalFade::addBottomFade(mask, h, bottom, bottomInset);
    effect->setOpacityMask(QBrush(mask));
}
// What a browser window whose tree stays empty tells the user: Firefox's kin build their tree when
// started with the desktop's accessibility switch on; Chromium's kin only with a flag of their own.
QString treelessBrowserHint(const RunningAppInfo& app)
{
    const QString who = (app.bundleIdentifier.value_or(QString()) + QLatin1Char(' ') + app.name).toLower();
    for (const char* kin : treelessFirefoxKin)
        if (who.contains(QLatin1String(kin)))
            return QuaymarkL10n::string(QStringLiteral("panelList.treelessFirefoxHint"),
                                        QStringLiteral("No tabs can be read from this window: quit %1 and start it "
                                                       "again while Accessibility is on."))
                .arg(app.name);
    return QuaymarkL10n::string(QStringLiteral("panelList.treelessChromiumHint"),
                                QStringLiteral("No tabs can be read from this window: start %1 with "
                                               "--force-renderer-accessibility (copy its desktop entry to "
                                               "~/.local/share/applications and add the switch to its Exec line)."))
        .arg(app.name);
}

// Tips stay silent this long after the list's last scroll step.
constexpr double kListScrollTipSuppressSeconds = 0.25;
// The list's scroll view; rows stop short of its bottom inset, where the new-item button stands.
class PanelListScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    void setBottomInset(int inset) { setViewportMargins(0, 0, 0, inset); }

protected:
    // Without a frame or scroll bars the area itself has no pixel to paint: a spinner's frame in the
    // list skips the frame's style drawing.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame
            && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return true;
        return QScrollArea::event(event);
    }
};

} // namespace

PanelView::PanelView(RunningAppsState* state, bool usesNativeLiquidGlass, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_usesNativeLiquidGlass(usesNativeLiquidGlass)
    , m_model(new RunningAppsListModel(this))
{
    m_browserModuleEnabled.setOwner(this);
    m_windowPreviewEnabled.setOwner(this);
    m_browserTabPreviewEnabled.setOwner(this);
    static const bool accessibilityHidden = [] {
        QAccessible::installFactory(hiddenPanelAccessible);
        return true;
    }();
    Q_UNUSED(accessibilityHidden);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, kBottomPadding);
    m_column->setSpacing(0);
    m_permissionNotice = new PermissionNoticeView(this);
    m_configurationNotice = new PanelNoticeCard(QStringLiteral("exclamationmark.triangle.fill"), this);
    m_configurationNotice->setObjectName(QStringLiteral("configurationNotice"));
    for (PanelNoticeCard* notice : {static_cast<PanelNoticeCard*>(m_permissionNotice), m_configurationNotice})
        connect(notice, &PanelNoticeCard::presentationChanged, this, &PanelView::placeNotices);

    if (m_state) {
        m_groupLayer = new PanelGroupLayer(this, m_model, m_state->scheduler());
        connect(m_groupLayer, &PanelGroupLayer::maskChanged, this, &PanelView::updateListFade);
        // An application's header in the list opens its window previews as its tile does, with
        // the tile's quick actions.
        PanelGroupHeaderHooks headerHooks = m_groupLayer->headerHooks();
        QPointer<PanelView> view(this);
        headerHooks.appHover = [view](const RunningAppInfo& app, bool isHovering, const QRectF& frame) {
            if (!view || !view->m_previewSeam || !view->m_windowPreviewEnabled.value())
                return;
            HorizontalAppHoverPresentation presentation;
            presentation.titleProvider = [name = app.name]() -> std::optional<QString> { return name; };
            presentation.actionsProvider = [view, app, isHovering]() -> QList<HorizontalAppHoverAction> {
                HorizontalTileStrip* strip = view && view->m_tilesView ? view->m_tilesView->tileStrip() : nullptr;
                return strip && isHovering ? strip->horizontalAppHoverActions(app) : QList<HorizontalAppHoverAction>();
            };
            view->m_previewSeam->hoverWindowPreview(app, isHovering, frame, presentation);
        };
        m_groupLayer->setHeaderHooks(std::move(headerHooks));
        // Programs whose access snapshot for their process is not unlocked wait in the locked row.
        RunningAppsListContent content;
        content.isLocked = [state = m_state](const RunningAppInfo& app) {
            if (!state)
                return false;
            const auto access = state->browserProgramAccessByID();
            const auto found = access.constFind(app.id);
            return found != access.constEnd() && found->processID == app.pid
                && found->state != BrowserProgramAccessState::unlocked;
        };
        // Chrome windows list their tabs as the central state has them.
        content.chromeTabs = [state = m_state](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
            return state ? state->chromeTabs(window) : std::nullopt;
        };
        // The other browsers' windows list the tabs read through Accessibility.
        content.genericTabs = [state = m_state](const WindowInfo& window) -> std::optional<GenericWindowTabsInfo> {
            return state ? state->genericTabs(window) : std::nullopt;
        };
        content.hasVisibleGenericTabs = [state = m_state](const WindowInfo& window) {
            const auto tabs = state ? state->genericTabs(window) : std::nullopt;
            return tabs && (tabs->singleTab || !tabs->tabs.isEmpty());
        };
        content.isPrivateGenericWindow = [state = m_state](const WindowInfo& window) {
            const auto tabs = state ? state->genericTabs(window) : std::nullopt;
            return tabs && tabs->isPrivate;
        };
        // A browser's window whose tabs are not read yet shows no rows; an AI program's does.
        content.hasBrowserAccessSnapshot = [state = m_state](const RunningAppInfo& app) {
            if (!state)
                return false;
            const auto access = state->browserProgramAccessByID();
            const auto found = access.constFind(app.id);
            return found != access.constEnd() && BrowserTabListModel::sectionIsEmpty(false, found->kind);
        };
        // A browser window whose tree answers with no tabs read after read says what brings them.
        content.treelessWindowHint = [state = m_state](const RunningAppInfo& app,
                                                       const WindowInfo& window) -> std::optional<QString> {
            if (!state || !AccessibilityTreelessWindows::shared().isTreeless(window.id))
                return std::nullopt;
            const auto access = state->browserProgramAccessByID();
            const auto found = access.constFind(app.id);
            if (found == access.constEnd() || !BrowserTabListModel::sectionIsEmpty(false, found->kind))
                return std::nullopt;
            return treelessBrowserHint(app);
        };
        // The assistants list their conversations under their application.
        content.conversationProjects = [state = m_state](const RunningAppInfo& app) {
            return state ? state->conversationProjects(app) : QList<DivedSidebarProjectInfo>();
        };
        m_model->setContent(std::move(content));
    }
    refreshModel();
    rebuildSections();
    m_browserModuleEnabled.observe(this, [this] {
        refreshModel();
        rebuildSections();
    });
    if (m_state) {
        connect(m_state, &RunningAppsState::runningAppsChanged, this, &PanelView::refreshModel);
        // Finder windows named like a mounted volume are listed only while it is not mounted.
        connect(m_state, &RunningAppsState::mountedVolumesChanged, this, &PanelView::refreshModel);
        // The volume widget comes and goes with the list of volumes.
        connect(m_state, &RunningAppsState::mountedVolumesChanged, this, &PanelView::updateVolumeSection);
        connect(m_state, &RunningAppsState::browserProgramAccessChanged, this, &PanelView::refreshModel);
        connect(m_state, &RunningAppsState::browserTabSnapshotRevisionChanged, this, &PanelView::refreshModel);
        connect(m_state, &RunningAppsState::conversationProjectsChanged, this, &PanelView::refreshModel);
        // The notice comes and goes with its entries.
        connect(m_state, &RunningAppsState::autoQuitNoticeChanged, this, &PanelView::rebuildSections);
    }
    QuaymarkThemeBinding::repaintOnChange(this);
    // Scrolling pauses the batched refreshes for a moment; scrolling itself is never affected.
    new PanelScrollActivityReporter(this, [this] { Q_EMIT scrollActivity(); });
}

PanelView::~PanelView()
{
    if (m_previewRuntimes)
        m_previewRuntimes->contentRemoved();
}

void PanelView::setPreviewRuntime(PanelPreviewRuntimeSeam* seam)
{
    if (m_previewRuntimes) {
        m_previewRuntimes->contentRemoved();
        delete m_previewRuntimes;
        m_previewRuntimes = nullptr;
    }
    m_previewSeam = seam;
    if (!seam)
        return;
    PanelPreviewRuntimes::Inputs inputs;
    inputs.conditions = [this] {
        PanelPreviewConditions c;
        c.browserModuleEnabled = m_browserModuleEnabled.value();
        c.windowPreviewEnabled = m_windowPreviewEnabled.value();
        c.browserTabPreviewEnabled = m_browserTabPreviewEnabled.value();
        c.showRunningApps = settings().showRunningApps;
        const PanelController* panel = PanelController::shared();
        c.panelShowing = panel && panel->isShown();
        return c;
    };
    inputs.runningApps = [this] { return m_state ? m_state->runningApps() : QList<RunningAppInfo>{}; };
    m_previewRuntimes = new PanelPreviewRuntimes(*seam, std::move(inputs), this);
    PanelPreviewRuntimes* runtimes = m_previewRuntimes;
    m_browserModuleEnabled.observe(runtimes, [runtimes] { runtimes->settingsMayHaveChanged(); });
    if (m_state)
        connect(m_state, &RunningAppsState::browserTabSnapshotRevisionChanged, runtimes,
                &PanelPreviewRuntimes::browserTabSnapshotRevisionChanged);
    NotificationCenter& center = NotificationCenter::shared();
    center.observe(PanelController::didShowNotification, runtimes, [runtimes](const auto&) { runtimes->panelDidShow(); });
    center.observe(PanelController::didHideNotification, runtimes, [runtimes](const auto&) { runtimes->panelDidHide(); });
    m_previewRuntimes->contentInserted();
}

AppSettings PanelView::settings() const
{
    return m_browserModuleEnabled.configurationStore().withConfiguration(
        [](const QuaymarkConfiguration& configuration) { return configuration.appSettings; });
}

bool PanelView::showsAutoQuitNotice() const
{
    return m_state && !m_state->autoQuitNoticeEntries().isEmpty();
}

bool PanelView::showsPlayer() const
{
    return m_playerFactory && settings().showPlayer;
}

bool PanelView::hoverWindowPreview(const RunningAppInfo& app, bool isHovering, const QRectF& frame,
                                   const HorizontalAppHoverPresentation& presentation)
{
    return m_previewSeam && m_previewSeam->hoverWindowPreview(app, isHovering, frame, presentation);
}

void PanelView::setPlayerWidgetFactory(std::function<QWidget*(QWidget* parent)> factory)
{
    m_playerFactory = std::move(factory);
    m_sectionsKey.clear();
    rebuildSections();
}

bool PanelView::hasVolumeSection() const
{
    return m_volumeFactory && m_state && settings().showVolumes;
}

void PanelView::updateVolumeSection()
{
    if (m_volumeSection)
        m_volumeSection->setVisible(showsVolumes());
}

bool PanelView::showsVolumes() const
{
    return m_volumeFactory && m_state && settings().showVolumes && !m_state->mountedVolumes().isEmpty();
}

void PanelView::setShortcutsWidgetFactory(ShortcutsWidgetFactory factory)
{
    m_shortcutsFactory = std::move(factory);
    m_sectionsKey.clear();
    rebuildSections();
}

void PanelView::setVolumeWidgetFactory(std::function<QWidget*(QWidget* parent)> factory)
{
    m_volumeFactory = std::move(factory);
    m_sectionsKey.clear();
    rebuildSections();
}

double PanelView::playerBottomSpacing() const
{
    const AppSettings current = settings();
    return (current.showShortcuts || current.showRunningApps) ? 14 : 0;
}

bool PanelView::hasPinnedContent() const
{
    const AppSettings current = settings();
    return showsPlayer() || current.showShortcuts || current.showRunningApps || showsAutoQuitNotice();
}

bool PanelView::showsVerticalToolbar() const
{
    return m_browserModuleEnabled.value();
}

void PanelView::refreshModel()
{
    RunningAppsListInputs inputs = m_browserModuleEnabled.configurationStore().withConfiguration(
        [](const QuaymarkConfiguration& configuration) {
            RunningAppsListInputs result;
            result.horizontalOrder = configuration.runningApps.horizontalOrder;
            result.verticalOrder = configuration.runningApps.verticalOrder;
            result.windowOrder = VerticalWindowOrder(configuration.runningApps.windowOrder);
            result.hiddenAppIDs = configuration.runningApps.hiddenAppIDs;
            result.density = configuration.appearance.runningChildListDensity;
            return result;
        });
    if (m_state) {
        inputs.runningApps = m_state->runningApps();
        inputs.mountedVolumes = m_state->mountedVolumes();
    }
    m_model->setInputs(std::move(inputs));
}

void PanelView::setPreviewHighlightID(std::optional<QString> rowID)
{
    m_previewHighlightID = std::move(rowID);
    if (RunningAppsVerticalList* rows = m_listView ? m_listView->verticalList() : nullptr) {
        rows->tabRows()->setPreviewHighlightID(m_previewHighlightID);
        if (DivedSidebarViewState* conversations = rows->conversationState())
            conversations->setPreviewHighlightID(m_previewHighlightID);
    }
}

HorizontalAppHoverCardWindow* PanelView::hoverCardWindow()
{
    if (!m_hoverCardWindow && m_state)
        m_hoverCardWindow = new HorizontalAppHoverCardWindow(m_state->scheduler(), this);
    return m_hoverCardWindow;
}

RunningAppsView* PanelView::runningAppsView(RunningAppsContentScope scope, QWidget* parent)
{
    // A tile's hover goes to the window previews while they are on and can take it; otherwise its
    // quick actions show in a card of their own above the tile. Clicks, quits and new windows have
    // nobody else to tell.
    RunningAppsViewCallbacks callbacks;
    QPointer<PanelView> self(this);
    callbacks.onHorizontalAppHover = [self](const RunningAppInfo& app, bool isHovering, const QRectF& screenFrame,
                                            const HorizontalAppHoverPresentation& presentation) {
        // A tile under an open menu opens nothing beside it.
        if (isHovering && OpenMenus::isAnyOpen())
            return;
        if (self && self->m_previewSeam && self->m_windowPreviewEnabled.value()
            && self->m_previewSeam->hoverWindowPreview(app, isHovering, screenFrame, presentation))
            return;
        if (HorizontalAppHoverCardWindow* card = self ? self->hoverCardWindow() : nullptr)
            card->tileHoverChanged(isHovering, presentation, QuaymarkScreens::toTopLeft(screenFrame));
    };
    // A tab row's hover goes to the tab-preview drawer while tab previews are on.
    callbacks.onBrowserTabHover = [self](const BrowserTabPreviewTarget& target, bool isHovering,
                                         const std::optional<QRectF>& rowFrame) {
        if (self && self->m_previewSeam && self->m_browserTabPreviewEnabled.value())
            self->m_previewSeam->hoverBrowserTab(target, isHovering, rowFrame);
    };
    // A conversation row's hover too; with tab previews off, entering one closes the drawer.
    callbacks.onConversationHover = [self](const ConversationPreview& conversation, bool isHovering,
                                           const std::optional<QRectF>& rowFrame) {
        if (!self || !self->m_previewSeam)
            return;
        if (self->m_browserTabPreviewEnabled.value())
            self->m_previewSeam->hoverConversation(conversation, isHovering, rowFrame);
        else if (isHovering)
            self->m_previewSeam->closeTabPreviewDrawer();
    };
    // Entering a row that has no preview, or clicking a row, closes the drawer; a preview that
    // was waiting for its dwell never shows.
    callbacks.onBrowserTabPreviewExclusionHover = [self](bool isHovering) {
        if (isHovering && self && self->m_previewSeam)
            self->m_previewSeam->closeTabPreviewDrawer();
    };
    callbacks.onBrowserTabClick = [self] {
        if (self && self->m_previewSeam)
            self->m_previewSeam->closeTabPreviewDrawer();
    };
    // A tab's context menu is built fresh for each right-click and acts through the central state.
    callbacks.onBrowserTabContextMenu = [self](const BrowserTabMenuRequest& request) {
        BrowserTabActions* actions = self && self->m_state ? self->m_state->browserTabActions() : nullptr;
        if (actions)
            BrowserTabContextMenus::popUp(request, *actions, self);
    };
    callbacks.onAppContextMenu = [self](const RunningAppInfo& app, const QPoint& globalPosition) {
        return self && self->showAppContextMenu(app, globalPosition);
    };
    auto* view = new RunningAppsView(scope, m_model, m_state, callbacks, parent);
    if (HorizontalTileStrip* strip = view->tileStrip()) {
        connect(strip, &HorizontalTileStrip::dragActiveChanged, this, &PanelView::tileDragActiveChanged);
        if (m_tileStripHook)
            m_tileStripHook(*strip);
    }
    // A segment drag of the toolbar stores its order the way a header drag does.
    if (VerticalListToolbar* toolbar = view->verticalToolbar()) {
        QPointer<PanelGroupLayer> layer = m_groupLayer;
        toolbar->setOrderSaver([layer](const QList<PanelListGroup>& groups) {
            if (layer)
                layer->drag().saveBarOrder(groups);
        });
    }
    return view;
}

void PanelView::rebuildSections()
{
    const AppSettings current = settings();
    const bool pinned = hasPinnedContent();
    const bool toolbar = showsVerticalToolbar();
    const QString key = QStringLiteral("%1%2%3%4%5%6%7%8")
                            .arg(showsPlayer())
                            .arg(hasVolumeSection())
                            .arg(pinned)
                            .arg(showsAutoQuitNotice())
                            .arg(toolbar)
                            .arg(current.showShortcuts)
                            .arg(current.showRunningApps)
                            .arg(int(current.displayPosition));
    if (key == m_sectionsKey)
        return;
    m_sectionsKey = key;

    // A section may be handling the click that changed what the panel shows.
    retireWidget(m_newItemButton);
    m_newItemButton = nullptr;
    while (QLayoutItem* item = m_column->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    m_pinned = m_toolbar = m_listContent = nullptr;
    m_playerWidget = nullptr;
    m_volumeWidget = m_volumeSection = nullptr;
    m_autoQuitNotice = nullptr;
    m_scroll = nullptr;
    m_listFade = nullptr;
    // No scroll view: nothing is scrolled away from the top.
    setShowsVerticalTopFade(false);
    m_tilesView = m_listView = nullptr;
    m_shortcutsWidget = nullptr;

    // A. Pinned section: the shortcuts widget, holding the running-application tiles when both
    // are shown, else the bare strip.
    if (pinned) {
        m_pinned = new QWidget(this);
        m_pinned->setObjectName(QStringLiteral("pinnedSection"));
        auto* stack = new QVBoxLayout(m_pinned);
        stack->setSpacing(0);
        int overhang = 0;
        int bottom = current.showShortcuts ? 0 : 11;
        QVBoxLayout* playerBox = nullptr;
        if (showsPlayer()) {
            m_playerWidget = m_playerFactory(m_pinned);
            playerBox = new QVBoxLayout;
            playerBox->setSpacing(0);
            playerBox->addWidget(m_playerWidget);
            playerBox->addSpacing(int(playerBottomSpacing()));
            stack->addLayout(playerBox);
        }
        if (current.showRunningApps) {
            m_tilesView = runningAppsView(current.showShortcuts ? RunningAppsContentScope::horizontalTiles
                                                                : RunningAppsContentScope::horizontalOnly,
                                          m_pinned);
            overhang = m_tilesView->tileStrip()->overhang();
        }
        if (current.showShortcuts && m_shortcutsFactory)
            m_shortcutsWidget = m_shortcutsFactory(m_pinned, current.showRunningApps ? 17 : 11, m_tilesView);
        if (m_shortcutsWidget)
            stack->addWidget(m_shortcutsWidget);
        else if (m_tilesView)
            stack->addWidget(m_tilesView);
        // The notice of applications quit automatically, under the player and above the
        // applications; inset like the tiles, which stand inside the strip's overhang.
        if (showsAutoQuitNotice()) {
            auto* holder = new QWidget(m_pinned);
            auto* inset = new QVBoxLayout(holder);
            const bool followed = current.showShortcuts || current.showRunningApps;
            inset->setContentsMargins(overhang, overhang, overhang, followed ? int(playerBottomSpacing()) : 0);
            m_autoQuitNotice = new AutoQuitNoticeView(m_state, holder);
            inset->addWidget(m_autoQuitNotice);
            stack->insertWidget(playerBox ? 1 : 0, holder);
        }
        if (current.showShortcuts && !m_shortcutsWidget)
            bottom += current.showRunningApps ? 17 : 11; // the shortcuts row's gap before the next section
        // The strip keeps room around its tiles for badges; the padding gives that room back so
        // the tiles stand at the section's edges.
        stack->setContentsMargins(kHorizontalPadding - overhang, kTopPadding - overhang, kHorizontalPadding - overhang,
                                  std::max(0, bottom - overhang));
        if (playerBox) // the player stands at the section's edges, not in the tiles' badge room
            playerBox->setContentsMargins(overhang, overhang, overhang, 0);
        const bool centred = isCentered(current.displayPosition);
        m_pinned->setSizePolicy(QSizePolicy::Preferred, centred ? QSizePolicy::Fixed : QSizePolicy::Maximum);
        m_column->addWidget(m_pinned);
    }

    // B. List toolbar slot.
    if (toolbar) {
        m_toolbar = new QWidget(this);
        m_toolbar->setObjectName(QStringLiteral("toolbarSection"));
        auto* box = new QVBoxLayout(m_toolbar);
        box->setContentsMargins(kHorizontalPadding, pinned ? 0 : kTopPadding, kHorizontalPadding, 2);
        box->addWidget(runningAppsView(RunningAppsContentScope::verticalToolbar, m_toolbar));
        m_toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_column->addWidget(m_toolbar);
    }

    // C. The list, always; it holds a list only while the browser module is on.
    auto* scroll = new PanelListScrollArea(this);
    // Over the list's bottom-trailing corner, while the list has its toolbar: the rows end above
    // it, so that it never covers a row's trailing controls.
    const int buttonInset = toolbar && m_state ? NewItemFloatingButton::coveredHeight : 0;
    scroll->setBottomInset(buttonInset);
    m_listBottomInset = buttonInset;
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("listSection"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(0);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The bottom edge always fades over 24 points, the top edge only while scrolled away from it.
    // A spinner or a hover inside repaints only its own pixels, not the whole list.
    m_listFade = new EdgeFadeEffect(m_scroll);
    m_listFade->setOpacity(1);
    m_scroll->setGraphicsEffect(m_listFade);
    m_scroll->installEventFilter(this);
    // A row's tip does not stay behind when the list scrolls under it, nor come back mid-scroll.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [] { AppNameTooltipCoordinator::suppress(kListScrollTipSuppressSeconds); });
    updateListFade();
    // Made inside the panel's tree from the start, so that the list's settings find the tree's store.
    m_listContent = new QWidget(m_scroll->viewport());
    m_listContent->setObjectName(QStringLiteral("listContent"));
    auto* content = new QVBoxLayout(m_listContent);
    content->setSpacing(0);
    // The list reaches past its rows for headers and row backgrounds; the padding gives that back.
    const int listOverhang = m_browserModuleEnabled.value() ? RunningAppsVerticalList::horizontalOverhang : 0;
    content->setContentsMargins(kHorizontalPadding - listOverhang, (pinned || toolbar) ? 0 : kTopPadding,
                                kHorizontalPadding - listOverhang, (toolbar ? 58 : 18) - buttonInset);
    if (m_browserModuleEnabled.value()) {
        m_listView = runningAppsView(RunningAppsContentScope::verticalOnly, m_listContent);
        content->addWidget(m_listView);
        if (RunningAppsVerticalList* rows = m_listView->verticalList()) {
            rows->tabRows()->setPreviewHighlightID(m_previewHighlightID);
            if (DivedSidebarViewState* conversations = rows->conversationState())
                conversations->setPreviewHighlightID(m_previewHighlightID);
        }
    }
    content->addStretch(1);
    // The scroll area paints its content's background on its own; the panel's surface shows through.
    setClearScrollContent(m_scroll, m_listContent);
    // The tab-preview drawer tells hovers inside the list's visible area from those beside it.
    BrowserTabPreviewFrameStore::shared().setBrowserArea(m_scroll->viewport());
    auto* offsets = new PanelScrollOffsetReporter(m_listContent, PanelPageTransition::shared(), PanelListScrollSpy::shared());
    connect(offsets, &PanelScrollOffsetReporter::showsTopFadeChanged, this, &PanelView::setShowsVerticalTopFade);
    setShowsVerticalTopFade(offsets->showsTopFade());
    m_column->addWidget(m_scroll, 1);
    if (m_groupLayer)
        m_groupLayer->attach(m_scroll, m_listView ? m_listView->verticalList() : nullptr,
                             kHorizontalPadding - listOverhang);
    setScrollSpy(&PanelListScrollSpy::shared());
    // Over the list's bottom-trailing corner, while the list has its toolbar.
    if (toolbar && m_state) {
        m_newItemButton = new NewItemFloatingButton(m_state->scheduler(), [this] { return newItemChoices(); }, this);
        m_newItemButton->anchorTo(m_scroll);
        m_newItemButton->installEventFilter(this);
        m_newItemButton->show();
    }

    // D. Volumes, under the list and above every other section. The widget's width holds the
    // trailing padding its hover strip reaches into.
    // It is made once with the other sections and only shown or hidden as volumes come and go:
    // the other sections (the dock row under the pointer among them) stay as they are.
    if (hasVolumeSection()) {
        m_volumeSection = new QWidget(this);
        m_volumeSection->setObjectName(QStringLiteral("volumeSection"));
        auto* box = new QVBoxLayout(m_volumeSection);
        box->setContentsMargins(kHorizontalPadding, kVolumeTopPadding, 0, 0);
        box->setSpacing(0);
        m_volumeWidget = m_volumeFactory(m_volumeSection);
        box->addWidget(m_volumeWidget, 0, Qt::AlignLeft | Qt::AlignTop);
        m_volumeSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_column->addWidget(m_volumeSection);
        m_volumeSection->raise();
        m_volumeSection->setVisible(showsVolumes());
    }
    // The notices stay above the sections just made.
    placeNotices();
    update();
}

NewItemSources PanelView::listNewItemSources() const
{
    NewItemSources sources = m_newItemSources;
    if (!sources.visibleWindows) {
        sources.visibleWindows = [model = QPointer<RunningAppsListModel>(m_model)](const RunningAppInfo& app) {
            if (!model)
                return QList<WindowInfo>();
            return model->inputs().windowOrder.ordered(
                RunningAppsListModel::visibleWindows(app, model->inputs().mountedVolumes), app.id);
        };
    }
    return sources;
}

QList<NewItemChoice> PanelView::newItemChoices() const
{
    return NewItemChoices::choices(m_model->unlockedApps(), listNewItemSources());
}

void PanelView::setNewItemSources(NewItemSources sources)
{
    m_newItemSources = std::move(sources);
    if (!m_groupLayer)
        return;
    PanelGroupHeaderHooks hooks = m_groupLayer->headerHooks();
    hooks.newItemAction = [this](const PanelListGroup& group) -> std::function<void()> {
        const RunningAppInfo* app = m_model->app(group.appID);
        if (!app)
            return {};
        return NewItemChoices::action(group, *app, listNewItemSources());
    };
    m_groupLayer->setHeaderHooks(std::move(hooks));
}

void PanelView::setScrollSpy(PanelScrollSpyLink* spy)
{
    if (m_groupLayer)
        m_groupLayer->setScrollSpy(spy);
    updateListFade();
}

void PanelView::setShowsVerticalTopFade(bool shows)
{
    if (shows == m_showsVerticalTopFade)
        return;
    m_showsVerticalTopFade = shows;
    updateListFade();
}

double PanelView::listTopFadeHeight() const
{
    return m_showsVerticalTopFade ? kListFade : 0;
}

void PanelView::updateListFade()
{
    if (!m_scroll || !m_listFade)
        return;
    const PanelStickyHeaderMask mask = m_groupLayer ? m_groupLayer->mask() : PanelStickyHeaderMask{};
    if (mask.pinned)
        applyStickyHeaderMask(m_listFade, m_scroll->height(), mask, kListFade, m_listBottomInset);
    else
        PanelVerticalFade::apply(m_listFade, m_scroll->height(), listTopFadeHeight(), kListFade, m_listBottomInset);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        updateListFade();
    // The list's floating button raises itself as the list moves; the notices stay above it.
    if (watched == m_newItemButton && event->type() == QEvent::ZOrderChange)
        placeNotices();
    return QWidget::eventFilter(watched, event);
}

void PanelView::contextMenuEvent(QContextMenuEvent* event)
{
    // Reaches here only when no view inside the panel took the event; a view that opened its
    // menu on the press already has one on screen.
    if (OpenMenus::isAnyOpen()) {
        event->accept();
        return;
    }
    if (showEmptySpaceMenu(event->globalPos()))
        event->accept();
    else
        event->ignore();
}

QMenu* PanelView::showEmptySpaceMenu(const QPoint& globalPosition)
{
    if (!m_emptySpaceMenu)
        return nullptr;
    QMenu* menu = m_emptySpaceMenu();
    if (!menu)
        return nullptr;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return menu;
}

void PanelView::setAppContextMenuProvider(std::function<QMenu*(const RunningAppInfo&)> provider)
{
    m_appContextMenu = std::move(provider);
    if (!m_groupLayer)
        return;
    PanelGroupHeaderHooks hooks = m_groupLayer->headerHooks();
    hooks.contextMenu = [this](const PanelListGroup& group, const std::optional<WindowInfo>&, const QPoint& globalPosition) {
        if (const RunningAppInfo* app = m_model->app(group.appID))
            showAppContextMenu(*app, globalPosition);
    };
    m_groupLayer->setHeaderHooks(std::move(hooks));
}

void PanelView::setTileStripHook(std::function<void(HorizontalTileStrip&)> hook)
{
    m_tileStripHook = std::move(hook);
    if (!m_tileStripHook)
        return;
    for (RunningAppsView* view : {m_tilesView, m_listView})
        if (HorizontalTileStrip* strip = view ? view->tileStrip() : nullptr)
            m_tileStripHook(*strip);
}

QMenu* PanelView::showAppContextMenu(const RunningAppInfo& app, const QPoint& globalPosition)
{
    QMenu* menu = m_appContextMenu ? m_appContextMenu(app) : nullptr;
    if (!menu)
        return nullptr;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return menu;
}

void PanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeNotices();
}

// Over the list's bottom, inset like the sections, above everything else of the panel; the
// settings notice stacks above the permission notice.
void PanelView::placeNotices()
{
    const int noticeWidth = std::max(1, width() - 2 * kHorizontalPadding);
    int bottom = height() - kBottomPadding;
    for (PanelNoticeCard* notice : {static_cast<PanelNoticeCard*>(m_permissionNotice), m_configurationNotice}) {
        if (notice->isHidden())
            continue;
        const int noticeHeight = notice->heightForWidth(noticeWidth);
        notice->setGeometry(kHorizontalPadding, std::max(0, bottom - noticeHeight), noticeWidth, noticeHeight);
        notice->raise();
        bottom -= noticeHeight + kHorizontalPadding;
    }
}

void PanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read at every repaint (a spinner's frames): the one setting, not a copy of all of them.
    const bool sidePinned = m_browserModuleEnabled.configurationStore().withConfiguration(
        [](const QuaymarkConfiguration& configuration) {
            return configuration.appSettings.displayPosition == PanelDisplayPosition::sidePinned;
        });
    if (sidePinned) {
        QColor backdrop = QuaymarkThemeColors::windowBackground().resolve();
        backdrop.setAlphaF(backdrop.alphaF() * 0.7);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kSidePinnedCornerRadius, kSidePinnedCornerRadius);
        painter.fillPath(path, backdrop);
    }
    // The wash behind the list while the toolbar shows, fading out over 24 points at both ends.
    if (m_scroll && showsVerticalToolbar()) {
        const QRectF area = m_scroll->geometry();
        if (area.height() > 0) {
            const QColor wash = QuaymarkThemeColors::listBackdropWash().resolve();
            QColor clear = wash;
            clear.setAlpha(0);
            QLinearGradient gradient(area.topLeft(), area.bottomLeft());
            const double fade = std::min(0.5, kListFade / area.height());
            gradient.setColorAt(0, clear);
            gradient.setColorAt(fade, wash);
            gradient.setColorAt(1 - fade, wash);
            gradient.setColorAt(1, clear);
            painter.fillRect(area, gradient);
        }
    }
}

} // namespace quaymark
