#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"

#include "Views/Panel/List/RunningAppsListModel.hpp"

#include <QSet>

namespace quaymark::RunningAppsBarOrder {

std::optional<QStringList> afterMove(const QStringList& order, const QString& dragged, const QString& target,
                                     const QHash<QString, QString>& appOf, bool siblingMovesPaused)
{
    const qsizetype from = order.indexOf(dragged);
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0)
        return std::nullopt;
    const auto draggedApp = appOf.constFind(dragged);
    const auto targetApp = appOf.constFind(target);
    if (draggedApp == appOf.cend() || targetApp == appOf.cend())
        return std::nullopt;

    if (*draggedApp == *targetApp) {
        if (siblingMovesPaused)
            return std::nullopt;
        QStringList result = order;
        result.removeAt(from);
        result.insert(to, dragged);
        return result;
    }

    auto appAt = [&](const QString& id) -> std::optional<QString> {
        const auto found = appOf.constFind(id);
        return found == appOf.cend() ? std::nullopt : std::optional(*found);
    };
    qsizetype blockFirst = -1;
    qsizetype blockLast = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (appAt(order[i]) == *targetApp) {
            if (blockFirst < 0)
                blockFirst = i;
            blockLast = i;
        }
    }
    const bool movingDown = from < to;
    if (!(movingDown ? to == blockLast : to == blockFirst))
        return std::nullopt;

    QStringList moved;
    QStringList rest;
    for (const auto& id : order)
        (appAt(id) == *draggedApp ? moved : rest).append(id);
    qsizetype restFirst = -1;
    qsizetype restLast = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (appAt(rest[i]) == *targetApp) {
            if (restFirst < 0)
                restFirst = i;
            restLast = i;
        }
    }
    if (restFirst < 0)
        return std::nullopt;
    const qsizetype at = movingDown ? restLast + 1 : restFirst;
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved[i]);
    return rest;
}

QList<PanelListGroup> groupsInOrder(const QStringList& order, const QList<PanelListGroup>& allGroups)
{
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < allGroups.size(); ++i)
        if (!byID.contains(allGroups[i].id))
            byID.insert(allGroups[i].id, i);
    QList<PanelListGroup> result;
    QSet<QString> ordered;
    for (const auto& id : order) {
        ordered.insert(id);
        if (const auto found = byID.constFind(id); found != byID.cend())
            result.append(allGroups[*found]);
    }
    for (const auto& group : allGroups)
        if (!ordered.contains(group.id))
            result.append(group);
    return result;
}

SavedOrder savedOrder(const QList<PanelListGroup>& groups, const QStringList& savedVerticalIDs,
                      const QStringList& savedOrder, const QList<RunningAppInfo>& runningApps,
                      VerticalWindowOrder windowOrder)
{
    QStringList appOrder;
    for (const auto& group : groups)
        if (!appOrder.contains(group.appID))
            appOrder.append(group.appID);
    QStringList visible = appOrder;
    for (const auto& id : savedVerticalIDs)
        if (!appOrder.contains(id))
            visible.append(id);

    SavedOrder result;
    result.appOrder = RunningAppsListModel::mergedVerticalAppOrder(savedOrder, visible, runningApps);
    for (const auto& appID : appOrder) {
        QList<VerticalWindowOrderKey> keys;
        for (const auto& group : groups)
            if (group.appID == appID && group.window)
                keys.append({appID, group.window->ownerPID, group.window->id});
        if (keys.size() >= 2)
            windowOrder.setOrder(keys, appID);
    }
    result.windowOrder = std::move(windowOrder);
    return result;
}

} // namespace quaymark::RunningAppsBarOrder
