#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"

#include <QList>

namespace quaymark {

// The size rules of the drawer's icon grid for one density and title setting, in points.
struct DrawerGridMetrics {
    double itemWidth = 0;
    double itemHeight = 0;
    double columnSpacing = 0;
    double rowSpacing = 0;
    double headerSpacing = 0;
    double groupSpacing = 0;

    // The item width is the icon size times the density's multiplier, at least its minimum width;
    // the height is the icon size plus the density's addition.
    static DrawerGridMetrics make(double iconSize, bool showsTitle, ApplicationDrawerGridDensity density);

    bool operator==(const DrawerGridMetrics&) const = default;
};

// The grid's layout for one drawer width: fixed columns of itemWidth, spaced by columnSpacing.
struct DrawerGridLayout {
    // The drawer's leading and trailing padding around the grid.
    static constexpr double kHorizontalPadding = 28;
    // Below this content width the grid is one column of the content's own width.
    static constexpr double kMinimumAvailableWidth = 120;

    double itemWidth = 0;
    double itemHeight = 0;
    double gridWidth = 0;
    double columnSpacing = 0;
    double rowSpacing = 0;
    double headerSpacing = 0;
    double groupSpacing = 0;
    QList<double> columns; // one width per column

    int columnCount() const { return int(columns.size()); }

    // The layout for a drawer `drawerWidth` points wide. With titles hidden, a search in progress
    // makes each cell at least the icon plus 16 points. The grid is never wider than the content
    // area: a drawer narrower than 148 points gets one column with the cell shrunk to that width.
    static DrawerGridLayout make(const DrawerGridMetrics& metrics, double drawerWidth, double iconSize, bool showsTitle,
                                 bool isSearchActive);

    bool operator==(const DrawerGridLayout&) const = default;
};

// The drawer's font sizes, derived from the panel font size.
struct ApplicationDrawerFontSizes {
    double headline = 0;
    double primary = 0;
    double secondary = 0;
    double tooltipMeasurement = 0;

    static ApplicationDrawerFontSizes make(double panelFontSize);
};

// The icon edge: the icon size setting clamped to 48 to 72 points.
double drawerIconSize(double setting);

} // namespace quaymark
