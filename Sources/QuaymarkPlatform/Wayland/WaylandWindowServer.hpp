#pragma once

#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Wayland/WaylandDesktop.hpp"
#include "X11/X11WindowServer.hpp"

#include <functional>
#include <optional>
#include <memory>

namespace quaymark::platform {

// The window server of a Wayland session: the native toplevels the compositor lists and the X11
// (XWayland) windows of the X11 window server, each window once. KDE Plasma's virtual desktops are
// the Spaces (numbered by their order, from 1); elsewhere one Space (wlroots has no virtual
// desktops to tell). The compositor's activated toplevel leads the list.
class WaylandWindowServer final : public WindowServer {
    Q_OBJECT
public:
    // A picture of a native window, taken off the main thread; none when there is none.
    using Picture = std::function<std::optional<QImage>(const WaylandNativeWindow&)>;
    // Why native windows have no picture, once the compositor refused one; empty otherwise.
    using PictureRefusal = std::function<QString()>;

    // xwayland: none without XWayland. workspace names the windows' owners.
    WaylandWindowServer(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11WindowServer> xwayland,
                        std::shared_ptr<const Workspace> workspace, quint32 displayId, Picture picture = {},
                        PictureRefusal pictureRefusal = {});

    std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const override;
    std::optional<WindowServerWindow> window(quint32 number) const override;
    QList<Space> spaces() const override;
    std::optional<quint64> currentSpace(quint32 displayId) const override;
    std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const override;
    std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& numbers) const override;
    void requestWindowNotifications(const QSet<quint32>& windowNumbers) override;
    bool frontProcessWithWindow(qint32 pid, quint32 windowNumber) override;
    std::optional<QImage> hardwareCaptureWindow(quint32 number) const override;
    bool capturesOwnPixels(quint32 number) const override;
    QString pictureRefusal(quint32 number) const override;

    static constexpr quint64 onlySpace = 1;
    // The Space of a window on these virtual desktops: the first's; 0 (every Space) for none
    // where the compositor has desktops; onlySpace where it has none.
    static quint64 spaceOf(const WaylandDesktopSnapshot& snapshot, const QStringList& desktops);
    // The Space of the active virtual desktop (onlySpace without desktops).
    static quint64 currentSpaceOf(const WaylandDesktopSnapshot& snapshot);
    // The events that take one snapshot's native windows to the next.
    static QList<WindowServerEvent> events(const WaylandDesktopSnapshot& previous, const WaylandDesktopSnapshot& current);

private:
    WindowServerWindow describe(const WaylandNativeWindow& window, const WaylandDesktopSnapshot& snapshot) const;
    void desktopChanged(const WaylandDesktopSnapshot& previous, const WaylandDesktopSnapshot& current);

    std::shared_ptr<WaylandDesktop> m_desktop;
    std::shared_ptr<X11WindowServer> m_xwayland;
    std::shared_ptr<const Workspace> m_workspace;
    quint32 m_displayId = 0;
    Picture m_picture;
    PictureRefusal m_pictureRefusal;
    QSet<quint32> m_notified;
    // The activation of a window not yet watched (a new window comes in front before its watcher
    // asks for it): told once it is asked for while it is still the active one.
    std::optional<quint32> m_unwatchedFocus;
};

} // namespace quaymark::platform
