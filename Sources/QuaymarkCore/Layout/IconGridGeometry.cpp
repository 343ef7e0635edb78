#include "Layout/IconGridGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

IconGridGeometry::IconGridGeometry(qint64 columns, double cellWidth, double cellHeight, double columnSpacing,
                                   double rowSpacing)
    : columns(std::max<qint64>(columns, 1))
    , cellWidth(cellWidth)
    , cellHeight(cellHeight)
    , columnSpacing(columnSpacing)
    , rowSpacing(rowSpacing)
{
}

QRectF IconGridGeometry::cellFrame(qint64 index) const
{
    const qint64 cols = std::max<qint64>(columns, 1);
    index = std::max<qint64>(index, 0);
    const qint64 column = index % cols;
    const qint64 row = index / cols;
    return QRectF((cellWidth + columnSpacing) * double(column), (cellHeight + rowSpacing) * double(row), cellWidth,
                  cellHeight);
}

qint64 IconGridGeometry::slot(const QPointF& point, qint64 count) const
{
    if (count <= 0)
        return 0;
    const double horizontalPitch = cellWidth + columnSpacing;
    const double verticalPitch = cellHeight + rowSpacing;
    if (!(horizontalPitch > 0) || !(verticalPitch > 0))
        return 0;
    const qint64 cols = std::max<qint64>(columns, 1);
    const qint64 last = count - 1;

    double column = std::floor((point.x() + columnSpacing * 0.5) / horizontalPitch);
    double row = std::floor((point.y() + rowSpacing * 0.5) / verticalPitch);
    // Points far outside the grid (or not numbers) must not overflow the conversions below.
    if (!(column > 0))
        column = 0;
    column = std::min(column, double(cols - 1));
    if (!(row > 0))
        row = 0;
    if (row * double(cols) + column >= double(last))
        return last;
    return std::min(qint64(column) + qint64(row) * cols, last);
}

} // namespace quaymark
