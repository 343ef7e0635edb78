#include "Models/WindowLayout/WindowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark::windowlayout {

namespace {

enum class LayoutAlignment { leading, centre, trailing };

struct LayoutAlignments {
    LayoutAlignment horizontal;
    LayoutAlignment vertical;
};

LayoutAlignments alignmentsOf(WindowLayout layout)
{
    using enum LayoutAlignment;
    switch (layout) {
    case WindowLayout::leftHalf: return {leading, centre};
    case WindowLayout::rightHalf: return {trailing, centre};
    case WindowLayout::topHalf: return {centre, leading};
    case WindowLayout::bottomHalf: return {centre, trailing};
    case WindowLayout::fill:
    case WindowLayout::center: return {centre, centre};
    case WindowLayout::topLeft: return {leading, leading};
    case WindowLayout::bottomLeft: return {leading, trailing};
    case WindowLayout::topRight: return {trailing, leading};
    case WindowLayout::bottomRight: return {trailing, trailing};
    }
    return {centre, centre};
}

double alignedStart(LayoutAlignment alignment, double start, double extent, double size)
{
    switch (alignment) {
    case LayoutAlignment::leading: return start;
    case LayoutAlignment::trailing: return start + extent - size;
    case LayoutAlignment::centre: return start + (extent - size) * 0.5;
    }
    return start;
}

double clampedRatio(double value)
{
    if (!(value > 0))
        return 0;
    return std::min(1.0, value);
}

} // namespace

const QList<WindowLayout>& allLayouts()
{
    static const QList<WindowLayout> layouts{WindowLayout::leftHalf,   WindowLayout::rightHalf,  WindowLayout::topHalf,
                                             WindowLayout::bottomHalf, WindowLayout::fill,       WindowLayout::center,
                                             WindowLayout::topLeft,    WindowLayout::bottomLeft, WindowLayout::topRight,
                                             WindowLayout::bottomRight};
    return layouts;
}

QString toRaw(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::leftHalf: return QStringLiteral("leftHalf");
    case WindowLayout::rightHalf: return QStringLiteral("rightHalf");
    case WindowLayout::topHalf: return QStringLiteral("topHalf");
    case WindowLayout::bottomHalf: return QStringLiteral("bottomHalf");
    case WindowLayout::fill: return QStringLiteral("fill");
    case WindowLayout::center: return QStringLiteral("center");
    case WindowLayout::topLeft: return QStringLiteral("topLeft");
    case WindowLayout::bottomLeft: return QStringLiteral("bottomLeft");
    case WindowLayout::topRight: return QStringLiteral("topRight");
    case WindowLayout::bottomRight: return QStringLiteral("bottomRight");
    }
    return {};
}

std::optional<WindowLayout> fromRaw(const QString& raw)
{
    for (const WindowLayout layout : allLayouts())
        if (toRaw(layout) == raw)
            return layout;
    return std::nullopt;
}

QRectF unitRect(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::leftHalf: return {0, 0, 0.5, 1};
    case WindowLayout::rightHalf: return {0.5, 0, 0.5, 1};
    case WindowLayout::topHalf: return {0, 0, 1, 0.5};
    case WindowLayout::bottomHalf: return {0, 0.5, 1, 0.5};
    case WindowLayout::fill: return {0, 0, 1, 1};
    case WindowLayout::center: return {0.175, 0.1, 0.65, 0.8};
    case WindowLayout::topLeft: return {0, 0, 0.5, 0.5};
    case WindowLayout::bottomLeft: return {0, 0.5, 0.5, 0.5};
    case WindowLayout::topRight: return {0.5, 0, 0.5, 0.5};
    case WindowLayout::bottomRight: return {0.5, 0.5, 0.5, 0.5};
    }
    return {0, 0, 1, 1};
}

QRectF frame(WindowLayout layout, const QRectF& area)
{
    const QRectF unit = unitRect(layout);
    const double width = std::round(unit.width() * area.width());
    const double height = std::round(unit.height() * area.height());
    const double x = std::round(area.x() + unit.x() * area.width());
    const double maxY = area.y() + area.height();
    const double y = std::round(maxY - unit.y() * area.height()) - height;
    return {x, y, width, height};
}

QRectF alignedUnitRect(WindowLayout layout, const QSizeF& sizeRatio)
{
    const double a = clampedRatio(sizeRatio.width());
    const double b = clampedRatio(sizeRatio.height());
    const QRectF region = unitRect(layout);
    const LayoutAlignments alignments = alignmentsOf(layout);
    double x = alignedStart(alignments.horizontal, region.x(), region.width(), a);
    double y = alignedStart(alignments.vertical, region.y(), region.height(), b);
    x = std::min(1 - a, std::max(0.0, x));
    y = std::min(1 - b, std::max(0.0, y));
    return {x, y, a, b};
}

QRectF alignedFrame(WindowLayout layout, const QSizeF& windowSize, const QRectF& area)
{
    const double areaWidth = area.width();
    const double areaHeight = area.height();
    if (!(areaWidth > 0) || !(areaHeight > 0))
        return {area.x(), area.y(), windowSize.width(), windowSize.height()};
    const QRectF unit = alignedUnitRect(layout, {windowSize.width() / areaWidth, windowSize.height() / areaHeight});
    const double width = std::min(areaWidth, windowSize.width());
    const double height = std::min(areaHeight, windowSize.height());
    const double x = std::round(area.x() + unit.x() * areaWidth);
    const double y = std::round(area.y() + areaHeight - unit.y() * areaHeight) - height;
    return {x, y, width, height};
}

} // namespace quaymark::windowlayout
