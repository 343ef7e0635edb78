#include "Stores/NowPlaying/NowPlayingMerge.hpp"

#include "Stores/NowPlaying/NowPlayingText.hpp"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

namespace {

qint64 roundedOrZero(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    return std::llround(value); // halves away from zero
}

bool itemHasArtwork(const NowPlayingInfo& item)
{
    return item.artwork.has_value() && !item.artwork->isNull();
}

} // namespace

NowPlayingSignature::NowPlayingSignature(const NowPlayingInfo& info)
    : id(info.id)
    , title(info.title)
    , subtitle(info.subtitle)
    , source(info.source)
    , duration(roundedOrZero(info.duration))
    , elapsed(roundedOrZero(info.elapsed))
    , isPlaying(info.isPlaying)
    , hasArtwork(itemHasArtwork(info))
    , playbackMode(info.playbackMode)
    , supportsSingleLoop(info.supportsSingleLoop)
    , supportsListLoop(info.supportsListLoop)
    , supportsListShuffle(info.supportsListShuffle)
    , commandTarget(info.commandTarget)
    , playbackRate(roundedOrZero(info.playbackRate * 1000.0))
{
}

namespace NowPlayingMerge {

bool hasContent(const NowPlayingInfo& item)
{
    if (item.id == NowPlayingIDs::empty)
        return false;
    if (item.duration > 0 || item.elapsed > 0)
        return true;
    if (item.sourceURL) {
        if (!item.sourceURL->isLocalFile())
            return true;
        QString path = item.sourceURL->toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1); // a bundle's URL may end in a slash
        if (QFileInfo(path).suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) != 0)
            return true;
    }
    const QString title = item.title.trimmed();
    const QString subtitle = item.subtitle.trimmed();
    const QString source = item.source.trimmed();
    if (title.isEmpty())
        return false;
    if (title == QStringLiteral("\u6682\u65E0\u6807\u9898"))
        return false;
    if (subtitle == QStringLiteral("\u6B63\u5728\u64AD\u653E\u97F3\u9891"))
        return false;
    if (source.isEmpty())
        return true;
    return NowPlayingText::normalized(title) != NowPlayingText::normalized(source);
}

QStringList dismissalKeys(const NowPlayingInfo& item)
{
    QStringList keys{item.id};
    const QString title = NowPlayingText::normalized(item.title);
    if (!title.isEmpty())
        keys.append(QStringLiteral("title:") + title);
    return keys;
}

bool hasRealTitle(const NowPlayingInfo& item)
{
    const QString title = NowPlayingText::normalized(item.title);
    if (title.isEmpty())
        return false;
    static const QString placeholder = NowPlayingText::normalized(QStringLiteral("\u6682\u65E0\u6807\u9898"));
    return title != placeholder && title != NowPlayingText::normalized(item.source);
}

double currentElapsed(const NowPlayingInfo& item, const QDateTime& at)
{
    return item.displayedElapsed(at);
}

QList<NowPlayingInfo> applyingHold(const QList<NowPlayingInfo>& items, const std::optional<PlaybackStateHold>& hold,
                                   const QDateTime& now, bool* expired)
{
    if (expired)
        *expired = false;
    if (!hold)
        return items;
    const bool inForce = now < hold->until;
    const auto held = std::find_if(items.begin(), items.end(), [&](const NowPlayingInfo& i) { return i.id == hold->itemID; });
    if (inForce && held != items.end()) {
        QList<NowPlayingInfo> result = items;
        NowPlayingInfo& item = result[held - items.begin()];
        if (item.isPlaying != hold->isPlaying) {
            item.isPlaying = hold->isPlaying;
            item.playbackRate = hold->isPlaying ? std::max(item.playbackRate, 1.0) : 0.0;
        }
        return result;
    }
    if (expired && !inForce)
        *expired = true;
    return items;
}

QList<NowPlayingInfo> cleanedUp(State& state, const QList<NowPlayingInfo>& items)
{
    QList<NowPlayingInfo> kept;
    for (const NowPlayingInfo& item : items) {
        if (item.id == NowPlayingIDs::empty || !hasContent(item))
            continue;
        kept.append(item);
    }
    QSet<QString> seen;
    QList<NowPlayingInfo> unique;
    for (qsizetype position = 0; position < kept.size(); ++position) {
        NowPlayingInfo item = kept[position];
        if (item.id.trimmed().isEmpty())
            item.id = NowPlayingIDs::probeFallback(position);
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        unique.append(std::move(item));
    }
    if (!unique.isEmpty())
        unique = state.sessionOrder.arranged(unique);
    return unique;
}

