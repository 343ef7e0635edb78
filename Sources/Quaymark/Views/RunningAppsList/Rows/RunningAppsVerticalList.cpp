#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"

#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabDragInstall.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Conversations/ConversationRowActions.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/RunningAppsList/Drag/RunningAppsGroupDrag.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"
#include "Views/RunningAppsList/Drag/WindowRowDrag.hpp"
#include "Views/RunningAppsList/Rows/VerticalListRowMotion.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

// --- List rows -----------------------------------------------------------------------------------

namespace {

constexpr char kCurrentRowProperty[] = "quaymarkCurrentRow";
constexpr char kHoveredRowProperty[] = "quaymarkHoveredRow";

// A row's background: the current-item card behind the current row, else the hover fill behind
// the hovered one; `area` is the row's rectangle already reaching past the row.
void paintRowBackground(QPainter& painter, const QWidget* row, const QRectF& area)
{
    const double radius = RunningAppsMetrics::rowHoverCornerRadius;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (row->property(kCurrentRowProperty).toBool()) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
        painter.drawRoundedRect(area.translated(0, 0.5), radius, radius);
        painter.setBrush(QuaymarkThemeColors::currentItemCard().resolve());
        painter.drawRoundedRect(area, radius, radius);
    } else if (row->property(kHoveredRowProperty).toBool()) {
        QColor fill = QuaymarkSystemColors::label().resolve();
        fill.setAlphaF(fill.alphaF() * RunningAppsMetrics::rowHoverOpacity);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, radius, radius);
    }
}

// The padded stack of a section's rows. It draws each row's background, reaching past the row on
// the left and right and a little above and below it: the window rows' and the tab rows' of its
// tab list.
class SectionContent final : public QWidget {
public:
    explicit SectionContent(QWidget* parent) : QWidget(parent)
    {
        setProperty("quaymarkRowBackgroundHost", true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const double inset = RunningAppsMetrics::rowHoverInset;
        const double outset = RunningAppsMetrics::windowHoverVerticalOutset;
        for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!row->isVisible())
                continue;
            if (auto* tabs = qobject_cast<BrowserTabListView*>(row)) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                for (BrowserTabRow* tab : tabs->rows()) {
                    const QRectF area = QRectF(QRect(tab->mapTo(this, QPoint(0, 0)), tab->size()))
                                            .adjusted(-inset, -outset, inset, outset);
                    if (area.intersects(QRectF(event->rect())))
                        tab->paintBackground(painter, area);
                }
                continue;
            }
            paintRowBackground(painter, row, QRectF(row->geometry()).adjusted(-inset, -outset, inset, outset));
        }
    }
};

} // namespace

RunningAppListRow::RunningAppListRow(RunningAppsState* state, BrowserTabRowsController* tabRows, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_tabRows(tabRows)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // The application's group sections, one below the other.
    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("groupSections"));
    auto* sectionsLayout = new QVBoxLayout(m_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(int(RunningAppsListModel::verticalAppGroupSpacing));
    m_layout->addWidget(m_sections);
    // The note row whose card shows keeps its tint.
    if (m_tabRows)
        connect(m_tabRows, &BrowserTabRowsController::listStateChanged, this,
                [this] { m_notes.setHighlightedID(m_tabRows ? m_tabRows->listState().previewHighlightID : std::optional<QString>()); });
}

