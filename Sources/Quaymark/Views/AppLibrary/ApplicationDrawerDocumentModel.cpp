#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include "Models/StandardizedPath.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

namespace {

using Role = ApplicationDrawerSection::Role;

void insertClamped(QList<ApplicationDrawerGridApp>& items, int index, const ApplicationDrawerGridApp& item)
{
    items.insert(std::clamp<qsizetype>(index, 0, items.size()), item);
}

void removeID(QList<ApplicationDrawerGridApp>& items, const QString& id)
{
    items.removeIf([&id](const ApplicationDrawerGridApp& entry) { return entry.app.id == id; });
}

} // namespace

ApplicationDrawerDocumentModel::ApplicationDrawerDocumentModel(ApplicationDrawerDocumentHost& host,
                                                               ApplicationDrawerDocumentEnvironment environment)
    : m_host(host)
    , m_environment(std::move(environment))
{
}

ApplicationDrawerDocumentModel::~ApplicationDrawerDocumentModel()
{
    m_alive.reset();
    dragController().unregisterZone(this);
}

QString ApplicationDrawerDocumentModel::appPath(const LaunchpadAppInfo& app)
{
    return standardizedPath(app.appURL);
}

bool ApplicationDrawerDocumentModel::isPinnedLinkID(const QString& id)
{
    if (!id.startsWith(pinnedLinkPrefix))
        return false;
    return !QUuid::fromString(QStringView(id).mid(pinnedLinkPrefix.size())).isNull();
}

IconDragController& ApplicationDrawerDocumentModel::dragController() const
{
    return m_environment.dragController ? *m_environment.dragController : IconDragController::shared();
}

QuaymarkDragSession& ApplicationDrawerDocumentModel::dragSession() const
{
    return m_environment.dragSession ? *m_environment.dragSession : QuaymarkDragSession::shared();
}

Scheduler& ApplicationDrawerDocumentModel::scheduler()
{
    if (m_environment.scheduler)
        return *m_environment.scheduler;
    if (!m_ownScheduler)
        m_ownScheduler = std::make_unique<QtScheduler>();
    return *m_ownScheduler;
}

const ApplicationDrawerSection* ApplicationDrawerDocumentModel::firstSection(Role role) const
{
    for (const auto& section : m_sections)
        if (section.role == role)
            return &section;
    return nullptr;
}

const ApplicationDrawerDocumentModel::SectionLayout* ApplicationDrawerDocumentModel::layout(Role role) const
{
    for (const auto& entry : m_sectionLayouts)
        if (entry.section.role == role)
            return &entry;
    return nullptr;
}

ApplicationDrawerSectionGrid* ApplicationDrawerDocumentModel::grid(const QString& sectionID) const
{
    const auto found = m_grids.find(sectionID);
    return found == m_grids.end() ? nullptr : found->second.get();
}

bool ApplicationDrawerDocumentModel::isRecentExpandable() const
{
    const SectionLayout* recent = layout(Role::recent);
    return recent && recent->section.apps.size() > std::max(m_value.columnCount, 1);
}

ActionMenu ApplicationDrawerDocumentModel::blankMenu() const
{
    return m_value.makeBlankMenu ? m_value.makeBlankMenu() : ActionMenu{};
}

void ApplicationDrawerDocumentModel::noteScrollActivity() const
{
    if (m_value.noteScrollActivity)
        m_value.noteScrollActivity();
}

void ApplicationDrawerDocumentModel::toggleRecentExpansion() const
{
    if (m_value.toggleRecentExpansion)
        m_value.toggleRecentExpansion();
}

// Applying a value ---------------------------------------------------------------------------

