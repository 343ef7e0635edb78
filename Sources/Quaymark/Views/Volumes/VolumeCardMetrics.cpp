#include "Views/Volumes/VolumeCardMetrics.hpp"

#include <algorithm>

namespace quaymark {

VolumeCardMetrics VolumeCardMetrics::make(double width, double panelFontSize, double panelCardWidth)
{
    VolumeCardMetrics metrics;
    metrics.width = width;
    metrics.card.width = std::max(smallestMetricsWidth, std::min(panelCardWidth, width));
    metrics.card.panelFontSize = panelFontSize;
    metrics.card.isExpanded = false;
    return metrics;
}

double VolumeCardMetrics::titleTrailingPadding(bool showsStackMark) const
{
    if (!showsStackMark)
        return 0;
    return (buttonSide() + card.timeFontSize() + 4) * 0.5 + 6;
}

double VolumeCardMetrics::detailTrailingPadding(bool isMounting, bool showsTrashButton) const
{
    if (isMounting)
        return 0;
    return card.primaryButtonReservedWidth() + (showsTrashButton ? buttonSide() + buttonSpacing : 0);
}

QRectF VolumeCardMetrics::iconRect() const
{
    return {card.horizontalInset(), card.verticalInset(), iconSide(), iconSide()};
}

QRectF VolumeCardMetrics::textColumn() const
{
    const double x = card.horizontalInset() + iconSide() + card.contentSpacing();
    return {x, card.verticalInset(), std::max(0.0, width - card.horizontalInset() - x), iconSide()};
}

QRectF VolumeCardMetrics::ejectButtonRect() const
{
    const double b = buttonSide();
    return {width - card.horizontalInset() - b, height() - card.verticalInset() - b, b, b};
}

QRectF VolumeCardMetrics::trashButtonRect() const
{
    return ejectButtonRect().translated(-(buttonSide() + buttonSpacing), 0);
}

QRectF VolumeCardMetrics::stackMarkRect(double titleLineHeight) const
{
    const double b = buttonSide();
    return {width - card.horizontalInset() - b, card.verticalInset(), b, titleLineHeight};
}

} // namespace quaymark