void RunningAppListRow::update(const RunningAppInfo& app, const RunningAppsListBlock& block,
                               const QList<PanelListGroup>& groups, double panelFontSize, RunningChildListDensity density)
{
    m_app = app;
    const qint64 iconKey = app.icon ? app.icon->cacheKey() : 0;
    setAccessibleName(app.name);

    // What the sections draw; the windows they act on are taken anew below either way.
    SectionsDrawn sectionsKey{panelFontSize, density, app.name, block.kind, 0, {}};
    sectionsKey.sections.reserve(block.sections.size());
    for (const auto& section : block.sections) {
        SectionDrawn drawn;
        drawn.groupID = section.groupID;
        drawn.showsHeader = section.showsHeader;
        drawn.topPadding = section.topPadding;
        drawn.rowsWithheld = section.rowsWithheld;
        drawn.treelessHint = section.treelessHint;
        if (section.window) {
            drawn.windowID = section.window->id;
            drawn.windowTitle = section.window->title;
        }
        if (section.chromeWindow)
            drawn.chromeWindowID = section.chromeWindow->chromeWindowID;
        drawn.hasGenericTabList = !section.chromeWindow && section.genericWindow.has_value();
        drawn.showsConversations = section.showsDivedContent && m_conversationState;
        if (section.showsHeader) {
            sectionsKey.headerIconKey = iconKey;
            for (const auto& group : groups)
                if (group.id == section.groupID) {
                    drawn.headerHelp = group.help;
                    drawn.headerPrivate = group.isPrivate;
                }
        }
        sectionsKey.sections.append(std::move(drawn));
    }
    m_fontSize = panelFontSize;
    m_notes.update(this, m_layout, app, panelFontSize, density, RunningAppsVerticalList::horizontalOverhang,
                   notesSectionHooks(m_state, m_tabRows),
                   m_tabRows ? m_tabRows->listState().previewHighlightID : std::optional<QString>());
    if (sectionsKey != m_sectionsKey) {
        m_sectionsKey = std::move(sectionsKey);
        buildSections(block, groups, panelFontSize, density);
        updateTabLists(block, panelFontSize, density);
        updateConversationRows(block, panelFontSize, density);
        return;
    }
    // Same rows: they keep their widgets and take the windows' current records.
    qsizetype next = 0;
    for (const auto& section : block.sections) {
        if (!section.window || section.rowsWithheld)
            continue;
        if (next < m_windowRows.size())
            m_windowRows[next++].window = *section.window;
    }
    updateTabLists(block, panelFontSize, density);
    updateConversationRows(block, panelFontSize, density);
}

void RunningAppListRow::setConversationState(DivedSidebarViewState* state)
{
    if (state == m_conversationState)
        return;
    m_conversationState = state;
    m_sectionsKey.reset();
}

DivedSidebarRowsView* RunningAppListRow::conversationRows() const
{
    for (const QString& id : m_sectionIDs)
        if (DivedSidebarRowsView* rows = m_conversationRows.value(id))
            return rows;
    return nullptr;
}

void RunningAppListRow::updateConversationRows(const RunningAppsListBlock& block, double panelFontSize,
                                               RunningChildListDensity density)
{
    if (m_conversationRows.isEmpty())
        return;
    const DivedSidebarRowActions actions = conversationRowActions(m_state, m_tabRows);
    const QList<RunningAppInfo> apps = m_state ? m_state->runningApps() : QList<RunningAppInfo>();
    for (const auto& section : block.sections) {
        DivedSidebarRowsView* rows = m_conversationRows.value(section.groupID);
        if (!rows)
            continue;
        rows->setActions(actions);
        rows->setProjects(section.conversationProjects, panelFontSize, density);
        rows->setCurrentContext(m_activeWindowID, apps);
    }
}

void RunningAppListRow::updateTabLists(const RunningAppsListBlock& block, double panelFontSize,
                                       RunningChildListDensity density)
{
    if (m_tabLists.isEmpty())
        return;
    const QFont font = QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(panelFontSize));
    const auto capability = VerticalRunningAppPolicy::browserTabMoveCapability(m_app.bundleIdentifier, m_app.bundleURL);
    for (const auto& section : block.sections) {
        BrowserTabListView* list = m_tabLists.value(section.groupID);
        if (!list || !section.window)
            continue;
        if (section.chromeWindow)
            list->setChrome(*section.chromeWindow, m_app, *section.window, density, font);
        else if (section.genericWindow)
            list->setGeneric(*section.genericWindow, *section.window, capability, m_app, density, font);
    }
}

