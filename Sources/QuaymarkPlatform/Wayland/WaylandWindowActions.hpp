#pragma once

#include "Wayland/WaylandDesktop.hpp"
#include "WindowManager/WindowManagerActions.hpp"
#include "X11/X11WindowActions.hpp"

#include <chrono>
#include <memory>

namespace quaymark::platform {

// The actions on single windows of a Wayland session: a native toplevel's through the compositor's
// list; an X11 (XWayland) window's through the compositor where it lists the window, else through
// the X11 window manager. Frames of native windows are not known to clients: they are not placed.
class WaylandWindowActions final : public WindowManagerActions {
public:
    // How long a minimise or restore off the main thread waits for the compositor's state.
    static constexpr std::chrono::milliseconds minimizeAnswerTimeout{2000};

    // xwayland: none without XWayland.
    WaylandWindowActions(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11WindowActions> xwayland);

    QList<quint32> windowsOf(qint32 pid) const override;
    std::optional<ManagedWindowFacts> facts(quint32 window) const override;
    quint32 activeWindow() const override;
    bool close(quint32 window) override;
    // False where the compositor did not act within minimizeAnswerTimeout (off the main thread).
    bool setMinimized(quint32 window, bool minimized) override;
    bool activate(quint32 window) override;
    bool setFullScreen(quint32 window, bool fullScreen) override;
    bool setMaximized(quint32 window, bool maximized) override;
    bool moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size) override;
    std::optional<QRect> waitForFrame(quint32 window, const QRect& before, const std::function<bool(const QRect&)>& settled,
                                      std::chrono::milliseconds timeout, bool* timedOut = nullptr) const override;

private:
    // The toplevel the compositor lists for the window (itself for a native one); 0: none.
    quint32 toplevelOf(quint32 window) const;

    std::shared_ptr<WaylandDesktop> m_desktop;
    std::shared_ptr<X11WindowActions> m_xwayland;
};

} // namespace quaymark::platform