QList<NowPlayingInfo> keepingPreviousArtwork(const State& state, QList<NowPlayingInfo> items)
{
    for (NowPlayingInfo& item : items) {
        if (itemHasArtwork(item) || item.title.isEmpty())
            continue;
        for (const NowPlayingInfo& previous : state.allItems) {
            if (previous.title == item.title && itemHasArtwork(previous)) {
                item.artwork = previous.artwork;
                break;
            }
        }
    }
    return items;
}

QList<NowPlayingInfo> prepared(State& state, const QList<NowPlayingInfo>& reported, const Context& context,
                               const QDateTime& now, bool* holdExpired)
{
    const QList<NowPlayingInfo> held = applyingHold(reported, context.hold, now, holdExpired);
    return keepingPreviousArtwork(state, cleanedUp(state, held));
}

Outcome merge(State& state, const QList<NowPlayingInfo>& reported, bool refreshesBlockedAudio, const Context& context,
              const QDateTime& now)
{
    Outcome outcome;
    const auto blocked = [&](const NowPlayingInfo& item) { return context.isSourceBlocked && context.isSourceBlocked(item); };

    if (refreshesBlockedAudio) {
        QList<NowPlayingInfo> audible;
        for (const NowPlayingInfo& item : reported) {
            if (item.isPlaying && blocked(item))
                audible.append(item);
        }
        const auto ids = [](const QList<NowPlayingInfo>& list) {
            QStringList result;
            for (const NowPlayingInfo& i : list)
                result.append(i.id);
            return result;
        };
        if (ids(audible) != ids(state.blockedAudibleItems)) {
            state.blockedAudibleItems = audible;
            outcome.blockedAudibleChanged = true;
        }
    }

    QList<NowPlayingInfo> current = prepared(state, reported, context, now, &outcome.holdExpired);
    current.erase(std::remove_if(current.begin(), current.end(), blocked), current.end());

    const qsizetype previousCount = state.allItems.size();
    if (current.isEmpty() && previousCount != 0) {
        if (!state.emptyReadSince) {
            state.emptyReadSince = now;
            outcome.bridged = true;
            return outcome;
        }
        // An unset time is the distant past: the empty read is taken at once.
        if (state.emptyReadSince->isValid() && state.emptyReadSince->msecsTo(now) < emptyBridgeMilliseconds) {
            outcome.bridged = true;
            return outcome;
        }
    }
    state.emptyReadSince.reset();

    // Pause times: first sighting of a paused item; playing or gone items forget theirs.
    QHash<QString, QDateTime> paused;
    for (const NowPlayingInfo& item : std::as_const(current)) {
        if (item.isPlaying)
            continue;
        paused.insert(item.id, state.pausedSince.value(item.id, now));
    }
    state.pausedSince = paused;

    const QSet<QString> dismissedBefore = state.dismissedIDs;
    for (const NowPlayingInfo& item : std::as_const(current)) {
        const QStringList keys = dismissalKeys(item);
        if (item.isPlaying) {
            for (const QString& key : keys)
                state.dismissedIDs.remove(key);
            outcome.visible.append(item);
            continue;
        }
        if (std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return state.dismissedIDs.contains(k); }))
            continue;
        const auto pausedAt = state.pausedSince.constFind(item.id);
        if (pausedAt == state.pausedSince.constEnd() || pausedAt->secsTo(now) < pausedDismissSeconds) {
            outcome.visible.append(item);
        } else {
            for (const QString& key : keys)
                state.dismissedIDs.insert(key);
        }
    }
    outcome.dismissedChanged = state.dismissedIDs != dismissedBefore;

    outcome.previousAll = state.allItems;
    state.allItems = current;
    outcome.front = outcome.visible.isEmpty() ? context.empty : outcome.visible.first();
    outcome.sawContent = std::any_of(current.begin(), current.end(), [](const NowPlayingInfo& i) { return hasContent(i); });

    const NowPlayingSignature front(outcome.front);
    QList<NowPlayingSignature> items;
    items.reserve(outcome.visible.size());
    for (const NowPlayingInfo& item : std::as_const(outcome.visible))
        items.append(NowPlayingSignature(item));
    if (front != state.frontSignature || items != state.itemsSignature) {
        state.frontSignature = front;
        state.itemsSignature = items;
        outcome.publishes = true;
    }
    return outcome;
}

} // namespace NowPlayingMerge

} // namespace quaymark
