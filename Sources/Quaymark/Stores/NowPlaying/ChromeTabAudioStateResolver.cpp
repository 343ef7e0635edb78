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

namespace {

// The next playing Chrome tab target from `from` on; `from` ends past it (or at the end).
const MediaCommandTarget::ChromeTab* nextPlayingChromeTab(const QList<NowPlayingInfo>& items, qsizetype& from)
{
    for (; from < items.size(); ++from) {
        const NowPlayingInfo& item = items.at(from);
        const auto* target = std::get_if<MediaCommandTarget::ChromeTab>(&item.commandTarget.value);
        if (item.isPlaying && target && target->browserName == chromeBrowserName) {
            ++from;
            return target;
        }
    }
    return nullptr;
}

} // namespace

bool marksTheSameTabs(const QList<NowPlayingInfo>& a, const QList<NowPlayingInfo>& b)
{
    if (a.isSharedWith(b))
        return true;
    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        const MediaCommandTarget::ChromeTab* left = nextPlayingChromeTab(a, i);
        const MediaCommandTarget::ChromeTab* right = nextPlayingChromeTab(b, j);
        if (!left || !right)
            return !left && !right;
        if (left->windowID != right->windowID || left->tabID != right->tabID)
            return false;
    }
}

} // namespace quaymark::ChromeTabAudioStateResolver
