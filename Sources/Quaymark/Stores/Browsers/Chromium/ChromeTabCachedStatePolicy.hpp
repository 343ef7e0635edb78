#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// What a scripted browser's freshly scanned tabs keep of the window shown now: its tab list comes
// without icons at times, and its audio states are gathered apart from it.
namespace ChromeTabCachedStatePolicy {

// One tab per scanned tab, in order. The audio state is audible exactly for the ids in
// `audioStatesByTabID`; a tab without a favicon takes the existing tab's of its id, else of its
// exact url (a later existing tab of the same key wins). Everything else is the scanned tab's.
QList<ChromeTabInfo> chromeTabsPreservingCachedState(const QList<ChromeTabInfo>& scanned,
                                                     const std::optional<ChromeWindowTabsInfo>& existingWindowTabs,
                                                     const QHash<QString, ChromeTabAudioState>& audioStatesByTabID);

} // namespace ChromeTabCachedStatePolicy

} // namespace quaymark
