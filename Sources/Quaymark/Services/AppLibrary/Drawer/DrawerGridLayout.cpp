#include "Services/AppLibrary/Drawer/DrawerGridLayout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quaymark {

namespace {

struct DrawerGridMetricsRow {
    double widthMultiplier;
    double minimumWidth;
    double heightAddition;
    double columnSpacing;
    double rowSpacing;
    double headerSpacing;
    double groupSpacing;
};

// Indexed by density (compact, comfortable, spacious).
constexpr std::array<DrawerGridMetricsRow, 3> kDrawerGridRowsWithTitles{{
    {1.34, 82, 34, 10, 16, 8, 24},
    {1.45, 90, 38, 14, 22, 10, 32},
    {1.62, 100, 44, 18, 28, 14, 40},
}};
constexpr std::array<DrawerGridMetricsRow, 3> kDrawerGridRowsWithoutTitles{{
    {1.16, 70, 8, 10, 12, 8, 24},
    {1.28, 78, 12, 14, 18, 10, 30},
    {1.42, 86, 16, 18, 22, 14, 36},
}};

} // namespace

DrawerGridMetrics DrawerGridMetrics::make(double iconSize, bool showsTitle, ApplicationDrawerGridDensity density)
{
    const auto& rows = showsTitle ? kDrawerGridRowsWithTitles : kDrawerGridRowsWithoutTitles;
    const DrawerGridMetricsRow& row = rows[size_t(density)];
    DrawerGridMetrics metrics;
    metrics.itemWidth = std::max(iconSize * row.widthMultiplier, row.minimumWidth);
    metrics.itemHeight = iconSize + row.heightAddition;
    metrics.columnSpacing = row.columnSpacing;
    metrics.rowSpacing = row.rowSpacing;
    metrics.headerSpacing = row.headerSpacing;
    metrics.groupSpacing = row.groupSpacing;
    return metrics;
}

DrawerGridLayout DrawerGridLayout::make(const DrawerGridMetrics& metrics, double drawerWidth, double iconSize, bool showsTitle,
                                        bool isSearchActive)
{
    const double content = std::max(drawerWidth - kHorizontalPadding, 1.0);
    double baseWidth = metrics.itemWidth;
    double baseHeight = metrics.itemHeight;
    if (!showsTitle && isSearchActive) {
        baseWidth = std::max(baseWidth, iconSize + 16);
        baseHeight = std::max(baseHeight, iconSize + 16);
    }
    DrawerGridLayout layout;
    layout.columnSpacing = metrics.columnSpacing;
    layout.rowSpacing = metrics.rowSpacing;
    layout.headerSpacing = metrics.headerSpacing;
    layout.groupSpacing = metrics.groupSpacing;
    layout.itemHeight = baseHeight;
    int columns = 1;
    if (content < kMinimumAvailableWidth) {
        // One column in the real content width: the cell shrinks rather than overflow the drawer.
        layout.itemWidth = std::max(std::floor(content), 1.0);
    } else {
        columns = std::max(1, int(std::floor((content + metrics.columnSpacing) / (baseWidth + metrics.columnSpacing))));
        const double spacing = metrics.columnSpacing * (columns - 1);
        layout.itemWidth = std::max(baseWidth, std::floor((content - spacing) / columns));
    }
    layout.gridWidth = metrics.columnSpacing * (columns - 1) + layout.itemWidth * columns;
    layout.columns = QList<double>(columns, layout.itemWidth);
    return layout;
}

ApplicationDrawerFontSizes ApplicationDrawerFontSizes::make(double panelFontSize)
{
    return {std::max(panelFontSize + 4, 12.0), std::max(panelFontSize, 10.0), std::max(panelFontSize - 1, 9.0),
            std::max(panelFontSize - 1, 10.0)};
}

double drawerIconSize(double setting)
{
    return std::clamp(setting, 48.0, 72.0);
}

} // namespace quaymark
