#include "Stores/AppState/WebPreviews/WebShortcutPreviewState.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark::WebShortcutPreviewState {

std::optional<ShortcutItem> shortcut(const QUuid& shortcutID, const AppState& state)
{
    for (const ShortcutItem& item : state.settings().shortcuts)
        if (item.id == shortcutID)
            return item;
    return std::nullopt;
}

QList<BrowserTabPreviewTarget> allTabs(const QUuid& shortcutID, const AppState& state)
{
    const std::optional<ShortcutItem> item = shortcut(shortcutID, state);
    if (!item)
        return {};
    return WebShortcutPreview::matchingTabs(*item, state.browserTabPreviewTargets());
}

WebShortcutPreview::RecentlyClosed recentlyClosed(const QUuid& shortcutID, const AppState& state)
{
    const std::optional<ShortcutItem> item = shortcut(shortcutID, state);
    const BrowserClosedTabStore* store = BrowserClosedTabStore::shared();
    if (!item || !store)
        return {};
    const bool expanded = store->expandedShortcutID() == shortcutID;
    return WebShortcutPreview::recentlyClosed(*item, state.browserTabPreviewTargets(), store->entries(), expanded);
}

QList<RunningAppInfo> lockedBrowserApps(const AppState& state)
{
    return WebShortcutPreview::lockedBrowserApps(state.runningApps(), state.browserProgramAccessByID());
}

double permissionFooterHeight(int tabCount, const AppState& state, ScreenRecordingEffectiveState recording)
{
    const bool locked = tabCount == 0 && !lockedBrowserApps(state).isEmpty();
    return WebShortcutPreview::permissionFooterHeight(tabCount, locked, recording);
}

} // namespace quaymark::WebShortcutPreviewState
