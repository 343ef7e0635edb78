#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace quaymark {

// The sizes an application grid lays its cells out with (points).
struct ApplicationDrawerGridMetrics {
    double itemWidth = 54;
    double itemHeight = 54;
    int columnCount = 1; // below 1 counts as 1
    double columnSpacing = 6;
    double rowSpacing = 4;
    double iconSize = 48;
    bool showsTitle = false;
    double titleFontSize = 11;

    int columns() const { return columnCount < 1 ? 1 : columnCount; }
    // The height of a title under an icon: max(ceil(titleFontSize + 5), 14).
    double titleBlockHeight() const;

    bool operator==(const ApplicationDrawerGridMetrics& other) const = default;
};

// The label bands and first rows of a grid's subsections.
namespace ApplicationDrawerGridSupplementaryLayout {

inline constexpr double kFirstTitledTop = 8;
inline constexpr double kSubsectionGap = 14;
inline constexpr double kLabelHeight = 16;
inline constexpr double kLabelToGrid = 6;

struct SubsectionLayout {
    ApplicationDrawerGridSubsectionInfo info;
    QRectF labelRect; // x 0; the band spans the view's width whatever the width here
    double gridY = 0; // where the subsection's first row begins

    bool operator==(const SubsectionLayout& other) const = default;
};

// The subsections with cells whose start lies among the apps, in their order.
QList<ApplicationDrawerGridSubsectionInfo> visibleSubsections(const QList<ApplicationDrawerGridSubsectionInfo>& subsections,
                                                              int appCount);
QList<SubsectionLayout> layouts(const QList<ApplicationDrawerGridSubsectionInfo>& subsections, int appCount,
                                const ApplicationDrawerGridMetrics& metrics);

} // namespace ApplicationDrawerGridSupplementaryLayout

// Where the cells, icon squares and label bands of one grid lie; y grows downwards.
class ApplicationDrawerGridGeometry {
public:
    ApplicationDrawerGridGeometry() = default;
    ApplicationDrawerGridGeometry(ApplicationDrawerGridMetrics metrics, QList<ApplicationDrawerGridSubsectionInfo> subsections,
                                  int appCount);

    const ApplicationDrawerGridMetrics& metrics() const { return m_metrics; }
    const QList<ApplicationDrawerGridSubsectionInfo>& subsections() const { return m_subsections; }
    int appCount() const { return m_appCount; }
    const QList<ApplicationDrawerGridSupplementaryLayout::SubsectionLayout>& subsectionLayouts() const { return m_layouts; }

    // The cell of an index; the zero rectangle for an index in no visible subsection.
    QRectF rectForItem(int index) const;
    // The icon square inside a cell rectangle.
    QRectF iconRect(const QRectF& cell) const;
    // The first subsection (visible or not) whose range holds the index.
    std::optional<ApplicationDrawerGridSubsectionInfo> subsectionInfo(int index) const;
    // The index of the cell under a point (the gaps between cells hit nothing).
    std::optional<int> indexAt(const QPointF& point) const;
    // The bottom of the last row (or label band): the height the grid needs.
    double contentHeight() const;

private:
    ApplicationDrawerGridMetrics m_metrics;
    QList<ApplicationDrawerGridSubsectionInfo> m_subsections;
    int m_appCount = 0;
    QList<ApplicationDrawerGridSupplementaryLayout::SubsectionLayout> m_layouts;
};

// Whether a point lies in a rectangle, its right and bottom edges excluded (one cell per point).
bool gridRectContains(const QRectF& rect, const QPointF& point);

// Every edge moved to the nearest multiple of 1 / scale (halves away from zero).
QRectF pixelAlignedRect(const QRectF& rect, double scale);

} // namespace quaymark
