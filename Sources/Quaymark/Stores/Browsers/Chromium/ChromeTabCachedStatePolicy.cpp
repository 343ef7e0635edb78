#include "Stores/Browsers/Chromium/ChromeTabCachedStatePolicy.hpp"

namespace quaymark::ChromeTabCachedStatePolicy {

QList<ChromeTabInfo> chromeTabsPreservingCachedState(const QList<ChromeTabInfo>& scanned,
                                                     const std::optional<ChromeWindowTabsInfo>& existingWindowTabs,
                                                     const QHash<QString, ChromeTabAudioState>& audioStatesByTabID)
{
    QHash<QString, QByteArray> faviconByID;
    QHash<QString, QByteArray> faviconByURL;
    if (existingWindowTabs) {
        for (const ChromeTabInfo& tab : existingWindowTabs->tabs) {
            if (!tab.faviconData)
                continue;
            faviconByID.insert(tab.id, *tab.faviconData);
            faviconByURL.insert(tab.url, *tab.faviconData);
        }
    }

    QList<ChromeTabInfo> result;
    result.reserve(scanned.size());
    for (const ChromeTabInfo& tab : scanned) {
        ChromeTabInfo kept = tab;
        // The separate audio read decides alone, whatever the tab list said.
        kept.audioState = audioStatesByTabID.contains(tab.id) ? std::optional(ChromeTabAudioState::audible) : std::nullopt;
        if (!kept.faviconData) {
            if (const auto byID = faviconByID.constFind(tab.id); byID != faviconByID.constEnd())
                kept.faviconData = *byID;
            else if (const auto byURL = faviconByURL.constFind(tab.url); byURL != faviconByURL.constEnd())
                kept.faviconData = *byURL;
        }
        result.append(std::move(kept));
    }
    return result;
}

} // namespace quaymark::ChromeTabCachedStatePolicy
