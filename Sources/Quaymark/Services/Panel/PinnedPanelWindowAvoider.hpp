#pragma once

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"

#include <QObject>
#include <qcoro/qcorotask.h>
#include <QRectF>

#include <memory>
#include <optional>

namespace quaymark {

class PanelController;

namespace platform {
class Accessibility;
class AccessibilityObserver;
class WindowServer;
class Workspace;
} // namespace platform

// While the panel is pinned, keeps the frontmost application's windows clear of it: a window of
// that application created or resized to fill the usable screen over the panel is moved into the
// room right of the panel. Watches one application at a time (the frontmost, or while the program
// itself is active the owner of the frontmost window) through an accessibility observer; every
// accessibility call runs on the window-layout queue. State on the main thread.
class PinnedPanelWindowAvoider : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kRetryInterval{500};
    static constexpr int kMaximumRetries = 20; // after the first attempt
    static constexpr Duration kMessagingTimeout{200};
    static constexpr double kInset = 8;
    static constexpr double kFirstStepLift = 60;

    struct Environment {
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::WindowServer> windowServer;
        PanelController* panel = nullptr;
        Scheduler* scheduler = nullptr;
        SerialQueue* queue = &WindowFrameEngine::queue();
        qint32 ownPID = 0; // 0: this process
    };

    explicit PinnedPanelWindowAvoider(Environment environment, QObject* parent = nullptr);
    ~PinnedPanelWindowAvoider() override;

    // Where a window spanning the usable screen (within 8 points of the visible frame's left and
    // right edges, at most 8 points shorter) that touches the panel goes: right of the panel with
    // an 8-point gap, 8 points inside the visible frame. All AppKit frames. None for other windows.
    static std::optional<QRectF> avoidingFrame(const QRectF& window, const QRectF& visible, const QRectF& panel);

    // On: follows application activations and watches the frontmost application. Off: ends both.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_isEnabled; }
    std::optional<qint32> observedPID() const { return m_observedPID; }
    bool isWatching() const { return m_registration.has_value(); }

private:
    struct Registration {
        std::shared_ptr<platform::AccessibilityObserver> observer;
        platform::AccessibilityElement appElement;
    };

    void observeFrontmostApp();
    void stopObserving();
    QCoro::Task<void> registerApp(qint32 pid, int attempt);
    static std::optional<Registration> makeRegistration(platform::Accessibility& accessibility, qint32 pid);
    // Unsubscribes on the queue; the observer goes when that ran.
    void tearDown(Registration registration);
    // The current registration: its callback ends at once, then it is torn down.
    void releaseRegistration();
    QCoro::Task<void> checkFocusedWindow(platform::AccessibilityElement appElement);
    void windowDidResize(const platform::AccessibilityElement& window);
    qint32 ownPID() const;

    Environment m_env;
    WindowFrameEngine m_engine;
    bool m_isEnabled = false;
    QMetaObject::Connection m_activationObserver;
    std::optional<Registration> m_registration;
    QMetaObject::Connection m_registrationCallback;
    std::optional<qint32> m_observedPID;
};

} // namespace quaymark
