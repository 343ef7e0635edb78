#include "Stores/NowPlaying/PlayerCommandRules.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark {

namespace PlayerCommandRules {

NowPlayingInfo settled(const NowPlayingInfo& item, const QDateTime& now)
{
    NowPlayingInfo result = item;
    if (item.isPlaying && item.duration > 0) {
        result.elapsed = item.displayedElapsed(now);
        result.elapsedSampledAt = now;
    }
    return result;
}

double clampedPosition(double seconds, double duration)
{
    return std::min(std::max(duration, 0.0), std::max(seconds, 0.0));
}

std::optional<NowPlayingInfo> optimistic(const NowPlayingInfo& item, MediaCommand command, const QDateTime& now)
{
    NowPlayingInfo result = settled(item, now);
    switch (command) {
    case MediaCommand::togglePlayPause:
        result.isPlaying = !result.isPlaying;
        return result;
    case MediaCommand::skipForward:
    case MediaCommand::skipBackward: {
        const double step = command == MediaCommand::skipForward ? skipStepSeconds : -skipStepSeconds;
        result.elapsed = clampedPosition(result.elapsed + step, result.duration);
        result.elapsedSampledAt = now;
        return result;
    }
    case MediaCommand::nextTrack:
    case MediaCommand::previousTrack:
    case MediaCommand::cyclePlaybackMode:
        return std::nullopt;
    }
    return std::nullopt;
}

QList<PlayerPlaybackMode> supportedModes(const NowPlayingInfo& item, bool supportsLocalSingleLoop)
{
    QList<PlayerPlaybackMode> modes;
    if (item.supportsListLoop)
        modes.append(PlayerPlaybackMode::listLoop);
    if (item.supportsListShuffle)
        modes.append(PlayerPlaybackMode::listShuffle);
    if (supportsLocalSingleLoop)
        modes.append(PlayerPlaybackMode::singleLoop);
    return modes;
}

std::optional<PlayerPlaybackMode> nextMode(PlayerPlaybackMode shown, const QList<PlayerPlaybackMode>& offered)
{
    if (offered.isEmpty())
        return std::nullopt;
    if (offered == QList<PlayerPlaybackMode>{PlayerPlaybackMode::singleLoop})
        return shown == PlayerPlaybackMode::singleLoop ? PlayerPlaybackMode::off : PlayerPlaybackMode::singleLoop;
    const qsizetype index = offered.indexOf(shown);
    if (index < 0)
        return offered.first();
    return offered[(index + 1) % offered.size()];
}

} // namespace PlayerCommandRules

namespace PlayerShelfPolicy {

namespace {

bool sharesKey(const QStringList& keys, const QSet<QString>& set)
{
    return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return set.contains(key); });
}

} // namespace

QList<NowPlayingInfo> recentItems(const QList<NowPlayingInfo>& current, const QList<NowPlayingInfo>& present,
                                  const QList<NowPlayingInfo>& gone, const Keys& keys, qsizetype limit)
{
    QSet<QString> presentKeys;
    for (const NowPlayingInfo& item : present)
        for (const QString& key : keys(item))
            presentKeys.insert(key);
    QList<NowPlayingInfo> result;
    for (const NowPlayingInfo& item : current) {
        if (!sharesKey(keys(item), presentKeys))
            result.append(item);
    }
    for (const NowPlayingInfo& item : gone) {
        const QStringList itemKeys = keys(item);
        if (sharesKey(itemKeys, presentKeys))
            continue;
        const QSet<QString> own(itemKeys.begin(), itemKeys.end());
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [&](const NowPlayingInfo& entry) { return sharesKey(keys(entry), own); }),
                     result.end());
        result.prepend(item);
    }
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

} // namespace PlayerShelfPolicy

} // namespace quaymark
