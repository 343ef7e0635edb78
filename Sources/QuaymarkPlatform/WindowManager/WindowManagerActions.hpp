#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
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

// Every managed window at one moment, as the window manager's events keep it.
struct ManagedWindowsMoment {
    QList<ManagedWindowFacts> windows; // bottom to top
    quint32 activeWindow = 0;
};

// The actions on single windows that a window manager takes from a pager or task bar: callable
// from any thread, none waiting long.
class WindowManagerActions {
public:
    virtual ~WindowManagerActions() = default;

    // The process's windows, bottom to top.
    virtual QList<quint32> windowsOf(qint32 pid) const = 0;
    virtual std::optional<ManagedWindowFacts> facts(quint32 window) const = 0;
    // The facts of each window, in order (none where a window went): one look at many windows.
    virtual QList<std::optional<ManagedWindowFacts>> factsOf(const QList<quint32>& windows) const
    {
        QList<std::optional<ManagedWindowFacts>> result;
        result.reserve(windows.size());
        for (const quint32 window : windows)
            result.append(facts(window));
        return result;
    }
    virtual quint32 activeWindow() const = 0;
    // Every window as the events last told, where this thread keeps such a picture: a read pass
    // takes it instead of asking the window manager. None: each read asks.
    virtual std::shared_ptr<const ManagedWindowsMoment> moment() const { return nullptr; }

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
