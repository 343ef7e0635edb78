#pragma once

#include "Services/WebPreviews/WebShortcutPreview.hpp"

#include <QUuid>

#include <optional>

namespace quaymark {

class AppState;

// The web shortcut preview's questions asked of the central state: the shortcut by its id, the
// tab inventory, the access snapshots and the shared closed-tab store. Main thread.
namespace WebShortcutPreviewState {

std::optional<ShortcutItem> shortcut(const QUuid& shortcutID, const AppState& state);
// Every open tab of the shortcut's site, duplicates included; empty for an unknown id.
QList<BrowserTabPreviewTarget> allTabs(const QUuid& shortcutID, const AppState& state);
// The site's recently closed pages in the shared store (none without a store).
WebShortcutPreview::RecentlyClosed recentlyClosed(const QUuid& shortcutID, const AppState& state);
QList<RunningAppInfo> lockedBrowserApps(const AppState& state);
double permissionFooterHeight(int tabCount, const AppState& state, ScreenRecordingEffectiveState recording);

} // namespace WebShortcutPreviewState
} // namespace quaymark
