#pragma once

#include "Platform/Workspace/WindowServer.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11PointScale.hpp"
#include "X11/X11WindowPictures.hpp"

#include <memory>

namespace quaymark::platform {

// The window server of an X11 desktop: the window manager's client list front to back, its
// virtual desktops as Spaces (one display), and events from the changes it announces.
// Its reads may come from any thread; off the connection's thread they see the desktop as the
// last finished read left it.
class X11WindowServer final : public WindowServer {
    Q_OBJECT
public:
    // displayId: the display the Spaces belong to. Without pictures no window has one. Bounds are in
    // points of the given scale.
    X11WindowServer(std::shared_ptr<X11DesktopConnection> connection, quint32 displayId,
                    std::shared_ptr<const X11WindowPictures> pictures = nullptr, X11PointScale scale = {});

    std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const override;
    std::optional<WindowServerWindow> window(quint32 number) const override;
    QList<Space> spaces() const override;
    std::optional<quint64> currentSpace(quint32 displayId) const override;
    std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const override;
    std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& numbers) const override;
    void requestWindowNotifications(const QSet<quint32>& windowNumbers) override;
    bool frontProcessWithWindow(qint32 pid, quint32 windowNumber) override;
    // From any thread: reads the server on the pictures' own connection.
    std::optional<QImage> hardwareCaptureWindow(quint32 number) const override;

    // The listing of one managed window (front-to-back order aside).
    static WindowServerWindow describe(const X11ClientWindow& window, const X11DesktopSnapshot& snapshot,
                                       X11PointScale scale = {});
    // The window-server layer for the window's type and state.
    static int layer(const X11ClientWindow& window);
    // The events that take one snapshot to the next.
    static QList<WindowServerEvent> events(const X11DesktopSnapshot& previous, const X11DesktopSnapshot& current);
    // The events of a change that led to the snapshot: only the windows it names are looked at,
    // unless the current desktop changed.
    static QList<WindowServerEvent> events(const X11DesktopChange& change, const X11DesktopSnapshot& current);

private:
    void snapshotChanged(const X11DesktopChange& change, const X11DesktopSnapshot& current);

    std::shared_ptr<X11DesktopConnection> m_connection;
    quint32 m_displayId = 0;
    QSet<quint32> m_notified;
    std::shared_ptr<const X11WindowPictures> m_pictures;
    X11PointScale m_scale;
};

} // namespace quaymark::platform
