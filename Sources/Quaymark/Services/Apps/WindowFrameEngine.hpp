#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QList>
#include <QRectF>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class WindowServer;
} // namespace platform

// Reads and moves other applications' windows. Frames read and the target's frame are window-server
// frames (top-left origin of the primary display, y down); frames to move to are AppKit frames.
// Every call may block on the application; run them on queue().
class WindowFrameEngine {
public:
    // One window to move.
    struct Target {
        qint32 pid = 0;
        platform::AccessibilityElement appElement;
        platform::AccessibilityElement window;
        QRectF frame; // as read, top-left origin
        std::optional<quint32> windowID;
    };

    WindowFrameEngine(std::shared_ptr<platform::Accessibility> accessibility,
                      std::shared_ptr<platform::WindowServer> windowServer);

    // The window-layout queue ("com.quaymark.window-layout"): window moves never overlap.
    static SerialQueue& queue();

    // The window's bounds from the window server when the element names its window number, else
    // its "AXPosition" and "AXSize"; none when neither can be read.
    std::optional<QRectF> frame(const platform::AccessibilityElement& window) const;

    // Moves (and with resizes, sizes) the window to an AppKit frame of the displays whose primary
    // frame is given: un-minimises it first, and keeps the application's enhanced user interface
    // off while it works. Answers whether the position was written; a failure is logged.
    bool move(const Target& target, const QRectF& appKitFrame, const QRectF& primaryFrame, bool resizes) const;

    // Owners of on-screen windows of layer 0, front to back, each once, skipping `excluding`;
    // at most `limit`. Empty when the window server gives no list.
    QList<qint32> recentAppPIDs(const QSet<qint32>& excluding, int limit) const;

private:
    std::shared_ptr<platform::Accessibility> m_accessibility;
    std::shared_ptr<platform::WindowServer> m_windowServer;
};

} // namespace quaymark
