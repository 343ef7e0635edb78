#include "Stores/AppState/AppState.hpp"

#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/NowPlaying/PlayerCommandRules.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace {

// A completion of the media service, run on the main thread in a later turn of the loop and
// dropped once the state is gone.
template <typename Work>
void onMainThread(AppState* state, Work work)
{
    QPointer<AppState> self(state);
    QMetaObject::invokeMethod(
        state,
        [self, work = std::move(work)]() mutable {
            if (self)
                work(*self);
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- Routing -------------------------------------------------------------------------------------

void AppStatePlayers::performPlayerAction(MediaCommand command, const NowPlayingInfo& item)
{
    if (item.id == NowPlayingInfo::empty().id || !hasNowPlayingContent(item)) {
        resumeMostRecentPlayer();
        return;
    }
    if (command == MediaCommand::cyclePlaybackMode) {
        cyclePlayerPlaybackMode(item);
        return;
    }
    // One command at a time per item; another item's pending command does not block.
    if (m_players.pendingPlayerCommand && m_players.pendingPlayerCommand->itemID == item.id)
        return;
    if (item.commandTarget.asSystemNowPlaying()) {
        advanceNowPlayingCommandGeneration();
        const qint64 generation = m_players.nowPlayingCommandGeneration;
        applyOptimisticPlayerCommand(command, item);
        const PendingPlayerCommand pending = beginPendingPlayerCommand(command, item, generation);
        sendPlayerCommand(command, item, item, pending);
        return;
    }
    if (item.commandTarget.asChromeTab()) {
        if (!sendChromePlayerCommand(command, item))
            activateNowPlayingAppSource(item);
        return;
    }
    activateNowPlayingAppSource(item);
}

void AppStatePlayers::sendPlayerCommand(MediaCommand command, const NowPlayingInfo& item, const NowPlayingInfo& before,
                                 const PendingPlayerCommand& pending)
{
    const auto finish = [pending, before](AppState& state, bool succeeded) {
        state.endPendingPlayerCommand(pending);
        if (state.m_players.nowPlayingCommandGeneration != pending.generation)
            return;
        if (!succeeded) {
            // The player refused: what was promised is taken back.
            state.m_players.playbackStateHold.reset();
            state.updateNowPlayingItem(before);
            state.presentBrowserJavaScriptGuideIfBlocked(before);
        }
        state.refreshNowPlayingSoon(pending.generation);
    };
    const std::shared_ptr<PlayerSeam> service = m_env.seams.player;
    if (!service) {
        onMainThread(&appState(), [finish](AppState& state) { finish(state, false); });
        return;
    }
    service->sendOnly(command, item.commandTarget, [state = QPointer<AppState>(&appState()), finish](bool succeeded) {
        if (state)
            onMainThread(state.data(), [finish, succeeded](AppState& s) { finish(s, succeeded); });
    });
}

// ---- Optimistic state and the pending command ------------------------------------------------------

void AppStatePlayers::applyOptimisticPlayerCommand(MediaCommand command, const NowPlayingInfo& item)
{
    if (!hasNowPlayingContent(item))
        return;
    const QDateTime at = now();
    if (command == MediaCommand::nextTrack || command == MediaCommand::previousTrack) {
        // A new track may be restarted by the local loop at once.
        m_players.lastLocalSingleLoopRestartAt = QDateTime();
        return;
    }
    const std::optional<NowPlayingInfo> shown = PlayerCommandRules::optimistic(item, command, at);
    if (!shown)
        return;
    if (command == MediaCommand::togglePlayPause)
        m_players.playbackStateHold =
            NowPlayingMerge::PlaybackStateHold{item.id, shown->isPlaying, at.addMSecs(playbackStateHoldDuration.count())};
    updateNowPlayingItem(*shown);
}

PendingPlayerCommand AppStatePlayers::beginPendingPlayerCommand(MediaCommand command, const NowPlayingInfo& item, qint64 generation)
{
    const PendingPlayerCommand pending{item.id, command, generation};
    m_players.pendingPlayerCommand = pending;
    QPointer<AppState> self(&appState());
    m_env.scheduler->after(pendingPlayerCommandVisibleAfter, this, [self, pending] {
        if (self && self->m_players.pendingPlayerCommand == pending)
            self->setVisiblePendingPlayerCommand(pending);
    });
    return pending;
}

void AppStatePlayers::endPendingPlayerCommand(const PendingPlayerCommand& pending)
{
    // The promised state outlasts the completion a little, while fresh reads come in.
    if (m_players.playbackStateHold && m_players.playbackStateHold->itemID == pending.itemID)
        m_players.playbackStateHold->until = now().addMSecs(playbackStateHoldAfterCompletion.count());
    if (m_players.pendingPlayerCommand == pending)
        m_players.pendingPlayerCommand.reset();
    if (m_players.visiblePendingPlayerCommand == pending)
        setVisiblePendingPlayerCommand(std::nullopt);
}

void AppStatePlayers::setVisiblePendingPlayerCommand(std::optional<PendingPlayerCommand> command)
{
    if (command == m_players.visiblePendingPlayerCommand)
        return;
    m_players.visiblePendingPlayerCommand = std::move(command);
    Q_EMIT visiblePendingPlayerCommandChanged();
}

void AppStatePlayers::updateNowPlayingItem(const NowPlayingInfo& item)
{
    QList<NowPlayingInfo> items = m_players.merge.allItems;
    const auto same = std::find_if(items.begin(), items.end(), [&](const NowPlayingInfo& i) { return i.id == item.id; });
    if (same != items.end())
        *same = item;
    else
        items.append(item);
    updateNowPlaying(items, false);
}

// ---- Seeking -------------------------------------------------------------------------------------

void AppStatePlayers::seekPlayer(double seconds, const NowPlayingInfo& item)
{
    advanceNowPlayingCommandGeneration();
    const qint64 generation = m_players.nowPlayingCommandGeneration;
    NowPlayingInfo moved = item;
    moved.elapsed = PlayerCommandRules::clampedPosition(seconds, item.duration);
    moved.elapsedSampledAt = now();
    updateNowPlayingItem(moved);

    if (item.commandTarget.asSystemNowPlaying()) {
        const std::shared_ptr<PlayerSeam> service = m_env.seams.player;
        if (!service)
            return;
        service->seek(seconds, item.commandTarget, [state = QPointer<AppState>(&appState()), generation](const QList<NowPlayingInfo>& items) {
            if (!state)
                return;
            onMainThread(state.data(), [generation, items](AppState& s) {
                if (s.m_players.nowPlayingCommandGeneration != generation)
                    return;
                s.updateNowPlaying(items, true);
                s.refreshNowPlayingSoon(generation);
            });
        });
        return;
    }
    if (item.commandTarget.asChromeTab()) {
        seekChromePlayer(seconds, item, generation);
        return;
    }
    activateNowPlayingAppSource(item);
}

// ---- Repeat and shuffle --------------------------------------------------------------------------

PlayerPlaybackMode AppStatePlayers::playerPlaybackMode(const NowPlayingInfo& item) const
{
    if (item.id == m_players.nowPlaying.id && m_players.isLocalSingleLoopEnabled)
        return PlayerPlaybackMode::singleLoop;
    return item.playbackMode;
}

QList<PlayerPlaybackMode> AppStatePlayers::playerSupportedPlaybackModes(const NowPlayingInfo& item) const
{
    // The player's own single-track repeat is never offered: single loop is the program's.
    return PlayerCommandRules::supportedModes(item, supportsLocalSingleLoop(item));
}

std::optional<PlayerPlaybackMode> AppStatePlayers::nextPlayerPlaybackMode(const NowPlayingInfo& item) const
{
    return PlayerCommandRules::nextMode(playerPlaybackMode(item), playerSupportedPlaybackModes(item));
}

bool AppStatePlayers::supportsLocalSingleLoop(const NowPlayingInfo& item) const
{
    return item.id == m_players.nowPlaying.id && item.isSystemPrimary && item.id != NowPlayingInfo::empty().id &&
           item.duration > 0;
}

void AppStatePlayers::cyclePlayerPlaybackMode(const NowPlayingInfo& item)
{
    if (!item.isSystemPrimary)
        return;
    const std::optional<PlayerPlaybackMode> next = nextPlayerPlaybackMode(item);
    if (!next)
        return;
    const bool playerModeOff = m_players.nowPlaying.playbackMode == PlayerPlaybackMode::off;
    switch (*next) {
    case PlayerPlaybackMode::listLoop:
    case PlayerPlaybackMode::listShuffle:
        setLocalSingleLoopEnabled(false);
        m_players.lastLocalSingleLoopRestartAt = QDateTime();
        sendPlayerPlaybackMode(*next);
        return;
    case PlayerPlaybackMode::singleLoop:
        setLocalSingleLoopEnabled(true);
        // The player's own repeat and shuffle go off while the program loops the track.
        if (!playerModeOff)
            sendPlayerPlaybackMode(PlayerPlaybackMode::off);
        return;
    case PlayerPlaybackMode::off:
        setLocalSingleLoopEnabled(false);
        m_players.lastLocalSingleLoopRestartAt = QDateTime();
        if (playerModeOff) {
            NowPlayingInfo current = m_players.nowPlaying;
            current.playbackMode = PlayerPlaybackMode::off;
            updateNowPlayingItem(current);
            return;
        }
        sendPlayerPlaybackMode(PlayerPlaybackMode::off);
        return;
    }
}

void AppStatePlayers::sendPlayerPlaybackMode(PlayerPlaybackMode mode)
{
    advanceNowPlayingCommandGeneration();
    const qint64 generation = m_players.nowPlayingCommandGeneration;
    NowPlayingInfo current = m_players.nowPlaying;
    const MediaCommandTarget target = current.commandTarget;
    current.playbackMode = mode;
    updateNowPlayingItem(current);
    const std::shared_ptr<PlayerSeam> service = m_env.seams.player;
    if (!service)
        return;
    service->setPlaybackMode(mode, target, [state = QPointer<AppState>(&appState()), generation](const QList<NowPlayingInfo>& items) {
        if (!state)
            return;
        onMainThread(state.data(), [generation, items](AppState& s) {
            if (s.m_players.nowPlayingCommandGeneration != generation)
                return;
            s.updateNowPlaying(items, true);
            s.restartCurrentTrackForLocalSingleLoopIfNeeded();
            s.refreshNowPlayingSoon(generation);
        });
    });
}

// ---- Reconciliation ------------------------------------------------------------------------------

void AppStatePlayers::refreshNowPlayingSoon(qint64 generation)
{
    [](AppState* state, qint64 generation) -> QCoro::Task<void> {
        QPointer<AppState> self(state);
        Scheduler& scheduler = *state->m_env.scheduler;
        for (const Duration wait : {seconds(0.16), seconds(0.65)}) {
            co_await scheduler.delay(wait);
            if (!self || self->m_players.nowPlayingCommandGeneration != generation)
                co_return;
            // A running refresh may still carry the state before the command: wait it out a little.
            for (int waits = 0; self->m_tasks->nowPlaying.isRunning() && waits < 8; ++waits) {
                co_await scheduler.delay(seconds(0.12));
                if (!self || self->m_players.nowPlayingCommandGeneration != generation)
                    co_return;
            }
            self->refreshNowPlaying();
        }
    }(&appState(), generation);
}

} // namespace quaymark
