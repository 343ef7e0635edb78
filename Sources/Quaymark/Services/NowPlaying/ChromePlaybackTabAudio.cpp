#include "Services/NowPlaying/ChromePlaybackTabAudio.hpp"

#include "Services/NowPlaying/ChromePlaybackMonitor.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

namespace quaymark {

namespace GenericTabAudioStateResolver {

QString titleKey(const QString& title)
{
    QString key = ChromePlaybackSourceDeduplicator::normalized(title);
    key.removeIf([](QChar c) { return c.isSpace(); });
    return key;
}

QSet<QString> audibleTabIDs(const QList<NowPlayingInfo>& nowPlayingItems, const QList<GenericTabInfo>& tabs,
                            const BundleIdentifierOf& bundleIdentifier)
{
    QSet<QString> result;
    for (const NowPlayingInfo& item : nowPlayingItems) {
        if (!item.isPlaying)
            continue;
        const auto browser = bundleIdentifier ? bundleIdentifier(item) : std::nullopt;
        if (!browser)
            continue;
        if (const auto found = tab(item, *browser, tabs))
            result.insert(found->id);
    }
    return result;
}

std::optional<GenericTabInfo> tab(const NowPlayingInfo& item, const QString& bundleIdentifier, const QList<GenericTabInfo>& tabs)
{
    const QString wanted = bundleIdentifier.toLower();
    QList<GenericTabInfo> kept;
    for (const GenericTabInfo& candidate : tabs)
        if (!candidate.isPrivate && candidate.bundleIdentifier && candidate.bundleIdentifier->toLower() == wanted)
            kept.append(candidate);
    return match(item, kept);
}

std::optional<GenericTabInfo> match(const NowPlayingInfo& item, const QList<GenericTabInfo>& tabs)
{
    if (item.sourceURL) {
        const QString address = item.sourceURL->toString(QUrl::FullyEncoded);
        for (const GenericTabInfo& candidate : tabs)
            if (candidate.url && *candidate.url == address)
                return candidate;
    }
    const QString itemKey = titleKey(item.title);
    if (itemKey.size() < 4)
        return std::nullopt;
    // A title several tabs share names none of them: a wrong tab is worse than none.
    std::optional<GenericTabInfo> equal;
    std::optional<GenericTabInfo> overlapping;
    int equalCount = 0;
    int overlappingCount = 0;
    for (const GenericTabInfo& candidate : tabs) {
        const QString tabKey = titleKey(GenericTabDisplayTitle::cleaned(candidate.title));
        if (tabKey.size() < 4)
            continue;
        if (tabKey == itemKey) {
            if (equalCount++ == 0)
                equal = candidate;
        } else if (tabKey.contains(itemKey) || itemKey.contains(tabKey)) {
            if (overlappingCount++ == 0)
                overlapping = candidate;
        }
    }
    if (equalCount > 0)
        return equalCount == 1 ? equal : std::nullopt;
    return overlappingCount == 1 ? overlapping : std::nullopt;
}

} // namespace GenericTabAudioStateResolver
} // namespace quaymark
