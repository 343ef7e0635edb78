#include "Platform/Workspace/Display.hpp"

#include <algorithm>

namespace quaymark::platform {

// The menu bar beside the housing is as high as the housing and runs to the screen's edges.
void Display::setCameraHousing(const QRectF& housing)
{
    const QRectF h = housing.normalized();
    const double top = h.y();
    notchArea = h;
    safeAreaTopInset = h.height();
    auxiliaryTopLeftArea = QRectF(frame.x(), top, std::max(0.0, h.x() - frame.x()), h.height());
    auxiliaryTopRightArea =
        QRectF(h.x() + h.width(), top, std::max(0.0, frame.x() + frame.width() - (h.x() + h.width())), h.height());
}

} // namespace quaymark::platform
