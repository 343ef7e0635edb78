#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// A scanned tab map with a pending tab move laid over it. isSettled: the scan already shows the
// tab at its destination, so nothing needs to stay pending.
struct GenericTabMovePresentationResult {
    QHash<quint32, GenericWindowTabsInfo> tabsByWindowID;
    bool isSettled = false;
    bool operator==(const GenericTabMovePresentationResult&) const = default;
};

// The Accessibility-read tab lists as they look with a tab move carried out, for showing the move
// before the browser's next scan shows it. Pure functions over the maps.
namespace BrowserTabMovePresentationReconciler {

using GenericTabMap = QHash<quint32, GenericWindowTabsInfo>;

// The scan with the moved tab (its record as dragged) at destinationIndex (0-based, clamped) of
// the destination window: unchanged and settled when it is there already; patched and pending
// when it is elsewhere, or when the tab at the index has no title yet. None when the tab cannot be
// found exactly once and no untitled tab waits at the index.
std::optional<GenericTabMovePresentationResult> applyingConfirmedMove(const GenericTabMap& map, const GenericTabInfo& source,
                                                                      const WindowInfo& destinationWindow,
                                                                      int destinationIndex);

// The scanned tab, given the moved record's title, address and icon where the scan has none yet
// (a temporary title, or no icon or another one).
GenericTabInfo reconcile(const GenericTabInfo& candidate, const GenericTabInfo& source);

// Empty, "untitled", "untitled tab", "未命名" or "未命名标签页", white space and case aside: the
// browser has not named the tab yet.
bool isTemporaryTitle(const QString& title);

// The window's tabs in strip order, whichever field holds them.
QList<GenericTabInfo> visibleTabs(const GenericWindowTabsInfo& window);

// The window holding these tabs, each renumbered and re-addressed to it at its position.
GenericWindowTabsInfo windowTabs(const GenericWindowTabsInfo& window, const QList<GenericTabInfo>& tabs, const QRectF& frame);

// The destination's untitled tab at the index shown as the moved page; none when there is none.
std::optional<GenericTabMovePresentationResult> preservingTemporaryDestinationTab(const GenericTabMap& map,
                                                                                  const GenericTabInfo& source,
                                                                                  const WindowInfo& destinationWindow,
                                                                                  int destinationIndex);

} // namespace BrowserTabMovePresentationReconciler

} // namespace quaymark
