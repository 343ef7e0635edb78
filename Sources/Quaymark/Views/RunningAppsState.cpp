#include "Views/RunningAppsState.hpp"

#include "Foundation/Scheduler.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"

namespace quaymark {

PanelTimelineSources RunningAppsState::timelineSources() const
{
    PanelTimelineSources sources;
    sources.now = scheduler().clock().now();
    sources.chromeTabs = [this](const WindowInfo& window) { return chromeTabs(window); };
    sources.genericTabs = [this](const WindowInfo& window) { return genericTabs(window); };
    sources.closedItems = TimelineClosedItemStore::shared();
    if (BrowserClosedTabStore* store = BrowserClosedTabStore::shared())
        sources.closedTabs = store->entries();
    return sources;
}

} // namespace quaymark
