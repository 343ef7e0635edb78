#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"

#include <QSet>

#include <variant>

namespace quaymark::ChromeTabAudioStateResolver {

QHash<QString, ChromeTabAudioState> states(const QList<NowPlayingInfo>& nowPlayingItems, const QList<ChromeTabInfo>& tabs)
{
    QSet<QString> playing;
    for (const NowPlayingInfo& item : nowPlayingItems) {
        if (!item.isPlaying)
            continue;
        const auto* target = std::get_if<MediaCommandTarget::ChromeTab>(&item.commandTarget.value);
        if (!target || target->browserName != chromeBrowserName)
            continue;
        playing.insert(target->windowID + QLatin1Char(':') + target->tabID);
    }
    QHash<QString, ChromeTabAudioState> result;
    if (playing.isEmpty())
        return result;
    for (const ChromeTabInfo& tab : tabs) {
        // The tab's own window and tab ids, not its id text: a tab record always carries both.
        if (playing.contains(tab.chromeWindowID + QLatin1Char(':') + tab.chromeTabID))
            result.insert(tab.id, ChromeTabAudioState::audible);
    }
    return result;
}

} // namespace quaymark::ChromeTabAudioStateResolver
