#pragma once

#include "Foundation/FixedSchedule.hpp"
#include "Foundation/Sleeper.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/WindowPreviews/WindowPreviewAXWindowResolver.hpp"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quaymark {

class WindowPreviewActionQueue;

namespace platform {
class Accessibility;
class WindowServer;
struct Platform;
} // namespace platform

// Closes, minimises (or restores) and toggles full screen of one previewed window through
// accessibility, one action at a time on the shared queue.
class WindowPreviewActionService {
public:
    // Pauses before each check that a closed window is gone.
    static const FixedSchedule& closeSettleDelays();
    // A full-screen window leaves full screen before it is closed; this long.
    static constexpr Duration leaveFullscreenPause = seconds(1.0);
    static constexpr Duration messagingTimeout = seconds(0.2);

    WindowPreviewActionService(const platform::Platform& platform, std::shared_ptr<WindowPreviewActionQueue> queue,
                               WindowPreviewAXWindowResolver::RemoteResolver remoteResolver = {},
                               Sleeper& sleeper = ThreadSleeper::shared());

    // True when the action was carried out as far as accessibility tells. False at once, with
    // nothing queued, while the program is not trusted for accessibility.
    QCoro::Task<bool> perform(WindowPreviewAction action, WindowPreviewSnapshot snapshot) const;
    // The action's body, blocking the calling thread (the queue's).
    bool performNow(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) const;

    // A boolean attribute; none when it cannot be read or is not a boolean.
    static std::optional<bool> booleanAttribute(const platform::Accessibility& accessibility, const QString& attribute,
                                                const platform::AccessibilityElement& element);
    // Presses the button the attribute names; false without such a button or when it refuses.
    static bool pressButton(platform::Accessibility& accessibility, const QString& attribute,
                            const platform::AccessibilityElement& element);

private:
    void waitForCloseToSettle(const WindowPreviewSnapshot& snapshot) const;

    std::shared_ptr<platform::Accessibility> m_accessibility;
    std::shared_ptr<platform::WindowServer> m_windowServer;
    std::shared_ptr<WindowPreviewActionQueue> m_queue;
    WindowPreviewAXWindowResolver::RemoteResolver m_remoteResolver;
    Sleeper* m_sleeper;
};

} // namespace quaymark
