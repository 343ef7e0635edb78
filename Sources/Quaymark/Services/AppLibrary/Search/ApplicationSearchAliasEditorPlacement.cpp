#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorPlacement.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>

namespace quaymark::ApplicationSearchAliasEditorPlacement {

namespace {

// Centred on [low, high]; clamped to the margins only when the length fits between them.
double aliasEditorAxis(double low, double high, double length)
{
    const double centred = (low + high) / 2 - length / 2;
    const double minimum = low + kMargin;
    const double maximum = high - length - kMargin;
    return minimum <= maximum ? std::clamp(centred, minimum, maximum) : centred;
}

} // namespace

QRectF frame(const QSizeF& contentSize, const QRectF& drawerFrame, const QRectF& visibleFrame)
{
    QRectF target = visibleFrame;
    if (!drawerFrame.isEmpty()) {
        const QRectF onScreen = drawerFrame.intersected(visibleFrame);
        if (!onScreen.isEmpty())
            target = onScreen;
    }
    const double x = aliasEditorAxis(target.left(), target.right(), contentSize.width());
    const double y = aliasEditorAxis(target.top(), target.bottom(), contentSize.height());
    return QRectF(QPointF(x, y), contentSize);
}

QRectF visibleFrame(const QRectF& drawerFrame, const QList<QuaymarkDisplay>& displays,
                    const std::optional<QuaymarkDisplay>& windowDisplay)
{
    if (!drawerFrame.isEmpty())
        for (const QuaymarkDisplay& display : displays)
            if (display.frame.intersects(drawerFrame))
                return display.visibleFrame;
    if (windowDisplay)
        return windowDisplay->visibleFrame;
    for (const QuaymarkDisplay& display : displays)
        if (display.isPrimary)
            return display.visibleFrame;
    return displays.isEmpty() ? PanelCompositionLayout::kFallbackVisibleFrame : displays.constFirst().visibleFrame;
}

} // namespace quaymark::ApplicationSearchAliasEditorPlacement