void RunningAppListRow::buildSections(const RunningAppsListBlock& block, const QList<PanelListGroup>& groups,
                                      double panelFontSize, RunningChildListDensity density)
{
    ++m_sectionBuilds;
    auto* sectionsLayout = static_cast<QVBoxLayout*>(m_sections->layout());
    while (QLayoutItem* item = sectionsLayout->takeAt(0)) {
        retireWidget(item->widget()); // a row inside may be handling the click that rebuilt it
        delete item;
    }
    m_windowRows.clear();
    m_tabLists.clear();
    m_conversationRows.clear();
    m_sectionIDs.clear();
    m_headerIDs.clear();

    const int overhang = RunningAppsVerticalList::horizontalOverhang;
    const int inset = int(RunningAppsListModel::verticalWindowSectionInset);
    const QFont rowFont = QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(panelFontSize));
    for (const auto& section : block.sections) {
        // The section: its header (when shown) right on top of its content.
        auto* sectionWidget = new QWidget(m_sections);
        sectionWidget->setObjectName(section.groupID);
        auto* sectionLayout = new QVBoxLayout(sectionWidget);
        sectionLayout->setContentsMargins(0, int(section.topPadding), 0, 0);
        sectionLayout->setSpacing(0);
        if (section.showsHeader) {
            auto header = std::find_if(groups.begin(), groups.end(),
                                       [&](const PanelListGroup& group) { return group.id == section.groupID; });
            PanelListGroup group = header != groups.end() ? *header : PanelListGroup{section.groupID, m_app.id};
            if (group.help.isEmpty())
                group.help = m_app.name;
            // The header reaches the overhang on both sides; its label keeps the same padding inside.
            auto* headerWidget = new PanelGroupHeader(group, m_app, panelFontSize, m_groupDrag, m_headerHooks, sectionWidget);
            sectionLayout->addWidget(headerWidget);
            // Lets the scroll spy find the header.
            new PanelGroupHeaderAnchor(section.groupID, headerWidget);
            m_headerIDs.append(section.groupID);
        }
        auto* content = new SectionContent(sectionWidget);
        content->setObjectName(QStringLiteral("sectionContent"));
        auto* contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(overhang, inset, overhang, inset);
        contentLayout->setSpacing(int(RunningAppsListModel::windowItemSpacing(density)));
        if (section.window && !section.rowsWithheld) {
            auto* windowRow = new ElidedLabel(section.window->title.isEmpty() ? m_app.name : section.window->title, content);
            windowRow->setObjectName(QStringLiteral("windowRow"));
            windowRow->setFont(rowFont);
            windowRow->setMinimumHeight(int(RunningAppsListModel::windowRowMinHeight(density)));
            windowRow->setContentsMargins(int(RunningAppsMetrics::windowRowIconSize + RunningAppsMetrics::titleGap), 0, 0, 0);
            windowRow->setCursor(Qt::PointingHandCursor);
            windowRow->installEventFilter(this);
            quaymarkTip(windowRow, windowRow->text());
            m_windowRows.append({windowRow, *section.window});
            if (m_state)
                m_state->windowRowBuilt(*windowRow, m_app, *section.window);
            // Clicks and drags of the row go through its drag layer.
            WindowRowDrag::overlay(m_state, *section.window, windowRow->text(), rowFont).install(windowRow);
            contentLayout->addWidget(windowRow);
            if (section.treelessHint) {
                // Where the tabs would stand: why there are none and what the user can do.
                auto* hint = new QLabel(*section.treelessHint, content);
                hint->setObjectName(QStringLiteral("treelessWindowHint"));
                hint->setFont(rowFont);
                hint->setWordWrap(true);
                hint->setForegroundRole(QPalette::PlaceholderText);
                hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
                hint->setContentsMargins(int(RunningAppsMetrics::windowRowIconSize + RunningAppsMetrics::titleGap), 0, 0, 0);
                contentLayout->addWidget(hint);
            }
            if (section.chromeWindow || section.genericWindow) {
                auto* tabList = new BrowserTabListView(m_tabRows, content);
                BrowserTabDragInstall::install(tabList, m_tabRows);
                m_tabLists.insert(section.groupID, tabList);
                contentLayout->addWidget(tabList);
            }
        }
        sectionLayout->addWidget(content);
        if (section.showsDivedContent && m_conversationState && m_state) {
            // The conversation rows follow the window row at the rows' spacing, or take the
            // section's inset when there is none; they reach the overhang for their backgrounds.
            const bool hasRows = contentLayout->count() > 0;
            const int spacing = int(RunningAppsListModel::windowItemSpacing(density));
            contentLayout->setContentsMargins(overhang, hasRows ? inset : 0, overhang, 0);
            auto* rows = new DivedSidebarRowsView(m_conversationState, m_state->scheduler(), sectionWidget);
            rows->layout()->setContentsMargins(overhang, hasRows ? spacing : inset, overhang, inset);
            m_conversationRows.insert(section.groupID, rows);
            sectionLayout->addWidget(rows);
            if (!hasRows)
                content->hide();
        }
        sectionsLayout->addWidget(sectionWidget);
        m_sectionIDs.append(section.groupID);
    }
    applyActiveWindow();
}

QList<BrowserTabListView*> RunningAppListRow::tabLists() const
{
    QList<BrowserTabListView*> lists;
    for (const QString& id : m_sectionIDs)
        if (BrowserTabListView* list = m_tabLists.value(id))
            lists.append(list);
    return lists;
}

QList<QWidget*> RunningAppListRow::chromeTabRows() const
{
    QList<QWidget*> rows;
    for (BrowserTabListView* list : tabLists())
        if (list->isChrome())
            for (BrowserTabRow* row : list->rows())
                rows.append(row);
    return rows;
}

