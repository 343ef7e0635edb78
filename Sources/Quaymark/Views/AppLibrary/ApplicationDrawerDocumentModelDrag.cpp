#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include "Layout/IconGridGeometry.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

#include <QPixmap>

#include <algorithm>

// The drawer document's drags, drops and flights.

namespace quaymark {

namespace {
using Role = ApplicationDrawerSection::Role;
} // namespace

// Drags --------------------------------------------------------------------------------------

std::optional<QString> ApplicationDrawerDocumentModel::pinnedTwinID(const LaunchpadAppInfo& app) const
{
    if (isPinnedLinkID(app.id))
        return std::nullopt;
    const ApplicationDrawerSection* pinned = firstSection(Role::pinned);
    if (!pinned)
        return std::nullopt;
    const QString path = appPath(app);
    for (const auto& candidate : pinned->apps)
        if (appPath(candidate) == path)
            return candidate.id;
    return std::nullopt;
}

void ApplicationDrawerDocumentModel::resetGridMouseDown(const std::weak_ptr<int>& alive, const QString& sectionID)
{
    if (alive.expired())
        return;
    if (ApplicationDrawerSectionGrid* sectionGrid = grid(sectionID))
        sectionGrid->resetMouseDown();
}

void ApplicationDrawerDocumentModel::beginDrag(const LaunchpadAppInfo& pressedApp, int index, Role role,
                                               ApplicationDrawerSectionGrid& sectionGrid)
{
    // A copy: ending the drag still running re-feeds the grid that holds `pressedApp`.
    const LaunchpadAppInfo app = pressedApp;
    // A drag still running ends first: its end must not take the drag that starts here.
    dragController().cancelImmediately();

    std::optional<ApplicationDrawerGridApp> item;
    if (const auto found = m_itemsByID.constFind(app.id); found != m_itemsByID.constEnd())
        item = *found;
    else
        for (const auto& entry : sectionGrid.apps())
            if (entry.app.id == app.id) {
                item = entry;
                break;
            }
    if (!item || !m_host.gridHasWindow(sectionGrid)) {
        sectionGrid.resetMouseDown();
        return;
    }
    const QRectF frame =
        IconDragImage::frame(m_host.gridToScreen(sectionGrid, sectionGrid.iconRect(sectionGrid.rectForItem(index))));

    dragSession().publishLaunchpadAppDrag(
        LaunchpadAppDragPayload{app.id, app.name, app.bundleIdentifier, appPath(app)});
    const std::optional<LaunchpadAppDragPayload> payload = dragSession().launchpadAppPayload();
    if (!payload) {
        sectionGrid.resetMouseDown();
        return;
    }

    Drag drag;
    drag.item = *item;
    drag.source = role;
    drag.originIndex = index;
    if (role == Role::pinned) {
        drag.pinnedID = app.id;
        drag.target = Target{Role::pinned, index};
    } else {
        drag.pinnedID = pinnedTwinID(app);
        if (role == Role::all)
            drag.target = Target{Role::all, index};
    }
    m_drag = drag;
    refreshDragDisplay();

    IconDragController& controller = dragController();
    const QPixmap image = QPixmap::fromImage(sectionGrid.dragImage(app));
    m_host.hideAppNameTooltip();
    const QPointF pointer = m_host.pointerOnScreen();
    const QPointF grab(frame.width() > 0 ? (pointer.x() - frame.left()) / frame.width() : 0.5,
                       frame.height() > 0 ? (pointer.y() - frame.top()) / frame.height() : 0.5);
    const std::weak_ptr<int> alive = m_alive;
    QString sectionID;
    for (const auto& [id, owned] : m_grids)
        if (owned.get() == &sectionGrid)
            sectionID = id;
    IconDragController::Session session;
    session.item = IconDragItem::quickApp(*payload);
    session.originFrame = frame;
    session.baseSize = frame.size();
    session.grabPoint = grab;
    session.onFlyBack = [this, alive] {
        if (alive.expired() || !m_drag)
            return;
        if (m_drag->source == Role::pinned || m_drag->source == Role::all)
            setDragTarget(Target{*m_drag->source, m_drag->originIndex});
        else
            setDragTarget(std::nullopt);
    };
    session.onEnd = [this, alive, sectionID](bool committed) {
        if (alive.expired())
            return;
        resetGridMouseDown(alive, sectionID);
        endDrag(committed);
    };
    controller.session = session;
    IconDragController::setDragging(true);
    controller.showWindow(image, frame, std::nullopt);
    controller.startTracking();
    controller.moved(pointer);
}

void ApplicationDrawerDocumentModel::endDrag(bool committed)
{
    if (!m_drag)
        return;
    const Drag drag = *std::exchange(m_drag, std::nullopt);
    dragSession().finishLaunchpadAppDrag();
    if (committed && drag.source == Role::pinned && !drag.target) {
        const QString id = drag.item.app.id;
        replaceApps(Role::pinned, [&id](QList<LaunchpadAppInfo> apps) {
            apps.removeIf([&id](const LaunchpadAppInfo& app) { return app.id == id; });
            return apps;
        });
    }
    for (const auto& entry : m_sectionLayouts)
        if (ApplicationDrawerSectionGrid* sectionGrid = grid(entry.section.id))
            refeed(*sectionGrid, entry.section, {});
    relayout();
}

std::optional<ApplicationDrawerDocumentModel::Target> ApplicationDrawerDocumentModel::dragTarget(QPointF point) const
{
    if (!m_drag)
        return std::nullopt;
    const auto found = std::find_if(m_sectionLayouts.begin(), m_sectionLayouts.end(),
                                    [&point](const SectionLayout& entry) { return entry.bandRect.contains(point); });
    if (found == m_sectionLayouts.end() || !grid(found->section.id))
        return std::nullopt;
    const IconGridGeometry geometry(std::max(m_value.columnCount, 1), m_value.itemWidth, m_value.itemHeight,
                                    m_value.columnSpacing, m_value.rowSpacing);
    const QPointF relative = point - found->gridRect.topLeft();
    const qsizetype count = found->section.apps.size();
    switch (found->section.role) {
    case Role::all:
        if (m_drag->source != Role::all)
            return std::nullopt;
        return Target{Role::all, int(geometry.slot(relative, count))};
    case Role::pinned:
        return Target{Role::pinned, int(geometry.slot(relative, m_drag->pinnedID ? count : count + 1))};
    default:
        return std::nullopt;
    }
}

void ApplicationDrawerDocumentModel::setDragTarget(const std::optional<Target>& target)
{
    if (!m_drag || m_drag->target == target)
        return;
    m_drag->target = target;
    refreshDragDisplay();
}

void ApplicationDrawerDocumentModel::refreshDragDisplay()
{
    bool heightChanged = false;
    for (const auto& entry : m_sectionLayouts) {
        if (entry.section.role != Role::pinned && entry.section.role != Role::all)
            continue;
        ApplicationDrawerSectionGrid* sectionGrid = grid(entry.section.id);
        if (!sectionGrid)
            continue;
        refeed(*sectionGrid, entry.section, {});
        if (!heightChanged && gridHeight(entry.section) != entry.gridRect.height())
            heightChanged = true;
    }
    if (heightChanged)
        relayout();
}

void ApplicationDrawerDocumentModel::replaceApps(Role role,
                                                 const std::function<QList<LaunchpadAppInfo>(QList<LaunchpadAppInfo>)>& transform)
{
    for (auto& section : m_sections) {
        if (section.role != role)
            continue;
        section.apps = transform(section.apps);
        for (auto& entry : m_sectionLayouts)
            if (entry.section.role == role) {
                entry.section = section;
                break;
            }
        return;
    }
}

bool ApplicationDrawerDocumentModel::beginIncomingDrag(const QString& key)
{
    const std::optional<LaunchpadAppInfo> app = m_value.dockTileApp ? m_value.dockTileApp(key) : std::nullopt;
    if (!app)
        return false;
    Drag drag;
    drag.item = ApplicationDrawerGridApp{*app, std::nullopt, false, false};
    drag.dockKey = key;
    drag.pinnedID = pinnedTwinID(*app);
    m_drag = drag;
    return true;
}

void ApplicationDrawerDocumentModel::cancelIncomingDrag()
{
    if (!m_drag || m_drag->source)
        return;
    m_drag.reset();
    refreshDragDisplay();
}

// Drop zone ----------------------------------------------------------------------------------

QWidget* ApplicationDrawerDocumentModel::iconDropWindow() const
{
    QWidget* parent = m_host.gridParent();
    return parent ? parent->window() : nullptr;
}

std::optional<QRectF> ApplicationDrawerDocumentModel::iconDropFrameOnScreen() const
{
    return m_host.visibleFrameOnScreen();
}

std::optional<QSizeF> ApplicationDrawerDocumentModel::iconDragDisplaySize(const IconDragItem&) const
{
    return std::nullopt;
}

void ApplicationDrawerDocumentModel::iconDragMoved(const IconDragItem& item, QPointF screenPoint)
{
    const std::optional<QPointF> point = m_host.screenToDocument(screenPoint);
    if (!point)
        return;
    if (!m_drag && (item.kind != IconDragItem::Kind::dockTile || !beginIncomingDrag(item.key)))
        return;
    setDragTarget(dragTarget(*point));
}

void ApplicationDrawerDocumentModel::iconDragExited(const IconDragItem&)
{
    if (!m_drag)
        return;
    if (!m_drag->source) {
        m_drag.reset();
        refreshDragDisplay();
        return;
    }
    setDragTarget(std::nullopt);
}

std::optional<IconDrop> ApplicationDrawerDocumentModel::iconDragDropped(const IconDragItem& item, QPointF screenPoint)
{
    iconDragMoved(item, screenPoint);
    if (!m_drag || !m_drag->target)
        return std::nullopt;
    const Target target = *m_drag->target;
    const SectionLayout* targetLayout = layout(target.role);
    ApplicationDrawerSectionGrid* sectionGrid = targetLayout ? grid(targetLayout->section.id) : nullptr;
    if (!sectionGrid || !m_host.gridHasWindow(*sectionGrid))
        return std::nullopt;
    const QRectF landing = m_host.gridToScreen(*sectionGrid, sectionGrid->iconRect(sectionGrid->rectForItem(target.index)));
    QList<LaunchpadAppInfo> apps;
    QStringList ids;
    for (const auto& entry : displayedItems(targetLayout->section)) {
        apps.append(entry.app);
        ids.append(entry.app.id);
    }
    const std::weak_ptr<int> alive = m_alive;
    const auto setApps = [apps](QList<LaunchpadAppInfo>) { return apps; };
    std::function<void()> commit;
    if (target.role == Role::all) {
        commit = [this, alive, setApps, ids] {
            if (alive.expired())
                return;
            replaceApps(Role::all, setApps);
            if (m_value.commitAllOrder)
                m_value.commitAllOrder(ids);
        };
    } else if (target.role == Role::pinned && !m_drag->pinnedID) {
        const std::optional<QString> beforeID =
            target.index + 1 < ids.size() ? std::optional(ids[target.index + 1]) : std::nullopt;
        const std::optional<QString> dockKey = m_drag->dockKey;
        const ApplicationDrawerGridApp item = m_drag->item;
        commit = [this, alive, setApps, beforeID, dockKey, item] {
            if (alive.expired())
                return;
            replaceApps(Role::pinned, setApps);
            // The new pin keeps its cell until the host's next update brings it.
            if (!m_itemsByID.contains(item.app.id))
                m_itemsByID.insert(item.app.id, item);
            if (dockKey) {
                if (m_value.pinDockTile)
                    m_value.pinDockTile(*dockKey, beforeID);
                cancelIncomingDrag();
            } else if (m_value.pinApp) {
                m_value.pinApp(item.app, beforeID);
            }
        };
    } else if (target.role == Role::pinned) {
        commit = [this, alive, setApps, ids] {
            if (alive.expired())
                return;
            replaceApps(Role::pinned, setApps);
            if (m_value.commitPinnedOrder)
                m_value.commitPinnedOrder(ids);
            cancelIncomingDrag();
        };
    } else {
        return std::nullopt;
    }
    return IconDrop{landing, commit};
}

// Flights ------------------------------------------------------------------------------------

void ApplicationDrawerDocumentModel::flyPendingPin()
{
    if (m_drag || !IconFlight::hasPendingPin())
        return;
    const SectionLayout* pinnedLayout = layout(Role::pinned);
    ApplicationDrawerSectionGrid* pinnedGrid = pinnedLayout ? grid(pinnedLayout->section.id) : nullptr;
    if (!pinnedGrid)
        return;
    QStringList paths;
    for (const auto& app : pinnedLayout->section.apps)
        paths.append(appPath(app));
    const std::optional<IconFlight::Source> source = IconFlight::takePendingPin(paths);
    if (!source || !source->path)
        return;
    const QString key = IconFlight::normalizedPath(*source->path);
    int index = -1;
    for (int i = 0; i < pinnedLayout->section.apps.size() && index < 0; ++i)
        if (IconFlight::normalizedPath(appPath(pinnedLayout->section.apps[i])) == key)
            index = i;
    if (index < 0 || !m_host.gridHasWindow(*pinnedGrid))
        return;
    const QRectF target = m_host.gridToScreen(*pinnedGrid, pinnedGrid->iconRect(pinnedGrid->rectForItem(index)));
    const std::optional<QRectF> dropFrame = iconDropFrameOnScreen();
    if (!dropFrame)
        return;
    const bool visible = dropFrame->contains(target.center());
    const QString appID = pinnedLayout->section.apps[index].id;
    QRectF end = target;
    if (visible) {
        m_flyingPinID = appID;
        refeedPinned();
    } else {
        end = QRectF(target.left(), dropFrame->top(), target.width(), target.height());
    }
    const std::weak_ptr<int> alive = m_alive;
    IconFlight::fly(source->image, source->frame, end, !visible, [this, alive, appID] {
        if (alive.expired() || m_flyingPinID != appID)
            return;
        m_flyingPinID.reset();
        refeedPinned();
    });
}

void ApplicationDrawerDocumentModel::vanishPendingUnpin(const QList<ApplicationDrawerSection>& next)
{
    // A record 1 s old or older is cleared by the read.
    const std::optional<IconFlight::PendingUnpin> target = IconFlight::pendingUnpinTarget();
    if (!target)
        return;
    const IconFlight::PendingUnpin pending = *target;
    const SectionLayout* pinnedLayout = layout(Role::pinned);
    ApplicationDrawerSectionGrid* pinnedGrid = pinnedLayout ? grid(pinnedLayout->section.id) : nullptr;
    if (!pinnedGrid)
        return;
    const auto matches = [&pending](const LaunchpadAppInfo& app) {
        return (pending.id && *pending.id == app.id)
               || (pending.path && *pending.path == IconFlight::normalizedPath(appPath(app)));
    };
    for (const auto& section : next)
        if (section.role == Role::pinned) {
            if (std::any_of(section.apps.begin(), section.apps.end(), matches))
                return;
            break;
        }
    IconFlight::clearPendingUnpin();
    if (m_drag)
        return;
    const QList<LaunchpadAppInfo>& previous = pinnedLayout->section.apps;
    const auto found = std::find_if(previous.begin(), previous.end(), matches);
    if (found == previous.end())
        return;
    const int index = int(found - previous.begin());
    const auto model = m_itemsByID.constFind(found->id);
    if (model == m_itemsByID.constEnd() || !m_host.gridHasWindow(*pinnedGrid))
        return;
    const QRectF rect = m_host.gridToScreen(*pinnedGrid, pinnedGrid->iconRect(pinnedGrid->rectForItem(index)));
    const std::optional<QRectF> dropFrame = iconDropFrameOnScreen();
    if (!dropFrame || !dropFrame->contains(rect.center()))
        return;
    m_vanishingPin = VanishingPin{*model, index};
    const LaunchpadAppInfo app = *found;
    IconFlight::fly(app.hasIcon() ? app.icon : pinnedGrid->dragImage(app), rect, std::nullopt, false, {});
    const std::weak_ptr<int> alive = m_alive;
    const QString appID = app.id;
    scheduler().after(seconds(kVanishSeconds), nullptr, [this, alive, appID] {
        if (alive.expired() || !m_vanishingPin || m_vanishingPin->item.app.id != appID)
            return;
        m_vanishingPin.reset();
        refreshDragDisplay();
    });
}

} // namespace quaymark
