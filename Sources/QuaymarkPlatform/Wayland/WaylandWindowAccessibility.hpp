#pragma once

#include "Wayland/WaylandWindowActions.hpp"
#include "WindowManager/WindowManagerAccessibility.hpp"

namespace quaymark::platform {

// Accessibility for the applications of a Wayland session as far as the compositor knows their
// windows (native toplevels, and XWayland windows through X11 where it does not list them): titles,
// states, the title bar's buttons and a raise; the rest from the window contents and the fallback.
class WaylandWindowAccessibility final : public WindowManagerAccessibility {
    Q_OBJECT
public:
    WaylandWindowAccessibility(std::shared_ptr<WaylandWindowActions> actions, std::shared_ptr<Accessibility> fallback,
                               X11PointScale scale = {}, std::shared_ptr<WindowContents> contents = nullptr)
        : WindowManagerAccessibility(std::move(actions), std::move(fallback), scale, std::move(contents))
    {
    }
};

} // namespace quaymark::platform