QList<QWidget*> RunningAppListRow::genericTabRows() const
{
    QList<QWidget*> rows;
    for (BrowserTabListView* list : tabLists())
        if (!list->isChrome())
            for (BrowserTabRow* row : list->rows())
                rows.append(row);
    return rows;
}

bool RunningAppListRow::isActiveTabRow(const QWidget* row)
{
    const auto* tab = qobject_cast<const BrowserTabRow*>(row);
    return tab && tab->isActiveTab();
}

void RunningAppListRow::setGroupHeaders(RunningAppsGroupDrag* drag, const PanelGroupHeaderHooks& hooks)
{
    m_groupDrag = drag;
    m_headerHooks = hooks;
    m_sectionsKey.reset(); // the headers are made again with the next update
}

void RunningAppListRow::setActiveWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeWindowID)
        return;
    m_activeWindowID = windowID;
    applyActiveWindow();
}

void RunningAppListRow::applyActiveWindow()
{
    for (const auto& row : std::as_const(m_windowRows)) {
        const bool current = m_activeWindowID && *m_activeWindowID == row.window.id;
        if (row.widget->property(kCurrentRowProperty).toBool() == current)
            continue;
        row.widget->setProperty(kCurrentRowProperty, current);
        if (QWidget* content = row.widget->parentWidget())
            content->update();
    }
    if (!m_conversationRows.isEmpty()) {
        const QList<RunningAppInfo> apps = m_state ? m_state->runningApps() : QList<RunningAppInfo>();
        for (DivedSidebarRowsView* rows : std::as_const(m_conversationRows))
            rows->setCurrentContext(m_activeWindowID, apps);
    }
}

QWidget* RunningAppListRow::section(const QString& groupID) const
{
    return m_sections->findChild<QWidget*>(groupID, Qt::FindDirectChildrenOnly);
}

QList<QWidget*> RunningAppListRow::windowRows() const
{
    QList<QWidget*> rows;
    for (const auto& row : m_windowRows)
        rows.append(row.widget);
    return rows;
}

QList<quint32> RunningAppListRow::currentWindowIDs() const
{
    QList<quint32> ids;
    for (const auto& row : m_windowRows)
        if (row.widget->property(kCurrentRowProperty).toBool())
            ids.append(row.window.id);
    return ids;
}

bool RunningAppListRow::isHovered(const QWidget* row)
{
    return row && row->property(kHoveredRowProperty).toBool();
}

bool RunningAppListRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            widget->setProperty(kHoveredRowProperty, event->type() == QEvent::Enter);
            // A window row's background is drawn by its section.
            if (QWidget* content = widget->parentWidget())
                content->update();
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint())) {
            for (const auto& row : std::as_const(m_windowRows)) {
                if (row.widget != widget)
                    continue;
                if (m_state)
                    m_state->activate(row.window);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Vertical list -------------------------------------------------------------------------------

RunningAppsVerticalList::RunningAppsVerticalList(RunningAppsListModel* model, RunningAppsState* state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    m_panelFontSize.setOwner(this);
    m_navigator = &PanelListNavigator::shared();
    m_rowFrames = &TabRowFrameRegistry::shared();
    m_tabRowsController = new BrowserTabRowsController(state, this);
    m_conversationState = new DivedSidebarViewState(nullptr, this);
    m_layout = new RowMotionLayout(this, [this] {
        if (m_motion)
            m_motion->place();
    });
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(int(RunningAppsListModel::verticalAppGroupSpacing));
    m_layout->addStretch(1);
    m_motion = new VerticalListRowMotion(m_layout, this);
    connect(m_motion, &VerticalListRowMotion::finished, this, &RunningAppsVerticalList::contentMotionFinished);
    if (m_model) {
        connect(m_model, &RunningAppsListModel::listChanged, this,
                [this](const QStringList&, bool orderChanged) { apply(orderChanged); });
        apply(true);
    }
    m_panelFontSize.observe(this, [this] { apply(false); });
    connect(m_navigator, &PanelListNavigator::renderLimitChanged, this, [this] { apply(false); });
}

QStringList RunningAppsVerticalList::rowIDs() const
{
    return m_order;
}

RunningAppListRow* RunningAppsVerticalList::row(const QString& appID) const
{
    return m_rows.value(appID);
}

void RunningAppsVerticalList::setGroupHeaders(RunningAppsGroupDrag* drag, PanelGroupHeaderHooks hooks)
{
    m_groupDrag = drag;
    m_headerHooks = std::move(hooks);
    for (RunningAppListRow* row : std::as_const(m_rows))
        row->setGroupHeaders(drag, m_headerHooks);
    apply(false);
}

PanelGroupHeader* RunningAppsVerticalList::groupHeader(const QString& groupID) const
{
    for (RunningAppListRow* row : m_rows)
        if (QWidget* section = row->section(groupID))
            if (auto* header = section->findChild<PanelGroupHeader*>(QStringLiteral("groupHeader")))
                return header;
    return nullptr;
}

void RunningAppsVerticalList::setActiveWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeWindowID)
        return;
    m_activeWindowID = windowID;
    for (RunningAppListRow* row : std::as_const(m_rows))
        row->setActiveWindowID(windowID);
    m_tabRowsController->setActiveWindowID(windowID);
}

