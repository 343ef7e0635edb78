#include "Support/Panel/HoverDrawerPlacement.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>

namespace quaymark::HoverDrawerPlacement {

using namespace AppKitRect;

double availableWidth(const SizingRules& rules, const SizingInputs& inputs)
{
    const double room = maxX(inputs.visibleFrame) - maxX(inputs.mainFrame) - 2 * rules.panelGap;
    if (rules.layoutRole == HoverDrawerLayoutRole::quick && inputs.centeredQuickLayout)
        return std::max(room, 1.0);
    return std::max(rules.minWidth, room);
}

QSizeF size(const SizingRules& rules, const SizingInputs& inputs)
{
    const double avail = availableWidth(rules, inputs);
    const double preferred = rules.width ? rules.width(avail) : avail;
    const double w = std::min(avail, std::max(rules.minWidth, preferred));
    const double h0 = rules.heightPolicy == HoverDrawerHeightPolicy::followsMainPanel ? inputs.mainFrame.height()
                                                                                      : inputs.currentHeight;
    const double h = std::min(std::max(rules.minHeight, inputs.visibleFrame.height() - 16), std::max(h0, rules.minHeight));
    return {w, h};
}

QRectF besidePanel(const QSizeF& s, const QRectF& m, const QRectF& v, double g, HoverDrawerLayoutRole role)
{
    const double w = s.width();
    const double h = s.height();
    double x = maxX(m) + g;
    if (x + w > maxX(v) - g)
        x = maxX(v) - w - g;
    x = std::max(x, minX(v) + g);
    double y = role == HoverDrawerLayoutRole::quick ? maxY(m) - h : midY(m) - h / 2;
    y = std::max(y, minY(v) + g);
    y = std::min(y, maxY(v) - h - g);
    return {x, y, w, h};
}

QRectF slideFrame(const QRectF& f, const QRectF& m, HoverDrawerOpeningPresentation presentation, double offset)
{
    QRectF result = f;
    if (presentation == HoverDrawerOpeningPresentation::fromMainPanelEdge)
        result.moveLeft(std::min(std::max(maxX(m) + 2, minX(f) - 8), minX(f)));
    else
        result.moveLeft(minX(f) - offset);
    return result;
}

QRectF anchorFrame(const QPointF& p)
{
    return {p.x() - 28, p.y() - 28, 56, 56};
}

QRectF bridgeFrame(const std::optional<QRectF>& anchor, const QRectF& d, double o)
{
    if (!anchor)
        return {};
    const QRectF& a = *anchor;
    const double x = std::min(minX(d), maxX(a)) - o;
    const double width = std::max(o + std::max(maxX(a), minX(d)) - x, 1.0);
    const double height = std::max(a.height() + 2 * o, 1.0);
    const double y = midY(a) - (a.height() + 2 * o) / 2;
    return {x, y, width, height};
}

} // namespace quaymark::HoverDrawerPlacement
