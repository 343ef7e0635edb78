#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <atomic>

namespace quaymark::OwnWindowPlacement {

namespace {

std::atomic_bool g_placesItself{false};

} // namespace

bool placesItself()
{
    return g_placesItself.load(std::memory_order_relaxed);
}

void setPlacesItself(bool placesItself)
{
    g_placesItself.store(placesItself, std::memory_order_relaxed);
}

bool windowManagerKeepsPlaces(const QString& windowManagerName)
{
    // wlroots' window manager centres every floating X11 window on each configure request.
    return windowManagerName.compare(QLatin1String("wlroots wm"), Qt::CaseInsensitive) != 0;
}

Qt::WindowFlags flags(Qt::WindowFlags requested, bool takesKeys)
{
    if (!placesItself())
        return requested;
    Qt::WindowFlags result = requested | Qt::X11BypassWindowManagerHint;
    if (takesKeys && (result & Qt::WindowType_Mask) == Qt::Tool)
        result = (result & ~Qt::WindowType_Mask) | Qt::Window;
    return result;
}

} // namespace quaymark::OwnWindowPlacement
