#include "Models/NowPlaying/NowPlayingSessionOrder.hpp"

#include <QHash>

namespace quaymark {

QList<NowPlayingInfo> NowPlayingSessionOrder::arranged(const QList<NowPlayingInfo>& items)
{
    QHash<QString, qsizetype> firstIndex;
    QStringList incoming;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!firstIndex.contains(items[i].id)) {
            firstIndex.insert(items[i].id, i);
            incoming << items[i].id;
        }
    }

    orderedIDs.removeIf([&](const QString& id) { return !firstIndex.contains(id); });
    for (const QString& id : incoming)
        if (!orderedIDs.contains(id))
            orderedIDs << id;

    QList<NowPlayingInfo> result;
    result.reserve(orderedIDs.size());
    for (const QString& id : orderedIDs)
        result << items[firstIndex.value(id)];
    return result;
}

} // namespace quaymark
