#pragma once

#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QString>

namespace quaymark {

// When the window server's titles of a browser's windows are too generic to pair them with the
// browser's own windows, and the better titles Accessibility gives in their place.
namespace ChromeWindowTitleRefreshPolicy {

// Two or more windows, and one not yet paired whose cleaned title is just its application's name.
bool needsRefresh(const QList<WindowInfo>& windows, const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID);

// The windows in their order, each with the trimmed title of its standard Accessibility window
// (same process and number) where that title is not empty and differs.
QList<WindowInfo> replacingGenericTitles(const QList<WindowInfo>& windows,
                                         const QHash<qint32, AccessibilityWindowInventoryResult>& inventories);

} // namespace ChromeWindowTitleRefreshPolicy
} // namespace quaymark
