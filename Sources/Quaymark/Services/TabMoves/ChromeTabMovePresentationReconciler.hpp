#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include <QHash>

#include <optional>

namespace quaymark {

// The Chrome tab lists as they look once a tab move has been carried out, for showing the move
// before the browser confirms it.
namespace ChromeTabMovePresentationReconciler {

using ChromeTabMap = QHash<QString, ChromeWindowTabsInfo>;

// The map with the source tab moved to destinationIndex (0-based, clamped) of the destination's
// list; none when the source is not found exactly once or a window is missing. A window left
// without tabs leaves the map. Moved tabs keep their index field.
std::optional<ChromeTabMap> applyingMove(const ChromeTabMap& map, const ChromeTabInfo& source,
                                         const ChromeWindowTabsInfo& destination, int destinationIndex);

// The window with these tabs, each re-addressed to the window ("<window>:<tab>").
ChromeWindowTabsInfo replacingTabs(const ChromeWindowTabsInfo& window, QList<ChromeTabInfo> tabs);

} // namespace ChromeTabMovePresentationReconciler

} // namespace quaymark
