#pragma once

#include "Models/NowPlaying/MediaCommand.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Stores/NowPlaying/NowPlayingMerge.hpp"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The central state's players: the current and recent ones, blocked sources, the command in flight.
struct AppStatePlayerValues {
    NowPlayingInfo nowPlaying;
    QList<NowPlayingInfo> nowPlayingItems;
    std::optional<QString> frontNowPlayingID;
    bool hasDisplayedPlayer = false;
    bool isLocalSingleLoopEnabled = false;
    QList<NowPlayingInfo> recentPlayerItems;
    QStringList blockedPlayerSources;
    std::optional<QString> lastBlockedPlayerSource;
    bool revealsBlockedPlayerSources = false;
    NowPlayingMerge::State merge; // current, blocked audible, pause times, signatures, session order
    qint64 nowPlayingCommandGeneration = 0;
    QDateTime lastNowPlayingProbeStartedAt;
    QDateTime lastLocalSingleLoopRestartAt;
    // The command in flight (at most one), the same once it has lasted 150 ms, and the
    // play state the last play/pause promised.
    std::optional<PendingPlayerCommand> pendingPlayerCommand;
    std::optional<PendingPlayerCommand> visiblePendingPlayerCommand;
    std::optional<NowPlayingMerge::PlaybackStateHold> playbackStateHold;
    QList<NowPlayingInfo> drawerPlayerItems; // the player drawer's current players
};

} // namespace quaymark
