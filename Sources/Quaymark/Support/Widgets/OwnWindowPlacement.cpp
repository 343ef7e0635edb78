#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <atomic>

namespace quaymark::OwnWindowPlacement {

namespace {

std::atomic_bool g_placesItself{false};
std::atomic_bool g_throughXWayland{false};
std::atomic_bool g_toolsHide{false};

} // namespace

bool placesItself()
{
    return g_placesItself.load(std::memory_order_relaxed);
}

void setPlacesItself(bool placesItself)
{
    g_placesItself.store(placesItself, std::memory_order_relaxed);
}

bool throughXWayland()
{
    return g_throughXWayland.load(std::memory_order_relaxed);
}

void setThroughXWayland(bool throughXWayland)
{
    g_throughXWayland.store(throughXWayland, std::memory_order_relaxed);
}

bool toolWindowsHideWhenInactive()
{
    return g_toolsHide.load(std::memory_order_relaxed);
}

void setToolWindowsHideWhenInactive(bool hide)
{
    g_toolsHide.store(hide, std::memory_order_relaxed);
}

bool windowManagerHidesInactiveTools(const QString& windowManagerName)
{
    // KWin, on Plasma's X11 session and as XWayland's window manager on its Wayland one.
    return windowManagerName.compare(QLatin1String("KWin"), Qt::CaseInsensitive) == 0;
}

Qt::WindowFlags edgeStripFlags(Qt::WindowFlags requested)
{
    return needsEdgeStrips() ? requested | Qt::X11BypassWindowManagerHint : requested;
}

bool windowManagerKeepsPlaces(const QString& windowManagerName)
{
    // wlroots' window manager centres every floating X11 window on each configure request.
    return windowManagerName.compare(QLatin1String("wlroots wm"), Qt::CaseInsensitive) != 0;
}

Qt::WindowFlags flags(Qt::WindowFlags requested, bool takesKeys)
{
    if (!placesItself()) {
        if (toolWindowsHideWhenInactive() && (requested & Qt::WindowType_Mask) == Qt::Tool)
            return (requested & ~Qt::WindowType_Mask) | Qt::Dialog;
        return requested;
    }
    Qt::WindowFlags result = requested | Qt::X11BypassWindowManagerHint;
    if (takesKeys && (result & Qt::WindowType_Mask) == Qt::Tool)
        result = (result & ~Qt::WindowType_Mask) | Qt::Window;
    return result;
}

} // namespace quaymark::OwnWindowPlacement
