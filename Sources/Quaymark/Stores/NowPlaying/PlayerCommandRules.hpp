#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// The player's command rules that need no state: the position a command shows at once, the
// repeat and shuffle modes a player offers and the one the mode button moves to. Pure.
namespace PlayerCommandRules {

inline constexpr double skipStepSeconds = 10;

// The item with its position fixed at `now` (only while playing with a known length).
NowPlayingInfo settled(const NowPlayingInfo& item, const QDateTime& now);
// A position kept within 0 and the length (0 when there is no length).
double clampedPosition(double seconds, double duration);
// What the command shows before the player answers; none when it shows nothing new
// (next/previous track, the mode cycle).
std::optional<NowPlayingInfo> optimistic(const NowPlayingInfo& item, MediaCommand command, const QDateTime& now);

// The modes offered, in the button's order: list loop, shuffle, then the program's own single loop.
QList<PlayerPlaybackMode> supportedModes(const NowPlayingInfo& item, bool supportsLocalSingleLoop);
// The mode after `shown`: with the single loop alone it toggles with off; otherwise the next
// offered one, wrapping, or the first when `shown` is not offered. None when nothing is offered.
std::optional<PlayerPlaybackMode> nextMode(PlayerPlaybackMode shown, const QList<PlayerPlaybackMode>& offered);

} // namespace PlayerCommandRules

// The recently played shelf of the player drawer. Pure.
namespace PlayerShelfPolicy {

using Keys = std::function<QStringList(const NowPlayingInfo&)>;

// The entries of `current` that share no key with a present item, with each gone item that
// shares none put in front (the last gone item ends first, replacing entries with a key in
// common), at most `limit` entries.
QList<NowPlayingInfo> recentItems(const QList<NowPlayingInfo>& current, const QList<NowPlayingInfo>& present,
                                  const QList<NowPlayingInfo>& gone, const Keys& keys, qsizetype limit);

} // namespace PlayerShelfPolicy

} // namespace quaymark
