#include "Stores/AppState/AppState.hpp"

#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"
#include "Stores/NowPlaying/PlayerSourceIdentity.hpp"

namespace quaymark {

QString AppStatePlayers::normalizedNowPlayingText(const QString& text)
{
    return NowPlayingText::normalized(text);
}

bool AppStatePlayers::hasNowPlayingContent(const NowPlayingInfo& item)
{
    return NowPlayingMerge::hasContent(item);
}

bool AppStatePlayers::hasRealNowPlayingTitle(const NowPlayingInfo& item)
{
    return NowPlayingMerge::hasRealTitle(item);
}

QStringList AppStatePlayers::dismissedNowPlayingKeys(const NowPlayingInfo& item)
{
    return NowPlayingMerge::dismissalKeys(item);
}

double AppStatePlayers::currentNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at)
{
    return item.displayedElapsed(at);
}

double AppStatePlayers::displayedNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at)
{
    return currentNowPlayingElapsed(item, at);
}

std::optional<QString> AppStatePlayers::appBundleIdentifier(const QString& nowPlayingID)
{
    return PlayerSourceIdentity::appBundleIdentifier(nowPlayingID);
}

std::optional<QString> AppStatePlayers::playerSourceKey(const NowPlayingInfo& item)
{
    return PlayerSourceIdentity::sourceKey(item);
}

std::optional<QString> AppStatePlayers::genericTabAudioBundleIdentifier(const NowPlayingInfo& item)
{
    return PlayerSourceIdentity::genericTabAudioBundleIdentifier(item);
}

std::optional<QIcon> AppStatePlayers::nowPlayingSourceIcon(const NowPlayingInfo& item) const
{
    const qsizetype index = PlayerSourceIdentity::sourceApplicationIndex(item, m_apps.runningApps);
    if (index < 0)
        return std::nullopt;
    return m_apps.runningApps[index].icon;
}

} // namespace quaymark
