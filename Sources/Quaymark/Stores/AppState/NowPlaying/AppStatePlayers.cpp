#include "Stores/AppState/AppState.hpp"

#include "Models/NowPlaying/RecentPlayerRecord.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace quaymark {

namespace {

// The players' addresses, in order: a tab a browser's player plays in may follow its address alone.
QList<std::optional<QUrl>> playerAddresses(const QList<NowPlayingInfo>& items)
{
    QList<std::optional<QUrl>> found;
    found.reserve(items.size());
    for (const NowPlayingInfo& item : items)
        found.append(item.sourceURL);
    return found;
}

} // namespace

// ---- Player lists and their persistence ----------------------------------------------------------

void AppStatePlayers::setNowPlayingItems(QList<NowPlayingInfo> items)
{
    const QList<NowPlayingInfo> previous = std::exchange(m_players.nowPlayingItems, std::move(items));
    // The front player stays in front while it is listed; otherwise the first one moves up.
    std::optional<QString> front = m_players.frontNowPlayingID;
    const auto listed = [&](const QString& id) {
        return std::any_of(m_players.nowPlayingItems.begin(), m_players.nowPlayingItems.end(),
                           [&](const NowPlayingInfo& i) { return i.id == id; });
    };
    if (m_env.seams.player)
        front = m_env.seams.player->frontID(previous, m_players.nowPlayingItems, front);
    else if (!front || !listed(*front))
        front = m_players.nowPlayingItems.isEmpty() ? std::nullopt : std::optional(m_players.nowPlayingItems.first().id);
    m_players.frontNowPlayingID = front;
    Q_EMIT nowPlayingItemsChanged();
    appState().refreshGenericTabAudioStates();
}

void AppStatePlayers::setHasDisplayedPlayer(bool value)
{
    if (value == m_players.hasDisplayedPlayer)
        return;
    m_players.hasDisplayedPlayer = value;
    m_env.runtime->set(value, QStringLiteral("Quaymark.hasDisplayedPlayer"));
    Q_EMIT hasDisplayedPlayerChanged();
}

QList<RecentPlayerRecord> AppStatePlayers::recentPlayerRecords() const
{
    QList<RecentPlayerRecord> records;
    records.reserve(m_players.recentPlayerItems.size());
    for (const NowPlayingInfo& item : m_players.recentPlayerItems) {
        // What a private window played stays in memory only.
        if (!isPrivateNowPlayingItem(item))
            records.append(RecentPlayerRecord::from(item));
    }
    return records;
}

void AppStatePlayers::setRecentPlayerItems(QList<NowPlayingInfo> items)
{
    m_players.recentPlayerItems = std::move(items);
    // Saved on every assignment, equal or not.
    m_env.runtime->set(recentPlayerRecords(), QStringLiteral("Quaymark.recentPlayers.v1"));
    Q_EMIT recentPlayerItemsChanged();
}

void AppStatePlayers::setBlockedPlayerSources(QStringList sources)
{
    if (sources == m_players.blockedPlayerSources)
        return;
    m_players.blockedPlayerSources = std::move(sources);
    m_env.configuration->set(m_players.blockedPlayerSources, QStringLiteral("Quaymark.blockedPlayerSources.v1"));
    Q_EMIT blockedPlayerSourcesChanged();
}

void AppStatePlayers::setDismissedNowPlayingIDs(QSet<QString> ids)
{
    if (ids == m_players.merge.dismissedIDs)
        return;
    m_players.merge.dismissedIDs = std::move(ids);
    QStringList sorted(m_players.merge.dismissedIDs.begin(), m_players.merge.dismissedIDs.end());
    std::sort(sorted.begin(), sorted.end());
    m_env.configuration->set(sorted, QStringLiteral("Quaymark.dismissedNowPlayingIDs.v1"));
}

void AppStatePlayers::setLocalSingleLoopEnabled(bool enabled)
{
    if (enabled == m_players.isLocalSingleLoopEnabled)
        return;
    m_players.isLocalSingleLoopEnabled = enabled;
    Q_EMIT localSingleLoopEnabledChanged();
}

void AppStatePlayers::advanceNowPlayingCommandGeneration()
{
    ++m_players.nowPlayingCommandGeneration;
}

// ---- The merge -----------------------------------------------------------------------------------

