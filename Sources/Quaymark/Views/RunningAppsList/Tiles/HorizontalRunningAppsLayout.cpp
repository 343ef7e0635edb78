#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

namespace {
double usableWidth(double width, double iconSize)
{
    return (std::isfinite(width) && width > 0 && width >= iconSize) ? width : iconSize;
}

// A double turned into an int that stays within [low, high]; not a number gives low.
int clampedInt(double value, int low, int high)
{
    if (!(value >= low))
        return low;
    if (value >= high)
        return high;
    return int(value);
}
} // namespace

HorizontalRunningAppsLayout::Columns HorizontalRunningAppsLayout::columns(double width) const
{
    const double w = usableWidth(width, iconSize);
    const double pitch = iconSize + minimumColumnSpacing;
    if (pitch > 0 && std::isfinite(pitch)) {
        const double quotient = (w + minimumColumnSpacing) / pitch;
        if (quotient > 0 && std::isfinite(quotient)) {
            const int n = clampedInt(std::trunc(quotient), 0, std::numeric_limits<int>::max() / 2);
            if (n >= 2)
                return {n, std::max(minimumColumnSpacing, (w - iconSize * n) / (n - 1))};
        }
    }
    return {1, 0};
}

QSizeF HorizontalRunningAppsLayout::size(double proposedWidth) const
{
    const double width = (std::isfinite(proposedWidth) && proposedWidth > 0) ? std::max(proposedWidth, iconSize) : iconSize;
    const int cells = cellCount();
    if (cells <= 0)
        return {width, 0};
    const int perRow = columns(width).count;
    const int rows = (cells + perRow - 1) / perRow;
    return {width, itemHeight * rows + rowSpacing * (rows - 1)};
}

QRectF HorizontalRunningAppsLayout::tileFrame(int index, double width) const
{
    const auto grid = columns(width);
    const int cell = (gapIndex && index >= *gapIndex) ? index + 1 : index;
    const int column = cell % grid.count;
    const int row = cell / grid.count;
    return {(iconSize + grid.gap) * column, (itemHeight + rowSpacing) * row, iconSize, itemHeight};
}

QList<QRectF> HorizontalRunningAppsLayout::placements(int tileCount, const QRectF& bounds) const
{
    QList<QRectF> frames;
    if (appCount <= 0)
        return frames;
    const int count = std::max(0, std::min(tileCount, appCount));
    frames.reserve(count);
    for (int i = 0; i < count; ++i)
        frames.append(tileFrame(i, bounds.width()).translated(bounds.topLeft()));
    return frames;
}

int HorizontalRunningAppsLayout::insertionIndex(QPointF point, double width) const
{
    const auto grid = columns(width);
    const double rowPitch = std::max(itemHeight + rowSpacing, 1.0);
    const int row = clampedInt(std::trunc(point.y() / rowPitch), 0, std::max(appCount, 0));
    const double column = std::floor((point.x() + grid.gap / 2) / std::max(iconSize + grid.gap, 1.0) + 0.5);
    const int clampedColumn = clampedInt(column, 0, grid.count);
    const long long index = (long long)row * grid.count + clampedColumn;
    return int(std::min<long long>(index, std::max(appCount, 0)));
}

} // namespace quaymark
