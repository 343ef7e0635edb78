#include "Stores/AppState/AppState.hpp"

#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"
#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Stores/NowPlaying/PlayerCommandRules.hpp"

#include <algorithm>

namespace quaymark {

namespace {

QList<NowPlayingSignature> signatures(const QList<NowPlayingInfo>& items)
{
    QList<NowPlayingSignature> result;
    result.reserve(items.size());
    for (const NowPlayingInfo& item : items)
        result.append(NowPlayingSignature(item));
    return result;
}

} // namespace

bool AppStatePlayers::isPrivateNowPlayingItem(const NowPlayingInfo& item) const
{
    if (item.isFromPrivateWindow)
        return true;
    if (const auto* tab = item.commandTarget.asChromeTab()) {
        if (tab->browserName == ChromeTabAudioStateResolver::chromeBrowserName) {
            const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(tab->windowID);
            if (window != m_tabs.chromeTabsByChromeWindowID.constEnd()) {
                for (const ChromeTabInfo& candidate : window->tabs) {
                    if (candidate.chromeTabID == tab->tabID)
                        return candidate.isIncognito;
                }
            }
        }
    }
    if (!item.sourceURL)
        return false;
    // A page address that only private tabs show.
    const QString address = item.sourceURL->toString();
    bool privateTab = false;
    for (const ChromeWindowTabsInfo& window : m_tabs.chromeTabsByChromeWindowID) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.url == address) {
                if (!tab.isIncognito)
                    return false;
                privateTab = true;
            }
        }
    }
    for (const GenericWindowTabsInfo& window : m_tabs.genericTabsByWindowID) {
        for (const GenericTabInfo& tab : window.allTabs()) {
            if (tab.url && *tab.url == address) {
                if (!tab.isPrivate && !window.isPrivate)
                    return false;
                privateTab = true;
            }
        }
    }
    return privateTab;
}

bool AppStatePlayers::isPlayerSourceBlocked(const NowPlayingInfo& item) const
{
    if (m_players.blockedPlayerSources.isEmpty())
        return false;
    const std::optional<QString> key = playerSourceKey(item);
    return key && m_players.blockedPlayerSources.contains(*key);
}

void AppStatePlayers::setDrawerPlayerItems(QList<NowPlayingInfo> items)
{
    m_players.drawerPlayerItems = std::move(items);
    Q_EMIT drawerPlayerItemsChanged();
}

bool AppStatePlayers::updateDrawerPlayers(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& current)
{
    bool drawerChanged = false;
    if (signatures(current) != signatures(m_players.drawerPlayerItems)) {
        setDrawerPlayerItems(current);
        drawerChanged = true;
    }
    QSet<QString> presentKeys;
    for (const NowPlayingInfo& item : current)
        for (const QString& key : dismissedNowPlayingKeys(item))
            presentKeys.insert(key);
    QList<NowPlayingInfo> gone;
    for (const NowPlayingInfo& item : previous) {
        const QStringList keys = dismissedNowPlayingKeys(item);
        if (std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return presentKeys.contains(key); }))
            continue;
        if (isPlayerSourceBlocked(item) || !hasRealNowPlayingTitle(item))
            continue;
        NowPlayingInfo paused = item;
        paused.isPlaying = false;
        paused.playbackRate = 0;
        gone.append(paused);
    }
    QList<NowPlayingInfo> recent = PlayerShelfPolicy::recentItems(m_players.recentPlayerItems, current, gone,
                                                                  &AppState::dismissedNowPlayingKeys, recentPlayerLimit);
    recent.erase(std::remove_if(recent.begin(), recent.end(), [this](const NowPlayingInfo& i) { return isPlayerSourceBlocked(i); }),
                 recent.end());
    if (signatures(recent) != signatures(m_players.recentPlayerItems)) {
        setRecentPlayerItems(std::move(recent));
        return true;
    }
    return drawerChanged;
}

void AppStatePlayers::refreshChromeTabAudioStatesFromNowPlaying()
{
    if (m_tabs.chromeTabsByChromeWindowID.isEmpty())
        return;
    QList<ChromeTabInfo> tabs;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID))
        tabs.append(window.tabs);
    // Blocked sources' items count too: their tabs keep their audio state.
    const QList<NowPlayingInfo> items = m_players.merge.allItems + m_players.merge.blockedAudibleItems;
    appState().applyChromeTabAudioStates(ChromeTabAudioStateResolver::states(items, tabs));
}

} // namespace quaymark
