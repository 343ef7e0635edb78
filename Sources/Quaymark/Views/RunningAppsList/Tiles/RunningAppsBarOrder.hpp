#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/VerticalWindowOrder.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QHash>
#include <QStringList>

#include <optional>

namespace quaymark {

// The rules by which the list's groups change places, and what a new group order stores. Pure:
// no widget, no store.
namespace RunningAppsBarOrder {

// The order after the dragged group was moved onto the target group; none when the move is not
// allowed. Groups of one application trade places directly (not while sibling moves are paused);
// a group of another application moves its application's whole block past the target
// application's block, once the target is the far end of that block. `appOf` maps a group id to
// its application's id.
std::optional<QStringList> afterMove(const QStringList& order, const QString& dragged, const QString& target,
                                     const QHash<QString, QString>& appOf, bool siblingMovesPaused);

// The groups of `order` (ids without a group skipped), then the groups not in `order`, each in
// its given order; for a repeated id the first group wins.
QList<PanelListGroup> groupsInOrder(const QStringList& order, const QList<PanelListGroup>& allGroups);

// What a new group order stores: the saved application order of the vertical list and the saved
// window order of every application with at least two window groups.
struct SavedOrder {
    QStringList appOrder;
    VerticalWindowOrder windowOrder;

    bool operator==(const SavedOrder&) const = default;
};
// `groups` in their new order; `savedVerticalIDs` the listed applications in saved order;
// `savedOrder` the stored application order; `runningApps` every running application.
SavedOrder savedOrder(const QList<PanelListGroup>& groups, const QStringList& savedVerticalIDs,
                      const QStringList& savedOrder, const QList<RunningAppInfo>& runningApps,
                      VerticalWindowOrder windowOrder);

} // namespace RunningAppsBarOrder

} // namespace quaymark
