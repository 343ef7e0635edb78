#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quaymark::platform {

// What a window manager (or compositor) says of one window at the moment it is asked.
struct ManagedWindowFacts {
    quint32 id = 0;
    qint32 pid = 0;
    QString title;
    QRect frame;    // global coordinates, the window manager's frame included
    QMargins frameExtents;
    bool minimized = false;
    bool fullScreen = false;
    bool maximized = false; // both ways
    bool partlyMaximized = false; // either way
    // An ordinary application window (no dialog, no utility window).
    bool isStandard = true;
    bool onEveryDesktop = false;
};

// The actions on single windows that a window manager takes from a pager or task bar: callable
// from any thread, none waiting long.
class WindowManagerActions {
public:
    virtual ~WindowManagerActions() = default;

    // The process's windows, bottom to top.
    virtual QList<quint32> windowsOf(qint32 pid) const = 0;
    virtual std::optional<ManagedWindowFacts> facts(quint32 window) const = 0;
    virtual quint32 activeWindow() const = 0;

    virtual bool close(quint32 window) = 0;
    virtual bool setMinimized(quint32 window, bool minimized) = 0;
    virtual bool activate(quint32 window) = 0;
    virtual bool setFullScreen(quint32 window, bool fullScreen) = 0;
    virtual bool setMaximized(quint32 window, bool maximized) = 0;
    // Moves the outer frame's corner, or sizes it, or both. False where windows cannot be placed.
    virtual bool moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size) = 0;
    // Waits, within the time-out, for the frame asked when it was `before` to show what `settled`
    // looks for. The frame last read; none when the window went or frames are not known.
    virtual std::optional<QRect> waitForFrame(quint32 window, const QRect& before, const std::function<bool(const QRect&)>& settled,
                                              std::chrono::milliseconds timeout, bool* timedOut = nullptr) const = 0;
};

} // namespace quaymark::platform
