#pragma once

#include "Platform/Workspace/WindowServerEvent.hpp"
#include "Platform/Workspace/WindowServerWindow.hpp"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <optional>

namespace quaymark::platform {

// One window the screen-capture service can take a picture of, on screen or not.
struct WindowServerShareableWindow {
    quint32 number = 0;
    QRectF frame; // points
    bool operator==(const WindowServerShareableWindow& other) const = default;
};

enum class WindowImageOption : unsigned {
    None = 0,
    BoundsIgnoreFraming = 1,
    BestResolution = 8,
};
Q_DECLARE_FLAGS(WindowImageOptions, WindowImageOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(WindowImageOptions)

// The window server's view of every window: numbers, layers, order and bounds, and the Spaces.
class WindowServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowServer() override = default;

    // Front to back. nullopt when the window server gives no list.
    virtual std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const = 0;
    virtual std::optional<WindowServerWindow> window(quint32 number) const = 0;

    // Spaces of every display in display order, then in their order on the display.
    virtual QList<Space> spaces() const = 0;
    virtual std::optional<quint64> currentSpace(quint32 displayId) const = 0;

    // Listing across Spaces. A server without it answers nullopt.
    // The windows on any of the given Spaces (and those on every Space), front to back, each once.
    virtual std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const
    {
        Q_UNUSED(spaceIDs);
        return std::nullopt;
    }
    // Level, Space kinds and tags of each asked window the server knows.
    virtual std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& numbers) const
    {
        Q_UNUSED(numbers);
        return std::nullopt;
    }
    // The listing records of the asked windows the server knows, in the asked order.
    virtual QList<WindowServerWindow> windowDescriptions(const QList<quint32>& numbers) const
    {
        QList<WindowServerWindow> result;
        for (const quint32 number : numbers) {
            if (auto described = window(number))
                result.append(std::move(*described));
        }
        return result;
    }
    // Whether windowListChanged also comes with every change of a browser's tabs (one opened,
    // closed, moved, selected or given another title or address), so a reader of a browser's tabs
    // may wait for it instead of asking again. A real browser's background tabs change no window.
    virtual bool reportsBrowserTabChanges() const { return false; }

    // --- window events and activation ------------------------------------------------------------
    // The windows whose own events (destroyed, focused, ordered in or out, Space membership) this
    // client wants from now on; an empty set asks for none. Creation and Space changes always arrive.
    virtual void requestWindowNotifications(const QSet<quint32>& windowNumbers) { Q_UNUSED(windowNumbers) }
    // Brings the process to the front together with this one window, switching its display to the
    // window's Space, and makes the window key. False when the backend cannot do it or the window
    // is not the process's.
    virtual bool frontProcessWithWindow(qint32 pid, quint32 windowNumber)
    {
        Q_UNUSED(pid)
        Q_UNUSED(windowNumber)
        return false;
    }

    // --- window pictures (blocking; call off the main thread) ---------------------------------
    // The compositor's own capture of one window at its backing resolution. nullopt when the
    // server has no such capture or no picture of the window.
    virtual std::optional<QImage> hardwareCaptureWindow(quint32 number) const
    {
        Q_UNUSED(number)
        return std::nullopt;
    }
    // Whether that capture is the window's own pixels as drawn: a picture of one colour is then the
    // window's (an empty window), not a capture that came back blank.
    virtual bool capturesOwnPixels(quint32 number) const
    {
        Q_UNUSED(number)
        return false;
    }
    // Why the server gives no picture of a window, once it refused one to this program (a
    // line for the window's card); empty otherwise. Main thread.
    virtual QString pictureRefusal(quint32 number) const
    {
        Q_UNUSED(number)
        return {};
    }
    // The window-list picture of one window within its own bounds.
    virtual std::optional<QImage> windowImage(quint32 number, WindowImageOptions options) const
    {
        Q_UNUSED(number)
        Q_UNUSED(options)
        return std::nullopt;
    }
    // Every window the screen-capture service can take, including those not on screen. nullopt
    // when the listing fails.
    virtual std::optional<QList<WindowServerShareableWindow>> shareableWindows() const { return std::nullopt; }
    // One screenshot of a listed window, scaled to fit the pixel size.
    virtual std::optional<QImage> screenshotWindow(quint32 number, QSize pixelSize) const
    {
        Q_UNUSED(number)
        Q_UNUSED(pixelSize)
        return std::nullopt;
    }

Q_SIGNALS:
    // A window appeared, went, moved, changed title, order or visibility.
    void windowListChanged();
    void activeSpaceChanged();
    // On the thread that made the change; receivers on the main thread get it queued.
    void windowServerEvent(const quaymark::platform::WindowServerEvent& event);
};

} // namespace quaymark::platform
