#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

int gridRowCount(int itemCount, int columns)
{
    return itemCount <= 0 ? 0 : (itemCount + columns - 1) / columns;
}

double gridBlockHeight(int rows, const ApplicationDrawerGridMetrics& metrics)
{
    return metrics.itemHeight * rows + metrics.rowSpacing * std::max(rows - 1, 0);
}

} // namespace

bool gridRectContains(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

double ApplicationDrawerGridMetrics::titleBlockHeight() const
{
    return std::max(std::ceil(titleFontSize + 5), 14.0);
}

namespace ApplicationDrawerGridSupplementaryLayout {

QList<ApplicationDrawerGridSubsectionInfo> visibleSubsections(const QList<ApplicationDrawerGridSubsectionInfo>& subsections,
                                                              int appCount)
{
    QList<ApplicationDrawerGridSubsectionInfo> visible;
    for (const auto& subsection : subsections) {
        if (subsection.itemCount > 0 && subsection.startIndex >= 0 && subsection.startIndex < appCount)
            visible.append(subsection);
    }
    return visible;
}

QList<SubsectionLayout> layouts(const QList<ApplicationDrawerGridSubsectionInfo>& subsections, int appCount,
                                const ApplicationDrawerGridMetrics& metrics)
{
    QList<SubsectionLayout> result;
    if (subsections.isEmpty())
        return result;
    double y = subsections.front().title.isEmpty() ? 0 : kFirstTitledTop;
    const int columns = metrics.columns();
    for (const auto& info : visibleSubsections(subsections, appCount)) {
        if (!result.isEmpty())
            y += kSubsectionGap;
        const bool titled = !info.title.isEmpty();
        const double labelHeight = titled ? kLabelHeight : 0;
        SubsectionLayout layout{info, QRectF(0, y, 0, labelHeight), y + labelHeight + (titled ? kLabelToGrid : 0)};
        y = layout.gridY + gridBlockHeight(gridRowCount(info.itemCount, columns), metrics);
        result.append(layout);
    }
    return result;
}

} // namespace ApplicationDrawerGridSupplementaryLayout

ApplicationDrawerGridGeometry::ApplicationDrawerGridGeometry(ApplicationDrawerGridMetrics metrics,
                                                             QList<ApplicationDrawerGridSubsectionInfo> subsections, int appCount)
    : m_metrics(metrics), m_subsections(std::move(subsections)), m_appCount(std::max(appCount, 0)),
      m_layouts(ApplicationDrawerGridSupplementaryLayout::layouts(m_subsections, m_appCount, m_metrics))
{
}

QRectF ApplicationDrawerGridGeometry::rectForItem(int index) const
{
    const int columns = m_metrics.columns();
    const double stepX = m_metrics.itemWidth + m_metrics.columnSpacing;
    const double stepY = m_metrics.itemHeight + m_metrics.rowSpacing;
    if (m_subsections.isEmpty()) {
        if (index < 0)
            return {};
        return QRectF(stepX * (index % columns), stepY * (index / columns), m_metrics.itemWidth, m_metrics.itemHeight);
    }
    for (const auto& layout : m_layouts) {
        const int start = layout.info.startIndex;
        if (index >= start && index < start + layout.info.itemCount) {
            const int k = index - start;
            return QRectF(stepX * (k % columns), layout.gridY + stepY * (k / columns), m_metrics.itemWidth, m_metrics.itemHeight);
        }
    }
    return {};
}

QRectF ApplicationDrawerGridGeometry::iconRect(const QRectF& cell) const
{
    const double side = m_metrics.iconSize;
    const double free = m_metrics.showsTitle ? m_metrics.itemHeight - side - (m_metrics.titleBlockHeight() + 10)
                                             : m_metrics.itemHeight - side;
    return QRectF(cell.center().x() - side / 2, cell.top() + std::max(free / 2, 0.0), side, side);
}

std::optional<ApplicationDrawerGridSubsectionInfo> ApplicationDrawerGridGeometry::subsectionInfo(int index) const
{
    for (const auto& subsection : m_subsections) {
        if (index >= subsection.startIndex && index < subsection.startIndex + subsection.itemCount)
            return subsection;
    }
    return std::nullopt;
}

std::optional<int> ApplicationDrawerGridGeometry::indexAt(const QPointF& point) const
{
    if (m_metrics.columnCount <= 0 || m_metrics.itemWidth <= 0 || m_metrics.itemHeight <= 0 || m_appCount == 0)
        return std::nullopt;
    if (!m_subsections.isEmpty()) {
        for (int i = 0; i < m_appCount; ++i) {
            if (gridRectContains(rectForItem(i), point))
                return i;
        }
        return std::nullopt;
    }
    const double cellWidth = m_metrics.itemWidth + m_metrics.columnSpacing;
    const double cellHeight = m_metrics.itemHeight + m_metrics.rowSpacing;
    if (cellWidth <= 0 || cellHeight <= 0)
        return std::nullopt;
    const double column = std::trunc(point.x() / cellWidth);
    const double row = std::trunc(point.y() / cellHeight);
    if (!std::isfinite(column) || !std::isfinite(row) || column < 0 || column >= m_metrics.columnCount || row < 0)
        return std::nullopt;
    const double index = row * m_metrics.columnCount + column;
    if (index >= m_appCount)
        return std::nullopt;
    const int i = static_cast<int>(index);
    if (!gridRectContains(rectForItem(i), point))
        return std::nullopt;
    return i;
}

double ApplicationDrawerGridGeometry::contentHeight() const
{
    if (m_subsections.isEmpty())
        return gridBlockHeight(gridRowCount(m_appCount, m_metrics.columns()), m_metrics);
    double bottom = 0;
    for (const auto& layout : m_layouts) {
        const int rows = gridRowCount(layout.info.itemCount, m_metrics.columns());
        bottom = std::max({bottom, layout.labelRect.bottom(), layout.gridY + gridBlockHeight(rows, m_metrics)});
    }
    return bottom;
}

QRectF pixelAlignedRect(const QRectF& rect, double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 2;
    const auto snap = [scale](double value) { return std::round(value * scale) / scale; };
    const double minX = snap(rect.left());
    const double minY = snap(rect.top());
    const double maxX = snap(rect.right());
    const double maxY = snap(rect.bottom());
    return QRectF(minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0));
}

} // namespace quaymark
