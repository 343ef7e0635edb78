#pragma once

#include "Platform/Workspace/OwnWindowDesktops.hpp"
#include "X11/X11WindowActions.hpp"

#include <memory>

namespace quaymark::platform {

// The window manager's sticky state (_NET_WM_STATE_STICKY) and the all-desktops number
// (_NET_WM_DESKTOP 0xFFFFFFFF) for the program's own windows.
class X11OwnWindowDesktops final : public OwnWindowDesktops {
public:
    explicit X11OwnWindowDesktops(std::shared_ptr<X11WindowActions> actions) : m_actions(std::move(actions)) {}

    bool showOnEveryDesktop(quint64 window) override
    {
        return m_actions && window <= 0xFFFFFFFFu && m_actions->setOnEveryDesktop(quint32(window));
    }

private:
    std::shared_ptr<X11WindowActions> m_actions;
};

} // namespace quaymark::platform
