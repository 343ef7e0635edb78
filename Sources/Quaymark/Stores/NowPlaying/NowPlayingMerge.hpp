#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/NowPlaying/NowPlayingSessionOrder.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// The comparable digest of one media item: what the player shows. The position counts in whole
// seconds, the rate in thousandths, the artwork only by its presence.
struct NowPlayingSignature {
    QString id;
    QString title;
    QString subtitle;
    QString source;
    qint64 duration = 0;
    qint64 elapsed = 0;
    bool isPlaying = false;
    bool hasArtwork = false;
    PlayerPlaybackMode playbackMode = PlayerPlaybackMode::off;
    bool supportsSingleLoop = false;
    bool supportsListLoop = false;
    bool supportsListShuffle = false;
    MediaCommandTarget commandTarget;
    qint64 playbackRate = 0;

    NowPlayingSignature() = default;
    explicit NowPlayingSignature(const NowPlayingInfo& info);
    bool operator==(const NowPlayingSignature&) const = default;
};

// Turns each report of the now-playing service into what the player shows.
namespace NowPlayingMerge {

inline constexpr qint64 emptyBridgeMilliseconds = 4000;
inline constexpr qint64 pausedDismissSeconds = 600;

// Real text in an item: not the placeholder, and more than its application's name.
bool hasContent(const NowPlayingInfo& item);
// A title that is more than blank, the "no title" placeholder or the source's name.
bool hasRealTitle(const NowPlayingInfo& item);
// The keys under which a dismissed item is remembered: its id, and "title:" with the normalised title.
QStringList dismissalKeys(const NowPlayingInfo& item);
// Position at a moment: NowPlayingInfo::displayedElapsed.
double currentElapsed(const NowPlayingInfo& item, const QDateTime& at);

struct PlaybackStateHold {
    QString itemID;
    bool isPlaying = false;
    QDateTime until;
};

struct State {
    QList<NowPlayingInfo> allItems;             // the previous current list, blocked sources left out
    QList<NowPlayingInfo> blockedAudibleItems;  // playing items of blocked sources
    QHash<QString, QDateTime> pausedSince;      // first time each item was seen paused
    std::optional<QDateTime> emptyReadSince;
    QSet<QString> dismissedIDs;
    NowPlayingSignature frontSignature;
    QList<NowPlayingSignature> itemsSignature;
    NowPlayingSessionOrder sessionOrder;
};

struct Context {
    std::function<bool(const NowPlayingInfo&)> isSourceBlocked; // absent: nothing is blocked
    std::optional<PlaybackStateHold> hold;
    NowPlayingInfo empty; // the front item when nothing is shown
};

struct Outcome {
    bool bridged = false;                 // an empty report held back; nothing else changed
    bool blockedAudibleChanged = false;
    bool dismissedChanged = false;
    bool publishes = false;               // front or visible signatures changed
    bool sawContent = false;              // some current item has content
    bool holdExpired = false;             // the context's hold is over: the owner drops it
    NowPlayingInfo front;
    QList<NowPlayingInfo> visible;
    QList<NowPlayingInfo> previousAll;    // for the drawer lists
};

Outcome merge(State& state, const QList<NowPlayingInfo>& reported, bool refreshesBlockedAudio, const Context& context,
              const QDateTime& now);

// The commanded play state imposed while the hold lasts and its item is listed (a held play
// plays at least at normal speed, a held pause at rate 0). `expired` tells when the hold is over.
QList<NowPlayingInfo> applyingHold(const QList<NowPlayingInfo>& items, const std::optional<PlaybackStateHold>& hold,
                                   const QDateTime& now, bool* expired = nullptr);
// Items without content dropped, items without an id named by their position ("system",
// "player-<n>"), the first of each id kept, in the remembered display order.
QList<NowPlayingInfo> cleanedUp(State& state, const QList<NowPlayingInfo>& items);
// An item without artwork takes that of the first previous item with the same title.
QList<NowPlayingInfo> keepingPreviousArtwork(const State& state, QList<NowPlayingInfo> items);
// The three steps in order.
QList<NowPlayingInfo> prepared(State& state, const QList<NowPlayingInfo>& reported, const Context& context,
                               const QDateTime& now, bool* holdExpired = nullptr);

} // namespace NowPlayingMerge

} // namespace quaymark