void ApplicationDrawerDocumentModel::update(const ApplicationDrawerAppListView& value)
{
    vanishPendingUnpin(value.sections);

    QList<ApplicationDrawerSection> sections = value.sections;
    if (value.isRecentExpanded && m_environment.recentSubsections) {
        const QDateTime now = scheduler().clock().now();
        for (auto& section : sections)
            if (section.role == Role::recent)
                section.subsections = m_environment.recentSubsections(section.apps, section.id, now);
    }
    m_sections = sections;

    const bool selectionChanged = value.selectedAppID != m_value.selectedAppID;
    m_value = value;
    m_value.sections.clear();

    QHash<QString, ApplicationDrawerGridApp> items;
    for (const auto& section : m_sections)
        for (const auto& app : section.apps)
            if (!items.contains(app.id))
                items.insert(app.id, value.gridApp ? value.gridApp(app) : ApplicationDrawerGridApp{app, {}, false, false});
    if (m_drag && !items.contains(m_drag->item.app.id))
        items.insert(m_drag->item.app.id, m_drag->item);
    m_itemsByID = items;

    syncGrids();
    layoutForWidth(m_host.proposedWidth());

    if (selectionChanged && m_value.selectedAppID) {
        const QString& selected = *m_value.selectedAppID;
        for (const auto& section : m_sections) {
            ApplicationDrawerSectionGrid* sectionGrid = grid(section.id);
            if (!sectionGrid)
                continue;
            const QList<ApplicationDrawerGridApp> shown = sectionGrid->apps();
            for (int i = 0; i < shown.size(); ++i) {
                if (shown[i].app.id != selected)
                    continue;
                m_host.scrollGridRectToVisible(*sectionGrid, sectionGrid->rectForItem(i).adjusted(0, -8, 0, 8));
                break;
            }
        }
    }

    flyPendingPin();
}

void ApplicationDrawerDocumentModel::syncGrids()
{
    QSet<QString> ids;
    for (const auto& section : m_sections)
        ids.insert(section.id);
    for (auto it = m_grids.begin(); it != m_grids.end();)
        it = ids.contains(it->first) ? std::next(it) : m_grids.erase(it);
    for (const auto& section : m_sections) {
        auto found = m_grids.find(section.id);
        if (found == m_grids.end()) {
            if (!m_environment.makeGrid)
                continue;
            std::unique_ptr<ApplicationDrawerSectionGrid> made = m_environment.makeGrid(m_host.gridParent());
            if (!made)
                continue;
            found = m_grids.emplace(section.id, std::move(made)).first;
        }
        configure(*found->second, section);
    }
}

void ApplicationDrawerDocumentModel::configure(ApplicationDrawerSectionGrid& sectionGrid,
                                               const ApplicationDrawerSection& section)
{
    ApplicationDrawerSectionGridConfiguration configuration;
    configuration.groupID = section.id;
    configuration.allowsDrag = section.role != Role::running;
    configuration.subsections = section.subsections;
    configuration.itemWidth = m_value.itemWidth;
    configuration.itemHeight = m_value.itemHeight;
    configuration.columnCount = m_value.columnCount;
    configuration.columnSpacing = m_value.columnSpacing;
    configuration.rowSpacing = m_value.rowSpacing;
    configuration.iconSize = m_value.iconSize;
    configuration.showsTitle = m_value.showsTitle;
    configuration.titleFontSize = m_value.titleFontSize;
    configuration.tooltipFontSize = m_value.tooltipFontSize;
    configuration.tooltipMeasurementFontSize = m_value.tooltipMeasurementFontSize;
    configuration.selectedAppID = m_value.selectedAppID;
    configuration.tooltipText = m_value.tooltipText ? m_value.tooltipText
                                                    : [](const LaunchpadAppInfo& app, const QString&) { return app.name; };
    configuration.hoverActions = m_value.hoverActions;
    configuration.openApp = m_value.openApp ? m_value.openApp : [](const LaunchpadAppInfo&) { return true; };
    configuration.makeBlankMenu = m_value.makeBlankMenu;

    const std::weak_ptr<int> alive = m_alive;
    const QString sectionID = section.id;
    configuration.makeMenu = [this, alive, sectionID](const LaunchpadAppInfo& app) -> ActionMenu {
        if (alive.expired())
            return {};
        if (ApplicationDrawerSectionGrid* owner = grid(sectionID); owner && m_host.gridHasWindow(*owner)) {
            const QList<ApplicationDrawerGridApp> shown = owner->apps();
            for (int i = 0; i < shown.size(); ++i) {
                if (shown[i].app.id != app.id)
                    continue;
                const QRectF frame = m_host.gridToScreen(*owner, owner->iconRect(owner->rectForItem(i)));
                IconFlight::menuSource =
                    IconFlight::Source{app.id, appPath(app), frame, app.hasIcon() ? app.icon : owner->dragImage(app)};
                break;
            }
        }
        return m_value.makeMenu ? m_value.makeMenu(app, sectionID) : ActionMenu{};
    };
    const Role role = section.role;
    configuration.beginDrag = [this, alive, sectionID, role](const LaunchpadAppInfo& app, int index) {
        if (alive.expired())
            return;
        if (ApplicationDrawerSectionGrid* owner = grid(sectionID))
            beginDrag(app, index, role, *owner);
    };
    sectionGrid.configure(configuration);
    refeed(sectionGrid, section, m_value.removalAnimationAppIDs);
}

