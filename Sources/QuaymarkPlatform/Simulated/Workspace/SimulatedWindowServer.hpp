#pragma once

#include "Platform/Workspace/WindowServer.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QColor>

namespace quaymark::platform {

class SimulatedDesktop;

// Window names are withheld unless screen recording is allowed, as on the real system.
class SimulatedWindowServer final : public WindowServer {
    Q_OBJECT
public:
    explicit SimulatedWindowServer(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const override;
    std::optional<WindowServerWindow> window(quint32 number) const override;
    QList<Space> spaces() const override;
    std::optional<quint64> currentSpace(quint32 displayId) const override;

    // Every change of a simulated browser's tabs retitles or lists its windows anew.
    bool reportsBrowserTabChanges() const override { return true; }

    // A window server that answers nothing (for the failure paths of callers).
    void setAvailable(bool available) { m_available = available; }

    // Listing across Spaces: front to back over every window of the given Spaces; a window's
    // state follows its record (layer, its Space's kind, full screen, standard window, minimised).
    std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const override;
    std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& numbers) const override;
    QList<WindowServerWindow> windowDescriptions(const QList<quint32>& numbers) const override;
    // A server without the listing across Spaces, or without the window states.
    void setSpaceListingAvailable(bool available) { m_spaceListingAvailable = available; }
    void setWindowStatesAvailable(bool available) { m_windowStatesAvailable = available; }
    // --- window events and activation (SimulatedWindowServerEvents.cpp) --------------------------
    void requestWindowNotifications(const QSet<quint32>& windowNumbers) override;
    // Unhides the process, switches the window's display to its Space, brings the window to the
    // front (a minimised one stays minimised) and makes the process frontmost.
    bool frontProcessWithWindow(qint32 pid, quint32 windowNumber) override;
    // What clients asked for last, and how many requests there were.
    QSet<quint32> requestedWindowNotifications() const;
    // Sends an event; one about a single window only when that window was asked for. The desktop
    // calls it for each change.
    void post(const WindowServerEvent& event);

    // --- window pictures (SimulatedWindowPictures.cpp) ------------------------------------------
    // Each window is drawn at its size times its display's backing scale: a title bar showing its
    // title over a pattern of its own colour. The compositor capture has every window but the
    // minimised ones; the window-list picture only those on screen; the screen-capture service
    // lists and shoots every ordinary window.
    std::optional<QImage> hardwareCaptureWindow(quint32 number) const override;
    std::optional<QImage> windowImage(quint32 number, WindowImageOptions options) const override;
    std::optional<QList<WindowServerShareableWindow>> shareableWindows() const override;
    std::optional<QImage> screenshotWindow(quint32 number, QSize pixelSize) const override;
    // Turns each route off (for the fallbacks of callers).
    void setHardwareCaptureAvailable(bool available) { m_hardwareCaptureAvailable = available; }
    void setWindowImageAvailable(bool available) { m_windowImageAvailable = available; }
    void setScreenCaptureAvailable(bool available) { m_screenCaptureAvailable = available; }
    // The picture the server draws for a window; a null image when there is no such window.
    QImage drawWindowPicture(quint32 number) const;
    // The flat colour a browser window's page area has in its picture, by the active tab's address.
    static QColor pagePictureColour(const QString& url);

private:
    WindowServerWindow record(const SimulatedWindow& window) const;
    WindowServerState state(const SimulatedWindow& window) const;

    SimulatedDesktop& m_desktop;
    bool m_available = true;
    bool m_spaceListingAvailable = true;
    bool m_windowStatesAvailable = true;
    bool m_hardwareCaptureAvailable = true;
    bool m_windowImageAvailable = true;
    bool m_screenCaptureAvailable = true;
    QSet<quint32> m_requestedWindows;
    int m_requestCount = 0;
};

} // namespace quaymark::platform
