#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"

#include <cmath>

namespace quaymark {

WindowPreviewGridLayout WindowPreviewLayoutPolicy::layout(int windowCount, double availableWidth, double maximumHeight)
{
    using Grid = WindowPreviewGridLayout;
    const int count = std::max(windowCount, 1);
    const int fit = static_cast<int>(std::floor((availableWidth + Grid::spacing) / Grid::columnStride));
    Grid result;
    result.columns = std::clamp(fit, 1, count);
    const int rows = (count + result.columns - 1) / result.columns;
    const double available = std::max(maximumHeight - Grid::headerHeight - Grid::headerSpacing, Grid::smallestGridHeight);
    const double natural = Grid::rowHeight(windowCount) * rows + Grid::spacing * std::max(rows - 1, 0);
    result.requiresScroll = available < natural;
    result.gridHeight = std::min(available, natural);
    result.cardWidth = Grid::cardWidthValue;
    return result;
}

WindowPreviewGridLayout WindowPreviewGridLayout::layout(int windowCount, double availableWidth, double maximumHeight)
{
    return WindowPreviewLayoutPolicy::layout(windowCount, availableWidth, maximumHeight);
}

} // namespace quaymark
