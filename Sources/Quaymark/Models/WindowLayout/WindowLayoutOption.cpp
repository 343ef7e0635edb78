#include "Models/WindowLayout/WindowLayoutOption.hpp"

namespace quaymark {

namespace {

QList<WindowLayoutOption> fullLayoutOptions(bool isPortrait)
{
    const QRectF topLeftSpot(0.15, 0.15, 0.2, 0.2);
    const QRectF bottomLeftSpot(0.15, 0.65, 0.2, 0.2);
    const QRectF topRightSpot(0.65, 0.15, 0.2, 0.2);
    const QRectF bottomRightSpot(0.65, 0.65, 0.2, 0.2);
    const WindowLayoutOption fill{WindowLayout::fill, {{WindowLayout::center, QRectF(0.38, 0.38, 0.24, 0.24)}}};
    if (isPortrait)
        return {{WindowLayout::topHalf, {{WindowLayout::topLeft, topLeftSpot}, {WindowLayout::topRight, topRightSpot}}},
                fill,
                {WindowLayout::bottomHalf,
                 {{WindowLayout::bottomLeft, bottomLeftSpot}, {WindowLayout::bottomRight, bottomRightSpot}}}};
    return {{WindowLayout::leftHalf, {{WindowLayout::topLeft, topLeftSpot}, {WindowLayout::bottomLeft, bottomLeftSpot}}},
            fill,
            {WindowLayout::rightHalf, {{WindowLayout::topRight, topRightSpot}, {WindowLayout::bottomRight, bottomRightSpot}}}};
}

} // namespace

QList<WindowLayoutOption> WindowLayoutOption::options(bool isPortrait, bool showsQuarters, bool keepsSize)
{
    QList<WindowLayoutOption> result = fullLayoutOptions(isPortrait);
    for (WindowLayoutOption& option : result) {
        const bool keepsSubs = option.layout == WindowLayout::fill ? !keepsSize : showsQuarters;
        if (!keepsSubs)
            option.subs.clear();
    }
    return result;
}

} // namespace quaymark