bool RunningAppsVerticalList::isContentMoving() const
{
    return m_motion->hasRowsInMotion();
}

void RunningAppsVerticalList::apply(bool orderChanged)
{
    if (!m_model)
        return;
    BrowserTabListModel::SignatureSources sources;
    sources.visibleWindows = [this](const RunningAppInfo& app) {
        return RunningAppsListModel::visibleWindows(app, m_model->inputs().mountedVolumes);
    };
    sources.windowOrder = m_model->inputs().windowOrder;
    sources.chromeTabs = m_model->content().chromeTabs;
    sources.genericTabs = m_model->content().genericTabs;
    const QStringList signature = BrowserTabListModel::verticalLayoutSignature(m_model->unlockedApps(), sources);
    const bool signatureChanged = m_shownSignature && *m_shownSignature != signature;
    m_shownSignature = signature;
    // Where the rows are seen before the change: the rows that stay slide from there.
    const QHash<QWidget*, int> seenTops = signatureChanged ? m_motion->seenTops() : QHash<QWidget*, int>{};
    const double fontSize = m_panelFontSize.value();
    const RunningChildListDensity density = m_model->inputs().density;
    const int limit = m_navigator ? m_navigator->renderLimit() : PanelListNavigator::unlimited;
    QStringList order;
    for (const auto& block : m_model->blocks()) {
        if (order.size() >= limit)
            break;
        order.append(block.appID);
    }

    const QSet<QString> listed(order.begin(), order.end());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            if (m_rowFrames)
                m_rowFrames->unregisterRow(it.key(), it.value());
            retireWidget(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // Each row looks up the headers of its own groups only.
    QHash<QString, QList<PanelListGroup>> groupsByApp;
    for (const PanelListGroup& group : m_model->groups())
        groupsByApp[group.appID].append(group);
    // Every row takes its current records (a relaunch keeps the id but not the process).
    for (const auto& block : m_model->blocks()) {
        if (!listed.contains(block.appID))
            continue;
        const auto* app = m_model->app(block.appID);
        if (!app)
            continue;
        RunningAppListRow* row = m_rows.value(block.appID);
        if (!row) {
            row = new RunningAppListRow(m_state, m_tabRowsController, this);
            row->setObjectName(block.appID);
            row->setActiveWindowID(m_activeWindowID);
            row->setConversationState(m_conversationState);
            row->setGroupHeaders(m_groupDrag, m_headerHooks);
            m_rows.insert(block.appID, row);
            if (m_rowFrames)
                m_rowFrames->registerRow(block.appID, row);
            ++m_rowBuilds;
            orderChanged = true;
        }
        row->update(*app, block, groupsByApp.value(block.appID), fontSize, density);
    }
    if (orderChanged || order != m_order) {
        // Only rows out of place move: a row removed from the middle leaves the others in order.
        int position = 0;
        for (const QString& id : order) {
            RunningAppListRow* row = m_rows.value(id);
            if (!row)
                continue;
            QLayoutItem* item = m_layout->itemAt(position);
            if (!item || item->widget() != row) {
                m_layout->removeWidget(row);
                m_layout->insertWidget(position, row);
            }
            ++position;
        }
    }
    m_order = order;
    if (!signatureChanged)
        return;
    // A row removal covers the list with its own transition: the rows then land at once.
    if (isVisible()
        && BrowserTabListModel::animates(m_tabRowsController->removalTransition().isRunning(),
                                         QuaymarkMotion::panelAnimationEnabled(), QuaymarkMotion::reduceMotion()))
        m_motion->start(seenTops);
    else
        m_motion->stop();
}

} // namespace quaymark
