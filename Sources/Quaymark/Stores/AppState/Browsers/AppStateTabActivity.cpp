#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Stores/Browsers/BrowserTabLoadingMarks.hpp"
#include "Stores/TabHistory/BrowserTabRecentKeys.hpp"

#include <algorithm>
#include <type_traits>

namespace quaymark {

// Views compare revisions for inequality only; unsigned, the count wraps from its top to 0.
static_assert(std::is_unsigned_v<decltype(AppStateTabValues::browserTabSnapshotRevision)>);

void AppState::setChromeTabsByChromeWindowID(QHash<QString, ChromeWindowTabsInfo> tabs)
{
    if (tabs == m_tabs.chromeTabsByChromeWindowID) {
        prunePendingBrowserFaviconRefreshes();
        return;
    }
    const QHash<QString, ChromeWindowTabsInfo> previous = std::exchange(m_tabs.chromeTabsByChromeWindowID, std::move(tabs));
    ++m_tabs.browserTabSnapshotRevision; // unsigned: wraps at the top
    Q_EMIT browserTabSnapshotRevisionChanged();
    recordBrowserTabActivity();
    removePlayersOfClosedChromeTabs(previous);
    prunePendingBrowserFaviconRefreshes();
}

void AppState::setGenericTabsByWindowID(QHash<quint32, GenericWindowTabsInfo> tabs)
{
    if (tabs == m_tabs.genericTabsByWindowID) {
        prunePendingBrowserFaviconRefreshes();
        return;
    }
    m_tabs.genericTabsByWindowID = std::move(tabs);
    ++m_tabs.browserTabSnapshotRevision;
    Q_EMIT browserTabSnapshotRevisionChanged();
    refreshGenericTabAudioStates();
    recordBrowserTabActivity();
    prunePendingBrowserFaviconRefreshes();
}

QHash<QString, QString> AppState::tabRecentKeysByStableID() const
{
    return BrowserTabRecentKeys::byStableID(m_tabs.chromeTabsByChromeWindowID, m_tabs.genericTabsByWindowID);
}

void AppState::recordBrowserTabActivity()
{
    const auto& history = m_env.seams.tabHistory;
    if (!history)
        return;
    history->noteOpenTabs(tabRecentKeysByStableID(), now());
    history->noteClosedTabTrackingTabs(closedTabTrackingTabs(), m_completeTabReadBundles, now());
    m_completeTabReadNoted = true;
    history->noteFocusedTabs(focusedTabRecentKeys(), now());
    history->noteAudibleTabs(BrowserTabRecentKeys::audible(m_tabs.chromeTabsByChromeWindowID, m_tabs.genericTabsByWindowID,
                                                        m_tabs.audibleGenericTabIDs),
                          now());
}

void AppState::removePlayersOfClosedChromeTabs(const QHash<QString, ChromeWindowTabsInfo>& previous)
{
    if (m_players.merge.allItems.isEmpty())
        return;
    const QSet<QString> closed = BrowserTabRecentKeys::closedChromeTabIDs(previous, m_tabs.chromeTabsByChromeWindowID);
    if (closed.isEmpty())
        return;
    if (const auto& player = m_env.seams.player)
        player->forgetClosedChromeTabs(closed);
    QList<NowPlayingInfo> kept;
    for (const NowPlayingInfo& item : std::as_const(m_players.merge.allItems)) {
        if (item.id.startsWith(QStringLiteral("chrome-tab:"))) {
            const QStringList parts = item.id.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (!parts.isEmpty() && closed.contains(parts.last()))
                continue;
        }
        kept.append(item);
    }
    const qsizetype dropped = m_players.merge.allItems.size() - kept.size();
    if (dropped == 0)
        return;
    QuaymarkDiagnostics::debug(QStringLiteral("now_playing_closed_tab_removed count=%1").arg(dropped));
    advanceNowPlayingCommandGeneration();
    m_players.merge.emptyReadSince = QDateTime(); // distant past: an empty result shows at once
    updateNowPlaying(kept, false);
}

void AppState::refreshGenericTabAudioStates()
{
    QList<NowPlayingInfo> qualifying;
    if (const auto& player = m_env.seams.player) {
        for (const auto* list : {&m_players.merge.allItems, &m_players.merge.blockedAudibleItems}) {
            for (const NowPlayingInfo& item : *list) {
                if (item.isPlaying && player->isAudibleGenericBrowserSession(item))
                    qualifying.append(item);
            }
        }
    }
    QSet<QString> audible;
    if (!qualifying.isEmpty()) {
        QList<GenericTabInfo> tabs;
        for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
            tabs.append(window.tabs);
            if (window.singleTab)
                tabs.append(*window.singleTab);
        }
        audible = m_env.seams.player->audibleGenericTabIDs(qualifying, tabs);
    } else if (m_tabs.audibleGenericTabIDs.isEmpty()) {
        return;
    }
    if (audible == m_tabs.audibleGenericTabIDs)
        return;
    m_tabs.audibleGenericTabIDs = std::move(audible);
    Q_EMIT audibleGenericTabIDsChanged();
    recordBrowserTabActivity();
}

void AppState::updateVisibleLoadingBrowserTabs()
{
    const QDateTime at = now();
    const QSet<QString> loading = m_tabs.chromeLoadingTabIDs | m_tabs.diaLoadingTabIDs;
    BrowserTabLoadingMarks::Update update = BrowserTabLoadingMarks::update(loading, m_tabs.browserTabLoadingSince, at);
    if (!update.startedLoading.isEmpty()) {
        if (const auto& history = m_env.seams.tabHistory) {
            QStringList keys;
            for (const QString& id : std::as_const(update.startedLoading)) {
                if (const auto key = recentKey(id))
                    keys.append(*key);
            }
            if (!keys.isEmpty())
                history->markUpdated(keys, at);
        }
    }
    m_tabs.browserTabLoadingSince = std::move(update.loadingSince);
    if (update.visible != m_tabs.visibleLoadingBrowserTabIDs) {
        m_tabs.visibleLoadingBrowserTabIDs = std::move(update.visible);
        Q_EMIT visibleLoadingBrowserTabIDsChanged();
    }
}

} // namespace quaymark