void ApplicationDrawerDocumentModel::refeed(ApplicationDrawerSectionGrid& sectionGrid,
                                            const ApplicationDrawerSection& section, const QSet<QString>& removalIDs)
{
    const QList<ApplicationDrawerGridApp> items = displayedItems(section);
    const ApplicationDrawerGridReorderFrames previous = sectionGrid.reorderFrames();
    sectionGrid.setActiveAppID(hiddenID(section));
    sectionGrid.updateApps(items, removalIDs, previous);
}

void ApplicationDrawerDocumentModel::refeedPinned()
{
    for (const auto& entry : m_sectionLayouts)
        if (entry.section.role == Role::pinned)
            if (ApplicationDrawerSectionGrid* sectionGrid = grid(entry.section.id)) {
                refeed(*sectionGrid, entry.section, {});
                return;
            }
}

// Layout -------------------------------------------------------------------------------------

void ApplicationDrawerDocumentModel::relayout()
{
    layoutForWidth(m_host.proposedWidth());
}

void ApplicationDrawerDocumentModel::layoutForWidth(double proposed)
{
    const double width = std::max(proposed, 1.0);
    const double headerHeight = m_host.headerLineHeight(m_value.headerFontSize) + 2;
    QList<SectionLayout> layouts;
    double y = 0;
    for (const auto& section : m_sections) {
        const QRectF headerRect(4, y + 3, std::max(width - 8, 1.0), headerHeight);
        const double height = gridHeight(section);
        const QRectF gridRect(4, headerRect.bottom() + m_value.headerSpacing, m_value.gridWidth, height);
        if (ApplicationDrawerSectionGrid* sectionGrid = grid(section.id))
            m_host.placeGrid(*sectionGrid, gridRect);
        const double band = height + headerHeight + m_value.headerSpacing + 6 + m_value.groupSpacing;
        layouts.append(SectionLayout{section, headerRect, gridRect, QRectF(0, y, width, band)});
        y += band;
    }
    if (!layouts.isEmpty())
        layouts.last().bandRect.setHeight(std::numeric_limits<double>::max() / 4);
    m_sectionLayouts = layouts;
    m_documentSize = QSizeF(width, y > 0 ? std::max(y - m_value.groupSpacing + 4, 1.0) : 1.0);
    m_host.documentLaidOut(m_documentSize);
    m_host.needsDisplay();
}

