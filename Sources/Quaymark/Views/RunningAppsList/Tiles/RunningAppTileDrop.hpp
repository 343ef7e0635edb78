#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Ordering/ReorderSession.hpp"

#include <QMimeData>
#include <QStringList>

#include <optional>

namespace quaymark {

// The rules of dropping a tile of the running-app strip on a slot of the strip, without a widget:
// which drags the strip takes, where the dragged tile goes for a slot and what a drop stores.
namespace RunningAppTileDrop {

using Session = ReorderSession<QString, QString>;

// The one section of the strip's reorder.
inline const QString appsSection = QStringLiteral("apps");

// A reorder of `appID` over the identifiers the strip shows; none when it does not show it.
std::optional<Session> begin(const QString& appID, const QStringList& shownIDs);

// The tile the dragged one goes in front of for slot `slot` (0 before the first tile): the first
// identifier after the first `slot` ones of the draft that is not the dragged one; none puts it last.
std::optional<QString> targetForSlot(const QStringList& draft, const QString& draggedID, int slot);

// Moves the dragged tile to `slot`. Whether the draft changed; `dropTarget` is set to the new
// target when it did.
bool moveDraggedHorizontalApp(std::optional<Session>& reorder, int slot, std::optional<QString>& dropTarget);

// Whether a drag is the strip's own tile drag: a tile drag is under way and the payload carries
// that tile's identifier.
bool acceptsDrag(const std::optional<QString>& draggedID, const std::optional<Session>& reorder,
                 const QMimeData& data);

struct CommitOutcome {
    bool hadResult = false;
    // The new saved order; none when nothing is to be written.
    std::optional<QStringList> orderToWrite;
};

// Replays the drag on `latestIDs` (the strip's applications in the saved order now) and folds the
// result into `savedOrder` (the stored strip order) over `runningApps`. The session is committed
// either way; a drop that leaves the order as it was writes nothing.
CommitOutcome commitRunningAppDrop(std::optional<Session>& reorder, const QStringList& latestIDs,
                                   const QStringList& savedOrder, const QList<RunningAppInfo>& runningApps);

// An identifier list as stored: repeated identifiers dropped, the first kept.
QStringList withoutRepeats(const QStringList& ids);

} // namespace RunningAppTileDrop

} // namespace quaymark
