#include "Support/Panel/NotchHoverSession.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>

namespace quaymark {

using namespace AppKitRect;

QRectF NotchHoverSession::region(const platform::Display& screen)
{
    const QRectF& f = screen.frame;
    const double top = screen.safeAreaTopInset;
    const double left = screen.auxiliaryTopLeftArea ? screen.auxiliaryTopLeftArea->width() : 0;
    const double right = screen.auxiliaryTopRightArea ? screen.auxiliaryTopRightArea->width() : 0;
    const double between = f.width() - left - right;
    const bool hasHousing = screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea && left > 0 && right > 0
                            && top > 0 && between > 0 && top <= f.height();
    const double w = hasHousing ? between : std::min(f.width(), kStripWidth);
    const double h = hasHousing ? top : std::min(f.height(), kStripHeight);
    return {midX(f) - w / 2, maxY(f) - h, w, h};
}

NotchHoverSession::Update NotchHoverSession::update(const std::optional<QRectF>& hitScreenFrame, bool panelAway,
                                                    bool buttonsPressed, const QDateTime& now)
{
    const std::optional<QRectF> previous = hoveredScreenFrame;
    hoveredScreenFrame = hitScreenFrame;
    if (panelAway) {
        activeScreenFrame.reset();
        transitionDeadline.reset();
    }
    if (hitScreenFrame && previous != hitScreenFrame) {
        activeScreenFrame.reset();
        transitionDeadline.reset();
        if (buttonsPressed)
            return {false, false};
        activeScreenFrame = hitScreenFrame;
        return {true, true};
    }
    if (!hitScreenFrame && previous && activeScreenFrame)
        transitionDeadline = now.addMSecs(kLeaveGrace.count());
    if (transitionDeadline && now >= *transitionDeadline) {
        activeScreenFrame.reset();
        transitionDeadline.reset();
    }
    return {false, isActive()};
}

} // namespace quaymark
