#include "Services/Browsers/BrowserTabShortcutPolicies.hpp"

#include "Services/Browsers/BrowserTabShortcutIdentityPolicy.hpp"

namespace quaymark::BrowserTabShortcutTargetLivenessPolicy {

bool contains(const GenericTabInfo& tab, const GenericWindowTabsInfo& window)
{
    if (window.ownerPID != tab.ownerPID || window.id != tab.windowID)
        return false;
    QList<GenericTabInfo> tabs = window.tabs;
    if (window.singleTab)
        tabs.append(*window.singleTab);
    QList<BrowserTabShortcutIdentityCandidate> candidates;
    candidates.reserve(tabs.size());
    for (const auto& candidate : tabs) {
        if (candidate.id == tab.id)
            return true;
        candidates.append({candidate.index, candidate.title, candidate.url, candidate.isSelected});
    }
    return BrowserTabShortcutIdentityPolicy::matchingIndex(tab.index, tab.title, tab.url, candidates).has_value();
}

} // namespace quaymark::BrowserTabShortcutTargetLivenessPolicy
