#pragma once

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QList>
#include <QStringList>

namespace quaymark::dock_row_tiles {

// The indices of the strip's own tiles (applications and the Trash), in the order shown; the
// cells the shortcut buttons stand in are left out.
inline QList<int> ownTiles(const HorizontalTileStrip& strip)
{
    QList<int> indices;
    const qsizetype count = strip.tileIDs().size();
    for (int i = 0; i < count; ++i)
        if (!strip.isForeignTile(i))
            indices.append(i);
    return indices;
}

// The n-th own tile's index; -1 when there are fewer.
inline int ownTile(const HorizontalTileStrip& strip, int n = 0)
{
    const QList<int> indices = ownTiles(strip);
    return n >= 0 && n < indices.size() ? indices[n] : -1;
}

// The own tiles' ids, in the order shown.
inline QStringList ownTileIDs(const HorizontalTileStrip& strip)
{
    QStringList ids;
    const QStringList all = strip.tileIDs();
    for (const int i : ownTiles(strip))
        ids.append(all[i]);
    return ids;
}

} // namespace quaymark::dock_row_tiles
