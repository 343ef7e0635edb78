#pragma once

#include "WindowManager/WindowManagerAccessibility.hpp"
#include "X11/X11WindowActions.hpp"

namespace quaymark::platform {

// Accessibility for the processes that own managed X11 windows: the window manager's knowledge of
// them through EWMH, the rest from the window contents (AT-SPI) and the fallback.
class X11WindowAccessibility final : public WindowManagerAccessibility {
    Q_OBJECT
public:
    // Positions and sizes are in points of the given scale.
    X11WindowAccessibility(std::shared_ptr<X11WindowActions> actions, std::shared_ptr<Accessibility> fallback,
                           X11PointScale scale = {}, std::shared_ptr<WindowContents> contents = nullptr)
        : WindowManagerAccessibility(std::move(actions), std::move(fallback), scale, std::move(contents))
    {
    }
};

} // namespace quaymark::platform
