#include "Stores/AppState/AppState.hpp"

#include "Foundation/CoalescedRefresh.hpp"
#include "Services/NowPlaying/ChromeTabPlayerControl.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Stores/NowPlaying/PlayerCommandRules.hpp"

#include <QThread>

#include <cmath>

namespace quaymark {

AppState& AppStatePlayers::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStatePlayers::appState() const
{
    return static_cast<const AppState&>(*this);
}

bool AppStatePlayers::sendChromePlayerCommand(MediaCommand command, const NowPlayingInfo& item)
{
    const auto* tab = item.commandTarget.asChromeTab();
    if (!tab || command == MediaCommand::cyclePlaybackMode)
        return false;
    advanceNowPlayingCommandGeneration();
    const qint64 generation = m_players.nowPlayingCommandGeneration;
    applyOptimisticPlayerCommand(command, item);
    const PendingPlayerCommand pending = beginPendingPlayerCommand(command, item, generation);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::shared_ptr<platform::Permissions> permissions = m_env.permissions;
    CoalescedRefresh::runDetached(
        this,
        [service, permissions, target = *tab, command] {
            return service && permissions &&
                   ChromeTabPlayerControl::sendCommand(*service, *permissions, target.browserName, target.windowID,
                                                       target.tabID, command);
        },
        [this, pending](bool) {
            // A failed command is left to the refresh, which shows what the page really does.
            endPendingPlayerCommand(pending);
            if (m_players.nowPlayingCommandGeneration == pending.generation)
                refreshNowPlayingSoon(pending.generation);
        },
        int(QThread::HighPriority));
    return true;
}

void AppStatePlayers::seekChromePlayer(double seconds, const NowPlayingInfo& item, qint64 generation)
{
    const auto* tab = item.commandTarget.asChromeTab();
    if (!tab)
        return;
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::shared_ptr<platform::Permissions> permissions = m_env.permissions;
    CoalescedRefresh::runDetached(
        this,
        [service, permissions, target = *tab, seconds] {
            return service && permissions &&
                   ChromeTabPlayerControl::seek(*service, *permissions, target.browserName, target.windowID, target.tabID,
                                                seconds);
        },
        [this, generation](bool succeeded) {
            if (m_players.nowPlayingCommandGeneration != generation)
                return;
            if (!succeeded)
                refreshNowPlaying();
            refreshNowPlayingSoon(generation);
        },
        int(QThread::HighPriority));
}

void AppStatePlayers::applyChromePlayerStates(const PlayerSeam::ChromePlayerStates& states)
{
    const QDateTime at = now();
    const QList<NowPlayingInfo> items = m_players.merge.allItems;
    for (const NowPlayingInfo& item : items) {
        const auto* tab = item.commandTarget.asChromeTab();
        if (!tab)
            continue;
        const auto read = states.constFind(tab->browserName + QLatin1Char(':') + tab->windowID + QLatin1Char(':') + tab->tabID);
        if (read == states.constEnd())
            continue;
        const NowPlayingInfo settled = PlayerCommandRules::settled(item, at);
        const bool hasPosition = read->elapsed >= 0;
        const bool changed = read->isPlaying != item.isPlaying ||
                             (hasPosition && std::fabs(settled.elapsed - read->elapsed) > 1.5);
        if (!changed)
            continue;
        NowPlayingInfo updated = item;
        updated.isPlaying = read->isPlaying;
        updated.playbackRate = read->isPlaying ? 1 : 0;
        if (hasPosition) {
            updated.elapsed = read->elapsed;
            updated.elapsedSampledAt = at;
        }
        if (read->duration > 0)
            updated.duration = read->duration;
        updateNowPlayingItem(updated);
    }
}

} // namespace quaymark
