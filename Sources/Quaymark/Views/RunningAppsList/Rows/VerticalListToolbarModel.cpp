#include "Views/RunningAppsList/Rows/VerticalListToolbarModel.hpp"

#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace VerticalListToolbarRules {

std::optional<QString> activeTimeFilterGroupID(const std::optional<QString>& filter,
                                               const QList<PanelListGroup>& contentGroups)
{
    if (!filter)
        return std::nullopt;
    const bool present = std::ranges::any_of(contentGroups, [&](const PanelListGroup& g) { return g.id == *filter; });
    return present ? filter : std::nullopt;
}

std::optional<QString> activeClosedFilterID(const std::optional<QString>& filter,
                                            const QList<PanelClosedFilterOption>& options)
{
    if (!filter)
        return std::nullopt;
    const bool present = std::ranges::any_of(options, [&](const PanelClosedFilterOption& o) { return o.id == *filter; });
    return present ? filter : std::nullopt;
}

TrayGeometry trayGeometry(int cellCount, double width, bool isTimeMode)
{
    TrayGeometry geometry;
    geometry.trailingReserve = isTimeMode ? 22 : 0;
    geometry.separatorWidth = isTimeMode ? 9 : 0;
    geometry.leadingPadding = isTimeMode ? 0 : -TrayGeometry::outset;
    const double available = std::max(width - geometry.trailingReserve - geometry.separatorWidth, 0.0);
    geometry.scrollWidth = std::min(available, std::max(cellCount, 0) * segmentWidth);
    return geometry;
}

std::optional<int> dragIndex(double pointerX, double rowLeft, int count)
{
    if (count <= 0 || !std::isfinite(pointerX) || !std::isfinite(rowLeft))
        return std::nullopt;
    const double cells = std::trunc((pointerX - rowLeft) / segmentWidth);
    return int(std::clamp(cells, 0.0, double(count - 1)));
}

DragMove dragMoved(const QStringList& order, const QString& dragged, double pointerX, double rowLeft,
                   const QHash<QString, QString>& appOf, bool siblingMovesPaused)
{
    DragMove result{std::nullopt, siblingMovesPaused};
    const auto index = dragIndex(pointerX, rowLeft, int(order.size()));
    if (!index)
        return result;
    const QString& target = order.at(*index);
    if (target == dragged) {
        result.siblingMovesPaused = false;
        return result;
    }
    auto moved = RunningAppsBarOrder::afterMove(order, dragged, target, appOf, siblingMovesPaused);
    if (!moved)
        return result;
    // Both in no application, or both in the same one.
    const auto targetApp = appOf.constFind(target);
    const auto draggedApp = appOf.constFind(dragged);
    const bool targetHasApp = targetApp != appOf.cend();
    const bool draggedHasApp = draggedApp != appOf.cend();
    result.siblingMovesPaused = targetHasApp != draggedHasApp || (targetHasApp && *targetApp != *draggedApp);
    result.order = std::move(moved);
    return result;
}

QHash<QString, QString> appOfGroups(const QList<PanelListGroup>& groups)
{
    QHash<QString, QString> result;
    for (const auto& group : groups)
        if (!result.contains(group.id))
            result.insert(group.id, group.appID);
    return result;
}

QStringList ids(const QList<PanelListGroup>& groups)
{
    QStringList result;
    result.reserve(groups.size());
    for (const auto& group : groups)
        result.append(group.id);
    return result;
}

Selection selectionFor(const PanelListGroup& group, bool isTimeMode)
{
    if (!group.hasContent)
        return Selection::activate;
    return isTimeMode ? Selection::filter : Selection::scroll;
}

std::optional<QString> toggledFilter(const std::optional<QString>& current, const QString& groupID)
{
    if (current == groupID)
        return std::nullopt;
    return groupID;
}

} // namespace VerticalListToolbarRules

VerticalListToolbarLayout VerticalListToolbarLayout::derive(const VerticalListToolbarInputs& inputs)
{
    using namespace VerticalListToolbarRules;
    VerticalListToolbarLayout layout;
    for (const auto& group : inputs.groups)
        if (group.hasContent)
            layout.contentGroups.append(group);
    layout.timeFilter = activeTimeFilterGroupID(inputs.timeFilterGroupID, layout.contentGroups);
    if (inputs.isShowingClosed) {
        layout.closedOptions = inputs.closedOptions;
        layout.activeFilter = activeClosedFilterID(inputs.closedFilterID, layout.closedOptions);
        layout.itemCount = int(layout.closedOptions.size());
    } else {
        layout.activeFilter = layout.timeFilter;
        layout.itemCount = int(layout.contentGroups.size());
    }
    if (!inputs.barOrderDraft) {
        layout.barGroups = layout.contentGroups;
    } else {
        for (const QString& id : *inputs.barOrderDraft) {
            const auto found = std::ranges::find_if(layout.contentGroups,
                                                    [&](const PanelListGroup& g) { return g.id == id; });
            if (found != layout.contentGroups.end())
                layout.barGroups.append(*found);
        }
    }
    layout.trayOpen = layout.itemCount >= 2
                   && (inputs.isBarExpanded || (!inputs.isShowingClosed && inputs.draggedBarGroupID.has_value()));
    if (inputs.isTimeMode)
        layout.currentID = layout.timeFilter;
    else if (inputs.spySelectedGroupID)
        layout.currentID = inputs.spySelectedGroupID;
    else if (!layout.contentGroups.isEmpty())
        layout.currentID = layout.contentGroups.first().id;

    layout.showsClosedButton = inputs.isTimeMode && !layout.trayOpen
                            && (inputs.isBarHovering || inputs.isShowingClosed || inputs.isClosedPulseVisible);
    layout.showsFilterButton = layout.itemCount >= 2 && inputs.isTimeMode
                            && (inputs.isBarHovering || layout.trayOpen || layout.activeFilter.has_value());
    layout.showsTitle = inputs.isShowingClosed;
    layout.centreOpacity = layout.trayOpen ? 0 : 1;
    layout.centreTakesClicks = !layout.trayOpen && !layout.showsTitle;
    layout.hoverInset = layout.trayOpen ? 0 : 5;
    if (inputs.isShowingClosed)
        layout.trayCellCount = int(layout.closedOptions.size()) + 1;
    else
        layout.trayCellCount = int(layout.barGroups.size()) + (inputs.isTimeMode ? 1 : 0);
    return layout;
}

} // namespace quaymark
