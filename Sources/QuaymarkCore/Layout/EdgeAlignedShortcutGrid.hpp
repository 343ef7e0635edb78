#pragma once

#include "Layout/IconGridGeometry.hpp"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// A grid of equal cells whose first column starts at the left edge and, with two or more
// columns, whose last column ends at the right edge; spare width goes into equal gaps. Tiles are
// named by their dock-order key (none: a tile no order or hidden key matches). Pure: every call
// works only from the fields and its arguments.
struct EdgeAlignedShortcutGrid {
    double iconSize = 28;
    double itemHeight = 28;
    double minimumColumnSpacing = 8;
    // When set, one column fewer is taken if that brings the gap closer to this value.
    std::optional<double> preferredColumnSpacing;
    double rowSpacing = 8;
    // False: never more columns than items.
    bool fillsAvailableColumns = true;
    // Keys in cell order; none keeps the host's order.
    std::optional<QStringList> order;
    // Tiles with this key take no cell and are parked off-screen.
    std::optional<QString> hiddenKey;
    // A cell left empty; tiles at and after it move one cell on.
    std::optional<qint64> gapIndex;

    using TileKeys = QList<std::optional<QString>>;

    // Offset of a parked tile to the left of the bounds.
    static constexpr double kParkedOffset = 10000;

    // The width a pass works from: a given, positive, finite width raised to at least iconSize,
    // else iconSize.
    double effectiveWidth(std::optional<double> width) const;
    // Columns for a width and an item count; at least 1.
    qint64 columnCount(double width, qint64 itemCount) const;
    // The gap between columns: 0 with one column, else at least the minimum so a full row spans
    // the width exactly.
    double columnGap(double width, qint64 columns) const;
    IconGridGeometry geometry(double width, qint64 itemCount) const;

    // Host indices of the tiles that take cells, in cell order.
    QList<qsizetype> orderedTiles(const TileKeys& tiles) const;
    // One frame per host tile (same index): its cell in the bounds, or parked left of the bounds
    // for a hidden tile. Every frame is iconSize × itemHeight.
    QList<QRectF> placements(const QRectF& bounds, const TileKeys& tiles) const;

    bool operator==(const EdgeAlignedShortcutGrid&) const = default;
};

} // namespace quaymark
