#include "Stores/AppState/AppState.hpp"

#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"
#include "Stores/NowPlaying/PlayerSourceIdentity.hpp"

namespace quaymark {

QString AppState::normalizedNowPlayingText(const QString& text)
{
    return NowPlayingText::normalized(text);
}

bool AppState::hasNowPlayingContent(const NowPlayingInfo& item)
{
    return NowPlayingMerge::hasContent(item);
}

bool AppState::hasRealNowPlayingTitle(const NowPlayingInfo& item)
{
    return NowPlayingMerge::hasRealTitle(item);
}

QStringList AppState::dismissedNowPlayingKeys(const NowPlayingInfo& item)
{
    return NowPlayingMerge::dismissalKeys(item);
}

double AppState::currentNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at)
{
    return item.displayedElapsed(at);
}

double AppState::displayedNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at)
{
    return currentNowPlayingElapsed(item, at);
}

std::optional<QString> AppState::appBundleIdentifier(const QString& nowPlayingID)
{
    return PlayerSourceIdentity::appBundleIdentifier(nowPlayingID);
}

std::optional<QString> AppState::playerSourceKey(const NowPlayingInfo& item)
{
    return PlayerSourceIdentity::sourceKey(item);
}

std::optional<QString> AppState::genericTabAudioBundleIdentifier(const NowPlayingInfo& item)
{
    return PlayerSourceIdentity::genericTabAudioBundleIdentifier(item);
}

std::optional<QIcon> AppState::nowPlayingSourceIcon(const NowPlayingInfo& item) const
{
    const qsizetype index = PlayerSourceIdentity::sourceApplicationIndex(item, m_apps.runningApps);
    if (index < 0)
        return std::nullopt;
    return m_apps.runningApps[index].icon;
}

} // namespace quaymark
