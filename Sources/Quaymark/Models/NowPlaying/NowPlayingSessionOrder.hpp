#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QList>
#include <QStringList>

namespace quaymark {

// The remembered display order of now-playing items: a known item keeps its place while it stays
// in the lists passed in; new items follow all known ones in arrival order.
struct NowPlayingSessionOrder {
    QStringList orderedIDs;

    // Keeps the first item of each id, updates orderedIDs and returns the items in display order.
    QList<NowPlayingInfo> arranged(const QList<NowPlayingInfo>& items);
};

} // namespace quaymark
