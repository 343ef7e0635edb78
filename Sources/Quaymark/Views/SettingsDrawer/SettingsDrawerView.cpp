#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUsePolicy.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/Panel/DrawerSearchKeyboardNavigation.hpp"
#include "Support/Panel/DrawerSearchReset.hpp"
#include "Support/Panel/QuickDrawerTitleIcon.hpp"
#include "Support/SettingsDrawer/SettingsItemGridLayout.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quaymark {

namespace {

namespace metrics = SettingsDrawerMetrics;
namespace rules = SettingsDrawerViewRules;

} // namespace

SettingsDrawerView::SettingsDrawerView(SettingsDrawerViewEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_settings(std::make_unique<SettingsDrawerSettings>(m_environment.configuration))
{
    setObjectName(QStringLiteral("settingsDrawerContent"));
    m_settings->setOwner(this);
    if (m_environment.scheduler)
        m_searchReset = std::make_unique<DrawerSearchReset>(*m_environment.scheduler);
    if (!m_environment.veroVavoroes)
        m_environment.veroVavoroes = VeroVavoroService::shared();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(int(metrics::drawerLeadingPadding), 0, int(metrics::drawerTrailingPadding), 10);
    root->setSpacing(8);
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->addWidget(makeHeader());

    m_stack = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("settingsDrawerScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(rules::scrollTopID);
    m_groupsLayout = new QVBoxLayout(m_content);
    m_groupsLayout->setContentsMargins(0, 0, int(metrics::scrollTrailingPadding), 2);
    m_groupsLayout->setSpacing(int(metrics::groupSpacing));
    m_groupsLayout->addStretch(1);
    setClearScrollContent(m_scroll, m_content);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(makeEmptyView());
    root->addWidget(m_stack, 1);

    NotificationCenter& notifications = m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    notifications.observe(SettingsDrawerController::didShowNotification, &m_observerContext, [this](const Notification&) { drawerDidShow(); });
    notifications.observe(SettingsDrawerController::didCloseNotification, &m_observerContext, [this](const Notification&) { drawerDidClose(); });

    if (VeroVavoroService* switches = m_environment.veroVavoroes)
        connect(switches, &VeroVavoroService::statesChanged, this, [this] {
            // A switch whose service went or came leaves or joins the groups.
            if (applyOfferedItems()) {
                rebuildGroups(false);
                return;
            }
            refreshTiles();
            refreshSearchField();
        });
    if (SettingsDrawerRecentUseTracker* recent = m_environment.recentUse)
        connect(recent, &SettingsDrawerRecentUseTracker::changed, this, [this] { rebuildGroups(false); });
    if (SettingsDrawerActions* actions = m_environment.actions) {
        connect(actions, &SettingsDrawerActions::activeImmediateActionChanged, this, [this] { refreshTiles(); });
        const QPointer<SettingsDrawerView> guarded(this);
        actions->setCloseDrawer([guarded] {
            if (guarded)
                guarded->closeDrawer();
        });
        actions->setMarkSearchUsed([guarded] {
            if (guarded && guarded->m_searchReset)
                guarded->m_searchReset->markResultUsed();
        });
    }
    if (Scheduler* scheduler = m_environment.scheduler) {
        m_drag = new SettingsDrawerDragReorder(
            [this] { return SettingsDrawerReorder::Layout{savedLayout(), m_searchIndex.items(), knownItems(), hiddenItems()}; },
            [this](const SettingsDrawerSavedLayout& layout) { storeLayout(layout); }, *scheduler, this);
        if (m_environment.iconDrags)
            m_drag->setIconDragController(m_environment.iconDrags);
        m_drag->setPointerHolder(this);
        connect(m_drag, &SettingsDrawerDragReorder::previewChanged, this, [this] { rebuildGroups(false); });
        connect(m_drag, &SettingsDrawerDragReorder::dragFinished, this, [this] { rebuildGroups(false); });
        connect(m_drag, &SettingsDrawerDragReorder::shakeOffset, this, [this](const QString& id, double offset) {
            SettingsDrawerGroupView* recent = groupView(rules::recentGroupID);
            if (!recent)
                return;
            recent->relayoutTiles();
            if (id == rules::recentGroupID)
                recent->header()->move(int(std::lround(offset)), recent->header()->y());
            else if (SettingsDrawerTile* shaken = tile(rules::recentGroupID, id))
                shaken->move(shaken->x() + int(std::lround(offset)), shaken->y());
        });
    }
    // The font size and the saved layout (an import, another window) build the groups again.
    m_settings->panelFontSize.observe(this, [this] {
        if (panelFontSize() != m_builtFontSize)
            reload();
    });
    reload();
}

SettingsDrawerView::~SettingsDrawerView() = default;

double SettingsDrawerView::panelFontSize() const
{
    return m_settings->panelFontSize.value();
}

QWidget* SettingsDrawerView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QWidget(header);
    titleRow->setFixedHeight(int(metrics::titleRowHeight));
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QuickDrawerTitleIcon(DrawerShortcutKind::settings, titleRow), 0, Qt::AlignVCenter);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("shortcut.drawer.settings"), QStringLiteral("Quick Settings")), titleRow);
    m_title->setObjectName(QStringLiteral("settingsDrawerTitle"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(titleRow);

    m_search = new DrawerSearchField(QuaymarkL10n::string(QStringLiteral("settingsDrawer.search"), QStringLiteral("Search Settings")), header);
    m_search->setObjectName(QStringLiteral("settingsDrawerSearchField"));
    connect(m_search, &DrawerSearchField::textEdited, this, [this](const QString& text) {
        if (text != m_searchText)
            searchTextChanged(text);
    });
    connect(m_search, &DrawerSearchField::selectedIndexChanged, this, [this](int index) {
        if (index == m_selectedSearchIndex)
            return;
        m_selectedSearchIndex = index;
        refreshTiles();
        refreshSearchField();
        scrollToSelected();
    });
    connect(m_search, &DrawerSearchField::submitted, this, &SettingsDrawerView::submitSearch);
    connect(m_search, &DrawerSearchField::escapeRequested, this, &SettingsDrawerView::closeDrawer);
    column->addWidget(m_search);
    return header;
}

QWidget* SettingsDrawerView::makeEmptyView()
{
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("settingsDrawerEmptyView"));
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(6);
    column->addStretch(1);
    m_emptyLabel = new QLabel(m_empty);
    m_emptyLabel->setObjectName(QStringLiteral("settingsDrawerEmptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    column->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    m_systemSearchButton = new QPushButton(systemSearchTitle(), m_empty);
    m_systemSearchButton->setObjectName(QStringLiteral("settingsDrawerSystemSearchButton"));
    m_systemSearchButton->setFlat(true);
    m_systemSearchButton->setFocusPolicy(Qt::NoFocus);
    m_systemSearchButton->setCursor(Qt::PointingHandCursor);
    auto* tip = new QuaymarkTipAnchor(m_systemSearchButton);
    tip->setTextProvider([this] { return systemSearchHelp(SettingsDrawerSearch::trimmedQuery(m_searchText)); });
    connect(m_systemSearchButton, &QPushButton::clicked, this, &SettingsDrawerView::openSystemSettingsSearch);
    column->addWidget(m_systemSearchButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QString SettingsDrawerView::systemSearchTitle()
{
    return QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.searchSystemSettings"), QStringLiteral("Search in System Settings"),
                                      QStringLiteral("Open Desktop Settings"));
}

QString SettingsDrawerView::systemSearchHelp(const QString& query)
{
    return QuaymarkDesktopWords::format(QStringLiteral("settingsDrawer.searchSystemSettings.help"), QStringLiteral("Search System Settings for “%@”"),
                                        QStringLiteral("Look for “%@” in the desktop's settings"), query);
}

SettingsDrawerView::Grid SettingsDrawerView::gridLayout(double availableWidth)
{
    const SettingsItemGrid grid = SettingsItemGridLayout::gridLayout(int(std::floor(availableWidth)));
    return {double(grid.itemWidth), grid.columnCount};
}

SettingsDrawerView::Grid SettingsDrawerView::grid() const
{
    return gridLayout(std::max(metrics::itemMinWidth, metrics::availableWidth(width())));
}

const QHash<VeroVavoroKind, VeroVavoroState>& SettingsDrawerView::switchStates() const
{
    static const QHash<VeroVavoroKind, VeroVavoroState> none;
    return m_environment.veroVavoroes ? m_environment.veroVavoroes->states() : none;
}

bool SettingsDrawerView::isDisabledItem(const SettingsDrawerItem& item) const
{
    return rules::isDisabledItem(item, switchStates());
}

bool SettingsDrawerView::isShowingEmptyView() const
{
    return m_stack->currentWidget() == m_empty;
}

QList<SettingsDrawerItem> SettingsDrawerView::searchedItems() const
{
    return m_searchIndex.searchedItems(m_searchText);
}

std::optional<SettingsDrawerItem> SettingsDrawerView::selectedSearchItem() const
{
    if (!isSearchActive() || m_groups.isEmpty())
        return std::nullopt;
    const QList<SettingsDrawerItem>& results = m_groups.front().items;
    if (results.isEmpty())
        return std::nullopt;
    return results.at(rules::clampedIndex(m_selectedSearchIndex, int(results.size())));
}

SettingsDrawerGroupInput SettingsDrawerView::groupInput() const
{
    SettingsDrawerGroupInput input;
    input.availableItems = m_searchIndex.items();
    input.categories = categories();
    const SettingsDrawerSavedLayout layout = savedLayout();
    input.effectiveCategoryID = [overrides = layout.itemCategoryOverrides](const SettingsDrawerItem& item) {
        return SettingsDrawerOrdering::effectiveCategoryID(item, overrides);
    };
    const QStringList order = m_drag ? m_drag->reorder().categoryOrder(layout) : layout.categoryOrder;
    input.sortCategories = [order](QList<SettingsDrawerCategory> list) {
        std::stable_sort(list.begin(), list.end(), [&order](const SettingsDrawerCategory& a, const SettingsDrawerCategory& b) {
            return SettingsDrawerOrdering::compareCategory(a, b, order);
        });
        return list;
    };
    input.orderedItems = [layout](const QList<SettingsDrawerItem>& items, const QString& categoryID) {
        return SettingsDrawerOrdering::orderedItems(items, categoryID, layout);
    };
    if (m_drag && m_drag->reorder().itemReorder())
        input.itemReorderDraft = m_drag->reorder().itemReorder()->draft();
    if (SettingsDrawerRecentUseTracker* recent = m_environment.recentUse)
        input.recentOverview = [recent](const QSet<QString>& valid) { return recent->overview(valid); };
    input.recentTitle = SettingsDrawerRecentUsePolicy::title();
    input.searchResultsTitle = QuaymarkL10n::string(QStringLiteral("settingsDrawer.searchResults"), QStringLiteral("Search Results"));
    return input;
}

void SettingsDrawerView::reload()
{
    m_catalogItems = m_environment.availableItems ? m_environment.availableItems() : SettingsDrawerCatalog::availableItems();
    applyOfferedItems();
    rebuildGroups(true);
}

bool SettingsDrawerView::applyOfferedItems()
{
    QList<SettingsDrawerItem> offered;
    for (const SettingsDrawerItem& item : std::as_const(m_catalogItems))
        if (rules::isOfferedItem(item, switchStates()))
            offered.append(item);
    if (offered == m_searchIndex.items())
        return false;
    m_searchIndex.setItems(std::move(offered));
    return true;
}

QList<SettingsDrawerItem> SettingsDrawerView::hiddenItems() const
{
    QList<SettingsDrawerItem> hidden;
    for (const SettingsDrawerItem& item : m_catalogItems)
        if (!rules::isOfferedItem(item, switchStates()))
            hidden.append(item);
    return hidden;
}

void SettingsDrawerView::rebuildGroups(bool force)
{
    const QList<SettingsDrawerGroup> groups = SettingsDrawerGroupList::groupedItems(groupInput(), m_searchText, m_searchIndex);
    const Grid layout = grid();
    const double fontSize = panelFontSize();
    const bool same = groups == m_groups && layout.columnCount == m_builtGrid.columnCount && layout.itemWidth == m_builtGrid.itemWidth
        && fontSize == m_builtFontSize;
    if (same && !force) {
        refreshTiles();
        refreshSearchField();
        return;
    }
    QStringList before;
    for (const SettingsDrawerGroup& group : std::as_const(m_groups))
        before.append(group.id);
    QStringList after;
    for (const SettingsDrawerGroup& group : groups)
        after.append(group.id);
    m_groups = groups;
    m_builtGrid = layout;
    m_builtFontSize = fontSize;
    m_title->setFont(SettingsDrawerFonts::headline(fontSize, QFont::DemiBold));
    m_search->setFieldFont(SettingsDrawerFonts::primary(fontSize, QFont::Normal));

    m_content->setUpdatesEnabled(false);
    if (m_drag) {
        m_drag->clear();
        m_drag->setEnabled(!isSearchActive());
    }
    for (SettingsDrawerGroupView* view : std::as_const(m_groupViews)) {
        m_groupsLayout->removeWidget(view);
        view->hide();
        view->deleteLater();
    }
    m_groupViews.clear();
    for (const SettingsDrawerGroup& group : std::as_const(m_groups)) {
        SettingsDrawerGroupView::Callbacks callbacks;
        callbacks.makeTile = [this](const SettingsDrawerItem& item, const SettingsDrawerGroup& owner, double itemWidth, bool rowHasSwitch) {
            return makeTile(item, owner, itemWidth, rowHasSwitch);
        };
        const QString id = group.id;
        callbacks.hoverChanged = [this, id](bool entered) { setHoveredGroup(id, entered); };
        callbacks.toggleExpansion = [this] {
            if (SettingsDrawerRecentUseTracker* recent = m_environment.recentUse)
                recent->setExpanded(!recent->isExpanded());
        };
        auto* view = new SettingsDrawerGroupView(group, layout.itemWidth, layout.columnCount, fontSize, std::move(callbacks), m_content);
        m_groupsLayout->insertWidget(m_groupsLayout->count() - 1, view);
        if (m_drag) {
            m_drag->installGroup(view, group.id);
            m_drag->installGroupHeader(view->header(), group.id, [title = group.title, fontSize] {
                return new SettingsDrawerCategoryDragPreview(title, fontSize);
            });
            // The recently used group's "All" stays a button over the header's drag layer.
            if (QWidget* expansion = view->expansionButton())
                expansion->raise();
        }
        m_groupViews.append(view);
    }
    m_content->setUpdatesEnabled(true);
    // A new list of groups eases in when the drawer may animate; otherwise it is there at once.
    if (before != after && !before.isEmpty() && isVisible() && rules::drawerAnimationEnabled())
        fadeInGroups();
    m_stack->setCurrentWidget(m_groups.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
    refreshEmptyView();
    refreshTiles();
    refreshSearchField();
}

SettingsDrawerTile* SettingsDrawerView::makeTile(const SettingsDrawerItem& item, const SettingsDrawerGroup& group, double itemWidth,
                                                 bool rowHasSwitchControl)
{
    SettingsDrawerTileCallbacks callbacks;
    callbacks.activate = [this, item] { activate(item); };
    const QString key = rules::hoverKey(group.id, item.id);
    callbacks.hoverChanged = [this, key](bool entered) { setHoveredItem(key, entered); };
    callbacks.contextMenu = [this, item] { return contextMenu(item); };
    auto* tile = new SettingsDrawerTile(item, group.id, itemWidth, m_environment.scheduler, std::move(callbacks));
    tile->setProperty("rowHasSwitchControl", rowHasSwitchControl);
    if (rules::hasSettingsButton(item) && m_environment.actions)
        tile->setSettingsButton(m_environment.actions->settingsButton(item, tile));
    if (m_drag) {
        const QPointer<SettingsDrawerTile> guarded(tile);
        m_drag->installTile(
            tile, item.id, group.id,
            [guarded] {
                if (guarded)
                    guarded->click();
            },
            [guarded]() -> QWidget* {
                // The card as drawn now, highlighted.
                auto* image = new QLabel;
                image->setAlignment(Qt::AlignCenter);
                if (guarded)
                    image->setPixmap(guarded->dragImage());
                return image;
            });
        // The gear stays a button of its own over the tile's drag layer.
        if (QAbstractButton* gear = tile->settingsButton())
            gear->raise();
    }
    return tile;
}

void SettingsDrawerView::fadeInGroups()
{
    auto* effect = new QGraphicsOpacityEffect(m_content);
    effect->setOpacity(0.4);
    m_content->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(240);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    fade->setStartValue(0.4);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, m_content, [content = m_content] { content->setGraphicsEffect(nullptr); });
    fade->start();
}

void SettingsDrawerView::refreshTiles()
{
    const std::optional<SettingsDrawerItem> selected = selectedSearchItem();
    const std::optional<QString>& activeID = m_environment.actions ? m_environment.actions->activeImmediateActionID() : std::nullopt;
    const double fontSize = panelFontSize();
    for (SettingsDrawerGroupView* view : std::as_const(m_groupViews)) {
        view->setExpansionControlShown(rules::shouldShowExpansionControl(view->group(), m_hoveredGroupID));
        view->setHeaderHidden(!view->group().isAutomatic && m_drag && m_drag->reorder().draggedCategoryID() == view->group().id);
        bool heightsChanged = false;
        for (SettingsDrawerTile* tile : view->tiles()) {
            const SettingsDrawerItem& item = tile->item();
            SettingsDrawerTileState state;
            const bool isActive = activeID && *activeID == item.id;
            if (m_environment.actions)
                state.switchState = m_environment.actions->tileSwitchState(item, isActive);
            state.reservesSwitchSpace = tile->property("rowHasSwitchControl").toBool();
            const bool isSelected = selected && isSearchActive() && selected->id == item.id;
            state.isHovering = isSelected || (m_hoveredItemKey && *m_hoveredItemKey == rules::hoverKey(tile->groupID(), item.id));
            state.isDisabled = isDisabledItem(item);
            // A dimmed switch says why where its read told a reason.
            tile->setToolTip(rules::unavailableReason(item, switchStates()));
            state.isDragged = m_drag && m_drag->reorder().draggedItemID() == item.id;
            state.panelFontSize = fontSize;
            if (item.action && item.action->veroVavoro && m_environment.veroVavoroes) {
                if (const std::optional<VeroVavoroItem> entry = SettingsDrawerActions::veroVavoroItem(*item.action->veroVavoro))
                    state.symbolName = state.switchState && state.switchState->isOn ? entry->enabledSymbolName : entry->symbolName;
            }
            const int before = tile->sizeHint().height();
            tile->setState(state);
            heightsChanged = heightsChanged || tile->sizeHint().height() != before;
        }
        if (heightsChanged)
            view->relayoutTiles();
    }
}

void SettingsDrawerView::refreshSearchField()
{
    const QList<SettingsDrawerItem> results = isSearchActive() && !m_groups.isEmpty() ? m_groups.front().items : QList<SettingsDrawerItem>{};
    m_search->setResultCount(int(results.size()));
    m_search->setColumnCount(m_builtGrid.columnCount);
    m_search->setSelectedIndex(m_selectedSearchIndex);
    const std::optional<SettingsDrawerItem> selected = selectedSearchItem();
    m_search->setSubmitHint(selected && !isDisabledItem(*selected) ? std::optional<QString>(selected->title) : std::nullopt);
}

void SettingsDrawerView::refreshEmptyView()
{
    const bool searching = isSearchActive();
    m_emptyLabel->setText(searching ? QuaymarkL10n::string(QStringLiteral("settingsDrawer.noResults"), QStringLiteral("No matching settings"))
                                    : QuaymarkL10n::string(QStringLiteral("settingsDrawer.empty"), QStringLiteral("No settings are available")));
    m_emptyLabel->setFont(SettingsDrawerFonts::secondary(panelFontSize(), QFont::Normal));
    QPalette palette = m_emptyLabel->palette();
    palette.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
    m_emptyLabel->setPalette(palette);
    m_systemSearchButton->setVisible(searching);
    m_systemSearchButton->setFont(SettingsDrawerFonts::secondary(panelFontSize(), QFont::Normal));
    m_systemSearchButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }").arg(QuaymarkThemeColors::accentLink().resolve().name()));
}

ActionMenu SettingsDrawerView::contextMenu(const SettingsDrawerItem& item) const
{
    ActionMenu menu;
    menu.objectName = QStringLiteral("settingsDrawerTileMenu");
    const QPointer<const SettingsDrawerView> guarded(this);
    ActionMenuItem primary = ActionMenuItem::action(SettingsDrawerActions::contextMenuPrimaryTitle(item), [guarded, item] {
        if (guarded)
            const_cast<SettingsDrawerView*>(guarded.data())->activate(item);
    });
    primary.enabled = !isDisabledItem(item);
    menu.items.append(primary);
    menu.items.append(ActionMenuItem::separator());
    auto moveTo = std::make_shared<ActionMenu>();
    moveTo->title = QuaymarkL10n::string(QStringLiteral("common.moveTo"), QStringLiteral("Move To"));
    moveTo->objectName = QStringLiteral("settingsDrawerMoveToMenu");
    const QString current = effectiveCategoryID(item);
    for (const SettingsDrawerCategory& category : categories()) {
        ActionMenuItem entry = ActionMenuItem::action(category.title, [guarded, item, id = category.id] {
            if (guarded)
                const_cast<SettingsDrawerView*>(guarded.data())->moveItem(item, id);
        });
        entry.enabled = category.id != current;
        moveTo->items.append(entry);
    }
    menu.items.append(ActionMenuItem::opening(moveTo));
    return menu;
}

void SettingsDrawerView::activate(const SettingsDrawerItem& item)
{
    if (isDisabledItem(item))
        return;
    if (m_environment.actions)
        m_environment.actions->handleItemTap(item);
}

void SettingsDrawerView::setHoveredItem(const QString& key, bool entered)
{
    if (entered)
        m_hoveredItemKey = key;
    else if (m_hoveredItemKey == key)
        m_hoveredItemKey.reset();
    else
        return;
    refreshTiles();
}

void SettingsDrawerView::setHoveredGroup(const QString& groupID, bool entered)
{
    if (entered)
        m_hoveredGroupID = groupID;
    else if (m_hoveredGroupID == groupID)
        m_hoveredGroupID.reset();
    else
        return;
    for (SettingsDrawerGroupView* view : std::as_const(m_groupViews))
        view->setExpansionControlShown(rules::shouldShowExpansionControl(view->group(), m_hoveredGroupID));
}

void SettingsDrawerView::searchTextChanged(const QString& text)
{
    m_searchText = text;
    finishDrags();
    m_selectedSearchIndex = 0;
    m_search->setSelectedIndex(0);
    rebuildGroups(false);
}

void SettingsDrawerView::submitSearch()
{
    if (const std::optional<SettingsDrawerItem> selected = selectedSearchItem())
        activate(*selected);
}

void SettingsDrawerView::openSystemSettingsSearch()
{
    if (m_searchReset)
        m_searchReset->markResultUsed();
    if (m_environment.actions)
        m_environment.actions->openSystemSettingsHome();
    closeDrawer();
}

void SettingsDrawerView::closeDrawer()
{
    if (m_environment.closeDrawer)
        m_environment.closeDrawer();
}

void SettingsDrawerView::finishDrags()
{
    if (m_drag)
        m_drag->cancel();
}

QList<SettingsDrawerItem> SettingsDrawerView::knownItems() const
{
    return m_environment.knownItems ? m_environment.knownItems() : SettingsDrawerCatalog::items();
}

QList<SettingsDrawerCategory> SettingsDrawerView::categories() const
{
    return m_environment.categories ? m_environment.categories() : SettingsDrawerCategoryCatalog::categories();
}

SettingsDrawerSavedLayout SettingsDrawerView::savedLayout() const
{
    return SettingsDrawerOrdering::decode(
        {m_settings->categoryOrderData.value(), m_settings->itemOrderByCategoryData.value(), m_settings->itemCategoryOverridesData.value()});
}

void SettingsDrawerView::storeLayout(const SettingsDrawerSavedLayout& layout)
{
    const SettingsDrawerSavedLayoutTexts texts = SettingsDrawerOrdering::encode(layout);
    m_settings->categoryOrderData.setValue(texts.categoryOrder);
    m_settings->itemOrderByCategoryData.setValue(texts.itemOrderByCategory);
    m_settings->itemCategoryOverridesData.setValue(texts.itemCategoryOverrides);
    rebuildGroups(false);
}

QString SettingsDrawerView::effectiveCategoryID(const SettingsDrawerItem& item) const
{
    return SettingsDrawerOrdering::effectiveCategoryID(item, savedLayout().itemCategoryOverrides);
}

void SettingsDrawerView::moveItem(const SettingsDrawerItem& item, const QString& categoryID)
{
    const SettingsDrawerSavedLayout before = savedLayout();
    const SettingsDrawerSavedLayout after = SettingsDrawerOrdering::moveItem(before, item, categoryID, knownItems());
    if (after != before)
        storeLayout(after);
}

void SettingsDrawerView::pruneSavedLayout()
{
    const SettingsDrawerSavedLayout before = savedLayout();
    // Nothing saved stays nothing saved: an untouched drawer writes no layout.
    if (before == SettingsDrawerSavedLayout{})
        return;
    const SettingsDrawerSavedLayout after = SettingsDrawerOrdering::pruneSavedLayout(before, knownItems());
    if (after != before)
        storeLayout(after);
}

void SettingsDrawerView::focusSearchField()
{
    QTimer::singleShot(0, this, [this] { m_search->setFocused(true); });
}

void SettingsDrawerView::resetSearchPromptIfNeeded(bool reopened)
{
    if (isSearchActive()) {
        focusSearchField();
        if (reopened)
            DrawerSearchKeyboardNavigation::selectAllSearchText(m_search->text());
        return;
    }
    m_search->setPromptHidden(false);
    focusSearchField();
}

void SettingsDrawerView::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

void SettingsDrawerView::scrollToSelected()
{
    const std::optional<SettingsDrawerItem> selected = selectedSearchItem();
    if (!selected || m_groups.isEmpty())
        return;
    if (SettingsDrawerTile* shown = tile(m_groups.front().id, selected->id))
        m_scroll->ensureWidgetVisible(shown, 0, 0);
}

SettingsDrawerGroupView* SettingsDrawerView::groupView(const QString& groupID) const
{
    for (SettingsDrawerGroupView* view : m_groupViews)
        if (view->group().id == groupID)
            return view;
    return nullptr;
}

SettingsDrawerTile* SettingsDrawerView::tile(const QString& groupID, const QString& itemID) const
{
    if (SettingsDrawerGroupView* view = groupView(groupID))
        for (SettingsDrawerTile* tile : view->tiles())
            if (tile->item().id == itemID)
                return tile;
    return nullptr;
}

void SettingsDrawerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_didAppear)
        return;
    m_didAppear = true;
    if (VeroVavoroService* switches = m_environment.veroVavoroes)
        switches->refresh(false);
    focusSearchField();
}

void SettingsDrawerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    finishDrags();
}

void SettingsDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Grid layout = grid();
    if (layout.columnCount != m_builtGrid.columnCount || layout.itemWidth != m_builtGrid.itemWidth)
        rebuildGroups(true);
}

void SettingsDrawerView::drawerDidShow()
{
    pruneSavedLayout();
    m_hoveredGroupID.reset();
    if (VeroVavoroService* switches = m_environment.veroVavoroes)
        switches->refresh(true);
    if (m_searchReset)
        m_searchReset->drawerDidShow();
    resetSearchPromptIfNeeded(std::exchange(m_closedSinceShow, false));
    // The catalogue and the saved layout as they are now; the recent-use snapshot of this showing.
    reload();
}

void SettingsDrawerView::drawerDidClose()
{
    finishDrags();
    m_closedSinceShow = true;
    if (!m_searchReset)
        return;
    m_searchReset->drawerDidClose([guarded = QPointer<SettingsDrawerView>(this)] {
        if (!guarded)
            return;
        guarded->m_search->setPromptHidden(false);
        ++guarded->m_scrollResetToken;
        if (!guarded->m_searchText.isEmpty()) {
            guarded->m_search->setText(QString());
            guarded->searchTextChanged(QString());
        }
        guarded->scrollToTop();
    });
}

} // namespace quaymark
