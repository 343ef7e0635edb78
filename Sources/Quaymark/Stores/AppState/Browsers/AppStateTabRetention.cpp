#include "Stores/AppState/AppState.hpp"

#include "Stores/Browsers/Chromium/ChromeTabCachedStatePolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabIconRetentionPolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

namespace quaymark {

ChromeWindowTabsInfo AppState::chromeWindowPreservingPublishedState(ChromeWindowTabsInfo scanned,
                                                                    const QHash<QString, ChromeTabAudioState>& audioStatesByTabID) const
{
    std::optional<ChromeWindowTabsInfo> existing;
    if (const auto found = m_tabs.chromeTabsByChromeWindowID.constFind(scanned.chromeWindowID);
        found != m_tabs.chromeTabsByChromeWindowID.constEnd())
        existing = *found;
    scanned.tabs = ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState(scanned.tabs, existing, audioStatesByTabID);
    return scanned;
}

GenericWindowTabsInfo AppState::genericWindowRetainingPublishedState(const GenericWindowTabsInfo& scanned) const
{
    std::optional<GenericWindowTabsInfo> published;
    if (const auto found = m_tabs.genericTabsByWindowID.constFind(scanned.id); found != m_tabs.genericTabsByWindowID.constEnd())
        published = *found;
    // Addresses first: an address kept here takes part in the icons' address comparison.
    const GenericWindowTabsInfo withURLs = GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, published);
    return GenericTabIconRetentionPolicy::retainingKnownIcons(withURLs, published);
}

} // namespace quaymark
