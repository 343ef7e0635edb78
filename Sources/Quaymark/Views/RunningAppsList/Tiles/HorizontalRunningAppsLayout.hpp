#pragma once

#include <algorithm>
#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace quaymark {

// The tile strip's wrapping grid: columns as many as fit with at least the minimum spacing, the
// spare width spread over the gaps.
struct HorizontalRunningAppsLayout {
    int appCount = 0;
    double iconSize = 34;
    double itemHeight = 40;
    double minimumColumnSpacing = 8;
    double rowSpacing = 8;
    // A cell left empty (a slot held open in the dock row); tiles at and after it move one cell
    // on. At most appCount.
    std::optional<int> gapIndex;

    struct Columns {
        int count = 1;
        double gap = 0;
    };
    Columns columns(double width) const;
    // The cells laid out: the tiles and the gap.
    int cellCount() const { return std::max(appCount, 0) + (gapIndex ? 1 : 0); }
    // The strip's size for a proposed width (none or not positive: one tile wide).
    QSizeF size(double proposedWidth) const;
    // Tile i's frame, top-leading in the strip (past the gap when it stands at or before i).
    QRectF tileFrame(int index, double width) const;
    // The frames of the first min(tileCount, appCount) tiles placed in `bounds`, each exactly
    // iconSize x itemHeight; none when appCount is 0 or less.
    QList<QRectF> placements(int tileCount, const QRectF& bounds) const;
    // Where a drop at `point` inserts: past a tile once the point crosses its horizontal centre.
    int insertionIndex(QPointF point, double width) const;
};

} // namespace quaymark
