#include "Views/RunningAppsList/Tiles/RunningAppTileDrop.hpp"

#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"

#include <QSet>

namespace quaymark {

std::optional<RunningAppTileDrop::Session> RunningAppTileDrop::begin(const QString& appID, const QStringList& shownIDs)
{
    Session::Lists lists;
    lists.insert(appsSection, shownIDs);
    return Session::start(appID, appsSection, lists);
}

std::optional<QString> RunningAppTileDrop::targetForSlot(const QStringList& draft, const QString& draggedID, int slot)
{
    for (qsizetype i = std::max(slot, 0); i < draft.size(); ++i)
        if (draft[i] != draggedID)
            return draft[i];
    return std::nullopt;
}

bool RunningAppTileDrop::moveDraggedHorizontalApp(std::optional<Session>& reorder, int slot,
                                                  std::optional<QString>& dropTarget)
{
    if (!reorder)
        return false;
    const QStringList draft = reorder->draft().value(appsSection);
    const std::optional<QString> target = targetForSlot(draft, reorder->itemID(), slot);
    if (!reorder->preview(appsSection, target))
        return false;
    dropTarget = target;
    return true;
}

bool RunningAppTileDrop::acceptsDrag(const std::optional<QString>& draggedID, const std::optional<Session>& reorder,
                                     const QMimeData& data)
{
    if (!draggedID || !reorder)
        return false;
    const std::optional<QString> carried = QuaymarkDragProvider::runningAppString(data);
    return carried && *carried == *draggedID;
}

RunningAppTileDrop::CommitOutcome RunningAppTileDrop::commitRunningAppDrop(std::optional<Session>& reorder,
                                                                           const QStringList& latestIDs,
                                                                           const QStringList& savedOrder,
                                                                           const QList<RunningAppInfo>& runningApps)
{
    if (!reorder)
        return {};
    Session::Lists latest;
    latest.insert(appsSection, latestIDs);
    const auto result = reorder->commit(latest);
    if (!result || !result->contains(appsSection))
        return {};
    const QStringList dropped = result->value(appsSection);
    if (dropped == latestIDs)
        return {true, std::nullopt};
    return {true, withoutRepeats(RunningAppsListModel::mergedVerticalAppOrder(savedOrder, dropped, runningApps))};
}

QStringList RunningAppTileDrop::withoutRepeats(const QStringList& ids)
{
    QStringList result;
    result.reserve(ids.size());
    QSet<QString> seen;
    for (const auto& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result.append(id);
    }
    return result;
}

} // namespace quaymark
