#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

namespace platform {
class Accessibility;
class WindowServer;
} // namespace platform

// Finds, reads and moves other applications' windows. Frames read and the target's frame are
// accessibility frames (top-left origin of the primary display, y down); frames to move to and
// bounds are AppKit frames (bottom-left origin, y up), converted once by ScreenGeometry.
// Every call may block on the application; run them on queue().
class WindowFrameEngine {
public:
    static constexpr Duration kMessagingTimeout{200};
    // How far the size a window took may differ from the one asked before it is re-centred.
    static constexpr double kSizeTolerance = 2;
    static constexpr Duration kAppearanceRetryInterval{250};

    // One window of one process.
    struct Target {
        qint32 pid = 0;
        platform::AccessibilityElement appElement;
        platform::AccessibilityElement window;
        std::optional<QRectF> frame; // as read when resolved, top-left origin
        std::optional<quint32> windowID;
    };

    WindowFrameEngine(std::shared_ptr<platform::Accessibility> accessibility,
                      std::shared_ptr<platform::WindowServer> windowServer);

    // The window-layout queue ("com.quaymark.window-layout"): window moves never overlap.
    static SerialQueue& queue();

    // The window to act on: the first standard window among the focused window, the main window
    // and the window list. None without trust, without a standard window, or when that first
    // standard window is in full screen.
    std::optional<Target> target(qint32 pid) const;

    // The window's bounds from the window server when the element names its window number, else
    // its "AXPosition" and "AXSize"; none when neither can be read.
    std::optional<QRectF> frame(const platform::AccessibilityElement& window) const;

    // What a move did: whether the position was written, and with resizes the size the window
    // took, read back from it once it answered (a window with size steps or a minimum size takes
    // another than the one asked); none when it could not be read.
    struct Placement {
        bool placed = false;
        std::optional<QSizeF> takenSize;
        explicit operator bool() const { return placed; }
    };

    // Moves (and with resizes, sizes) the window to an AppKit frame of the displays whose primary
    // frame is given: un-minimises it first and keeps the application's enhanced user interface off
    // while it works. With resizes and bounds, a window that took a size more than 2 points off is
    // re-centred on the frame at its own size, inside the bounds. A failure to place is logged.
    Placement move(const Target& target, const QRectF& appKitFrame, const QRectF& primaryFrame, bool resizes,
                   const std::optional<QRectF>& within = std::nullopt) const;

    // Tries target(pid) on queue() now and, while it finds none, up to `attempts` more times
    // kAppearanceRetryInterval apart (delays on the scheduler, which belongs to the main thread, as
    // context does);
    // calls body on queue() once, with the first target found. Nothing once context is gone.
    void whenWindowAppears(qint32 pid, int attempts, Scheduler& scheduler, QObject* context,
                           std::function<void(const Target&)> body) const;

    // Owners of on-screen windows of layer 0, front to back, each once, skipping `excluding`;
    // at most `limit` (0 or less: all). Empty when the window server gives no list.
    QList<qint32> recentAppPIDs(const QSet<qint32>& excluding, int limit) const;

private:
    // "AXPosition" and "AXSize" as the window answers them now.
    std::optional<QRectF> accessibilityFrame(const platform::AccessibilityElement& window) const;
    bool isStandardWindow(const platform::AccessibilityElement& window) const;
    bool isFullScreen(const platform::AccessibilityElement& window) const;

    std::shared_ptr<platform::Accessibility> m_accessibility;
    std::shared_ptr<platform::WindowServer> m_windowServer;
};

} // namespace quaymark