void AppStatePlayers::updateNowPlaying(const QList<NowPlayingInfo>& reported, bool refreshesBlockedAudio)
{
    NowPlayingMerge::Context context;
    context.empty = NowPlayingInfo::empty();
    if (!m_players.blockedPlayerSources.isEmpty()) {
        const QStringList blocked = m_players.blockedPlayerSources;
        context.isSourceBlocked = [blocked](const NowPlayingInfo& item) {
            const auto key = playerSourceKey(item);
            return key && blocked.contains(*key);
        };
    }
    context.hold = m_players.playbackStateHold;

    // Items of private windows are marked while their tabs are known, so that they stay marked
    // once the tab is gone.
    QList<NowPlayingInfo> marked = reported;
    for (NowPlayingInfo& item : marked)
        item.isFromPrivateWindow = item.isFromPrivateWindow || isPrivateNowPlayingItem(item);

    const QSet<QString> dismissedBefore = m_players.merge.dismissedIDs;
    const NowPlayingMerge::Outcome outcome =
        NowPlayingMerge::merge(m_players.merge, marked, refreshesBlockedAudio, context, now());
    if (outcome.holdExpired)
        m_players.playbackStateHold.reset();
    if (outcome.blockedAudibleChanged) {
        appState().refreshGenericTabAudioStates();
        refreshChromeTabAudioStatesFromNowPlaying();
    }
    if (outcome.bridged)
        return;
    if (outcome.dismissedChanged) {
        // The merge changed the set in place; save it through the setter's rule.
        QSet<QString> now = std::exchange(m_players.merge.dismissedIDs, dismissedBefore);
        setDismissedNowPlayingIDs(std::move(now));
    }
    const bool drawerChanged = updateDrawerPlayers(outcome.previousAll, m_players.merge.allItems);
    if (!m_players.hasDisplayedPlayer && outcome.sawContent)
        setHasDisplayedPlayer(true);

    const auto singleLoopCheck = [&] {
        if (m_players.isLocalSingleLoopEnabled && !supportsLocalSingleLoop()) {
            setLocalSingleLoopEnabled(false);
            m_players.lastLocalSingleLoopRestartAt = QDateTime();
        }
    };
    if (outcome.publishes) {
        m_players.nowPlaying = outcome.front;
        Q_EMIT nowPlayingChanged();
        setNowPlayingItems(outcome.visible);
        singleLoopCheck();
        refreshChromeTabAudioStatesFromNowPlaying();
        return;
    }
    singleLoopCheck();
    if (drawerChanged) {
        appState().refreshGenericTabAudioStates();
        refreshChromeTabAudioStatesFromNowPlaying();
    } else if (playerAddresses(outcome.previousAll) != playerAddresses(m_players.merge.allItems)) {
        appState().refreshGenericTabAudioStates();
    }
}

void AppStatePlayers::refreshNowPlaying()
{
    if (!appState().m_tasks->nowPlaying.begin())
        return;
    const qint64 generation = m_players.nowPlayingCommandGeneration;
    m_players.lastNowPlayingProbeStartedAt = now();
    const auto& player = m_env.seams.player;
    if (!player) {
        appState().m_tasks->nowPlaying.finish();
        return;
    }
    QPointer<AppState> self(&appState());
    const auto intermediate = [self, generation](const QList<NowPlayingInfo>& items) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, items] {
                if (self && self->m_players.nowPlayingCommandGeneration == generation)
                    self->updateNowPlaying(items, true);
            },
            Qt::QueuedConnection);
    };
    player->refresh(intermediate, intermediate, [self, generation](const QList<NowPlayingInfo>& items) {
        QMetaObject::invokeMethod(
            self.data(), [self, generation, items] { if (self) self->finishNowPlayingRead(generation, items); },
            Qt::QueuedConnection);
    });
}

void AppStatePlayers::finishNowPlayingRead(qint64 generation, const QList<NowPlayingInfo>& report)
{
    const bool again = appState().m_tasks->nowPlaying.finish();
    if (m_players.nowPlayingCommandGeneration == generation) {
        updateNowPlaying(report, true);
        restartCurrentTrackForLocalSingleLoopIfNeeded();
    }
    if (again)
        refreshNowPlaying();
}

void AppStatePlayers::refreshNowPlayingAfterPanelShows()
{
    const TaskSlot::Token token = appState().m_tasks->panelNowPlayingRefresh.start();
    QPointer<AppState> self(&appState());
    m_env.scheduler->after(Duration(700), this, [self, token] {
        if (!self || token.isCancelled())
            return;
        if (self->isPanelShown() && self->m_panel.settings.showPlayer)
            self->refreshNowPlaying();
    });
}

void AppStatePlayers::restartCurrentTrackForLocalSingleLoopIfNeeded()
{
    if (!m_players.isLocalSingleLoopEnabled)
        return;
    const NowPlayingInfo& item = m_players.nowPlaying;
    if (!item.isPlaying || !(item.duration > 0))
        return;
    const QDateTime at = now();
    const double position = currentNowPlayingElapsed(item, at);
    if (item.duration - position > localSingleLoopRestartThreshold.count() / 1000.0)
        return;
    if (since(m_players.lastLocalSingleLoopRestartAt) < localSingleLoopRestartCooldown)
        return;
    m_players.lastLocalSingleLoopRestartAt = at;
    seekPlayer(0, item);
}

} // namespace quaymark
