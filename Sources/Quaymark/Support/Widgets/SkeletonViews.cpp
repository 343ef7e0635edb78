#include "Support/Widgets/SkeletonViews.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/SkeletonShimmer.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

namespace SkeletonLayout {

QList<Row> rows(int count, double iconSize, double rowHeight, double spacing, double availableWidth)
{
    QList<Row> result;
    const double barHeight = std::max(iconSize * 0.6, 8.0);
    const double barLeft = iconSize + spacing;
    for (int i = 0; i < count; ++i) {
        const double top = i * rowHeight;
        const double centre = top + rowHeight / 2;
        const double width = std::max(0.0, std::min(kBarWidths[i % 8], availableWidth - barLeft));
        result.append(Row{QRectF(0, centre - iconSize / 2, iconSize, iconSize), QRectF(barLeft, centre - barHeight / 2, width, barHeight)});
    }
    return result;
}

QList<QRectF> grid(int columns, int rows, double iconSize, double spacing)
{
    QList<QRectF> result;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            result.append(QRectF(c * (iconSize + spacing), r * (iconSize + spacing), iconSize, iconSize));
    return result;
}

} // namespace SkeletonLayout

namespace {
QColor shapeColor()
{
    return QuaymarkSystemColors::label().opacity(0.08).resolve();
}
} // namespace

SkeletonRows::SkeletonRows(int count, double iconSize, double rowHeight, double spacing, QWidget* parent)
    : QWidget(parent), m_count(std::max(0, count)), m_iconSize(iconSize), m_rowHeight(rowHeight), m_spacing(spacing),
      m_shimmer(new SkeletonShimmer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SkeletonRows::sizeHint() const
{
    return QSize(static_cast<int>(std::ceil(m_iconSize + m_spacing + SkeletonLayout::kBarWidths[2])),
                 static_cast<int>(std::ceil(m_count * m_rowHeight)));
}

void SkeletonRows::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath shapes;
    for (const auto& row : SkeletonLayout::rows(m_count, m_iconSize, m_rowHeight, m_spacing, width())) {
        shapes.addRoundedRect(row.icon, SkeletonLayout::kRowCornerRadius, SkeletonLayout::kRowCornerRadius);
        if (row.bar.width() > 0)
            shapes.addRoundedRect(row.bar, SkeletonLayout::kRowCornerRadius, SkeletonLayout::kRowCornerRadius);
    }
    m_shimmer->paint(painter, shapes, shapeColor(), width());
}

SkeletonIconGrid::SkeletonIconGrid(int columns, int rows, double iconSize, double spacing, QWidget* parent)
    : QWidget(parent), m_columns(std::max(0, columns)), m_rows(std::max(0, rows)), m_iconSize(iconSize), m_spacing(spacing),
      m_shimmer(new SkeletonShimmer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SkeletonIconGrid::sizeHint() const
{
    const auto extent = [&](int n) { return n > 0 ? static_cast<int>(std::ceil(n * m_iconSize + (n - 1) * m_spacing)) : 0; };
    return QSize(extent(m_columns), extent(m_rows));
}

void SkeletonIconGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath shapes;
    const double radius = SkeletonLayout::gridCornerRadius(m_iconSize);
    for (const QRectF& square : SkeletonLayout::grid(m_columns, m_rows, m_iconSize, m_spacing))
        shapes.addRoundedRect(square, radius, radius);
    m_shimmer->paint(painter, shapes, shapeColor(), width());
}

} // namespace quaymark
