#include "Layout/EdgeAlignedShortcutGrid.hpp"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

namespace {

// Far beyond any real column count, small enough that products with a cell size stay exact.
constexpr qint64 kMaximumColumns = qint64(1) << 31;

bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

double EdgeAlignedShortcutGrid::effectiveWidth(std::optional<double> width) const
{
    if (width && positiveFinite(*width))
        return std::max(*width, iconSize);
    return iconSize;
}

qint64 EdgeAlignedShortcutGrid::columnCount(double width, qint64 itemCount) const
{
    const double cell = iconSize + minimumColumnSpacing;
    if (!positiveFinite(cell))
        return 1;
    const double fit = (width + minimumColumnSpacing) / cell;
    if (!positiveFinite(fit))
        return 1;
    const double whole = std::trunc(fit);
    qint64 n = std::clamp<qint64>(whole >= double(kMaximumColumns) ? kMaximumColumns : qint64(whole), 1, kMaximumColumns);
    if (preferredColumnSpacing && whole >= 3) {
        const double preferred = *preferredColumnSpacing;
        const auto gap = [&](qint64 columns) {
            return std::max(minimumColumnSpacing, (width - double(columns) * iconSize) / double(columns - 1));
        };
        if (std::abs(gap(n) - preferred) > std::abs(gap(n - 1) - preferred))
            n -= 1;
    }
    if (!fillsAvailableColumns)
        n = std::min(n, std::max<qint64>(itemCount, 1));
    return std::max<qint64>(n, 1);
}

double EdgeAlignedShortcutGrid::columnGap(double width, qint64 columns) const
{
    if (columns < 2)
        return 0;
    return std::max(minimumColumnSpacing, (width - double(columns) * iconSize) / double(columns - 1));
}

IconGridGeometry EdgeAlignedShortcutGrid::geometry(double width, qint64 itemCount) const
{
    const qint64 columns = columnCount(width, itemCount);
    return IconGridGeometry(columns, iconSize, itemHeight, columnGap(width, columns), rowSpacing);
}

QList<qsizetype> EdgeAlignedShortcutGrid::orderedTiles(const TileKeys& tiles) const
{
    QList<qsizetype> indices;
    indices.reserve(tiles.size());
    if (!order) {
        for (qsizetype i = 0; i < tiles.size(); ++i)
            indices.append(i);
    } else {
        QHash<QString, double> positions;
        positions.reserve(order->size());
        for (qsizetype i = 0; i < order->size(); ++i) {
            if (!positions.contains(order->at(i))) // a repeated key keeps its first position
                positions.insert(order->at(i), double(i));
        }
        struct Sorted {
            double value;
            qsizetype index;
        };
        QList<Sorted> sorted;
        sorted.reserve(tiles.size());
        double running = -1;
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            const auto found = tiles[i] ? positions.constFind(*tiles[i]) : positions.constEnd();
            running = found != positions.constEnd() ? *found : running + 0.001;
            sorted.append({running, i});
        }
        std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
            return a.value != b.value ? a.value < b.value : a.index < b.index;
        });
        for (const Sorted& entry : sorted)
            indices.append(entry.index);
    }
    if (hiddenKey) {
        indices.removeIf([&](qsizetype i) { return tiles[i] && *tiles[i] == *hiddenKey; });
    }
    return indices;
}

QList<QRectF> EdgeAlignedShortcutGrid::placements(const QRectF& bounds, const TileKeys& tiles) const
{
    const double width = effectiveWidth(bounds.width());
    const QList<qsizetype> ordered = orderedTiles(tiles);
    const qint64 m = ordered.size();
    // The gap's cell, clamped into the row; -1 without a gap.
    const qint64 gap = gapIndex ? std::clamp<qint64>(*gapIndex, 0, m) : -1;
    const IconGridGeometry grid = geometry(width, gap >= 0 ? m + 1 : m);

    QList<QRectF> frames(tiles.size(), QRectF(bounds.left() - kParkedOffset, bounds.top(), iconSize, itemHeight));
    for (qint64 i = 0; i < m; ++i) {
        const qint64 cell = gap >= 0 && i >= gap ? i + 1 : i;
        const QRectF frame = grid.cellFrame(cell);
        frames[ordered[i]] = QRectF(bounds.left() + frame.x(), bounds.top() + frame.y(), iconSize, itemHeight);
    }
    return frames;
}

} // namespace quaymark