double ApplicationDrawerDocumentModel::gridHeight(const ApplicationDrawerSection& section) const
{
    const qsizetype count = displayedItems(section).size();
    const qsizetype columns = std::max(m_value.columnCount, 1);
    const auto heightOf = [this, columns](qsizetype items) {
        const qsizetype rows = (items + columns - 1) / columns;
        return double(rows) * m_value.itemHeight + double(std::max<qsizetype>(rows - 1, 0)) * m_value.rowSpacing;
    };
    if (section.subsections.isEmpty()) {
        const qsizetype rows = std::max<qsizetype>((count + columns - 1) / columns, section.role == Role::pinned ? 1 : 0);
        return double(rows) * m_value.itemHeight + double(std::max<qsizetype>(rows - 1, 0)) * m_value.rowSpacing;
    }
    double height = section.subsections.first().title.isEmpty() ? 0 : 8;
    const QList<ApplicationDrawerGridSubsectionInfo> visible = ApplicationDrawerGridSupplementaryLayout::visibleSubsections(section.subsections, int(count));
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (i > 0)
            height += 14;
        if (!visible[i].title.isEmpty())
            height += 22;
        if (visible[i].itemCount > 0)
            height += heightOf(visible[i].itemCount);
    }
    return height;
}

QList<ApplicationDrawerGridApp> ApplicationDrawerDocumentModel::baseItems(const ApplicationDrawerSection& section) const
{
    QList<LaunchpadAppInfo> apps = section.apps;
    if (section.role == Role::recent && !m_value.isRecentExpanded)
        apps = apps.mid(0, std::max(m_value.columnCount, 1));
    QList<ApplicationDrawerGridApp> items;
    for (const auto& app : apps)
        if (const auto found = m_itemsByID.constFind(app.id); found != m_itemsByID.constEnd())
            items.append(*found);
    return items;
}

QList<ApplicationDrawerGridApp> ApplicationDrawerDocumentModel::displayedItems(const ApplicationDrawerSection& section) const
{
    QList<ApplicationDrawerGridApp> items = baseItems(section);
    if (section.role == Role::pinned && m_vanishingPin) {
        const QString& id = m_vanishingPin->item.app.id;
        const bool present = std::any_of(items.begin(), items.end(), [&id](const auto& entry) { return entry.app.id == id; });
        if (!present) {
            if (m_vanishingPin->index <= items.size())
                items.insert(std::max(m_vanishingPin->index, 0), m_vanishingPin->item);
            else
                items.append(m_vanishingPin->item);
        }
    }
    if (!m_drag || !m_drag->target || m_drag->target->role != section.role)
        return items;
    const int index = m_drag->target->index;
    if (section.role == Role::all) {
        if (m_drag->source == Role::all) {
            removeID(items, m_drag->item.app.id);
            insertClamped(items, index, m_drag->item);
        }
    } else if (section.role == Role::pinned) {
        ApplicationDrawerGridApp placeholder = m_drag->item;
        if (m_drag->pinnedID) {
            const QString& pinnedID = *m_drag->pinnedID;
            const auto found = std::find_if(items.begin(), items.end(),
                                            [&pinnedID](const auto& entry) { return entry.app.id == pinnedID; });
            if (found != items.end())
                placeholder = *found;
        }
        removeID(items, placeholder.app.id);
        insertClamped(items, index, placeholder);
    }
    return items;
}

std::optional<QString> ApplicationDrawerDocumentModel::hiddenID(const ApplicationDrawerSection& section) const
{
    if (!m_drag) {
        if (section.role != Role::pinned)
            return std::nullopt;
        if (m_flyingPinID)
            return m_flyingPinID;
        if (m_vanishingPin)
            return m_vanishingPin->item.app.id;
        return std::nullopt;
    }
    if (section.role == Role::all)
        return m_drag->source == Role::all && m_drag->target && m_drag->target->role == Role::all
                   ? std::optional(m_drag->item.app.id)
                   : std::nullopt;
    if (section.role == Role::pinned) {
        if (m_drag->target && m_drag->target->role == Role::pinned)
            return m_drag->pinnedID ? m_drag->pinnedID : std::optional(m_drag->item.app.id);
        return m_drag->source == Role::pinned ? std::optional(m_drag->item.app.id) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace quaymark
