#pragma once

#include <QPointF>
#include <QRectF>

namespace quaymark {

// A grid of equal icon cells laid out row by row from the grid's own origin (cell 0 at (0, 0),
// x grows with the column, y with the row); index = column + row × columns.
struct IconGridGeometry {
    qint64 columns = 1; // at least 1; keep it so when assigning
    double cellWidth = 0;
    double cellHeight = 0;
    double columnSpacing = 0;
    double rowSpacing = 0;

    IconGridGeometry(qint64 columns, double cellWidth, double cellHeight, double columnSpacing, double rowSpacing);

    // The frame of a cell; a negative index is taken as 0, an index past the end gives the frame
    // where that cell would lie.
    QRectF cellFrame(qint64 index) const;

    // The index whose hit area holds the point: each cell's area reaches half a spacing beyond it
    // on every side. Left of or above the grid maps to the first column or row, right of it to
    // the last column, below the last row to the last item; 0 for an empty grid.
    qint64 slot(const QPointF& point, qint64 count) const;

    bool operator==(const IconGridGeometry&) const = default;
};

} // namespace quaymark
