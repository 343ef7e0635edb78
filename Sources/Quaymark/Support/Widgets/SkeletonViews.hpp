#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace quaymark {

class SkeletonShimmer;

// Placeholder shapes for lists and icon grids that are still loading (top-left coordinates).
namespace SkeletonLayout {

struct Row {
    QRectF icon;
    QRectF bar;
};

// Text-bar widths, used in turn by row index.
inline constexpr double kBarWidths[] = {150, 104, 176, 128, 160, 90, 140, 116};
inline constexpr double kRowCornerRadius = 4;

// `count` rows of rowHeight; each an icon square and a text bar after `spacing`, the bar at most
// its table width (narrower when `availableWidth` is smaller) and max(iconSize x 0.6, 8) high.
QList<Row> rows(int count, double iconSize, double rowHeight, double spacing, double availableWidth);
// `rows` x `columns` squares with `spacing` between them.
QList<QRectF> grid(int columns, int rows, double iconSize, double spacing);
inline double gridCornerRadius(double iconSize) { return iconSize * 0.225; }

} // namespace SkeletonLayout

// Rows of an icon square and a text bar, shimmering while loading.
class SkeletonRows : public QWidget {
    Q_OBJECT
public:
    SkeletonRows(int count, double iconSize, double rowHeight, double spacing, QWidget* parent = nullptr);

    SkeletonShimmer& shimmer() const { return *m_shimmer; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    double m_iconSize;
    double m_rowHeight;
    double m_spacing;
    SkeletonShimmer* m_shimmer;
};

// A grid of icon squares, shimmering while loading.
class SkeletonIconGrid : public QWidget {
    Q_OBJECT
public:
    SkeletonIconGrid(int columns, int rows, double iconSize, double spacing, QWidget* parent = nullptr);

    SkeletonShimmer& shimmer() const { return *m_shimmer; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_columns;
    int m_rows;
    double m_iconSize;
    double m_spacing;
    SkeletonShimmer* m_shimmer;
};

} // namespace quaymark
