#pragma once

#include "Services/QuickSwitches/ScreenAwakeError.hpp"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>

namespace quaymark {

class NotificationCenter;

// One run of the cleaning mode as the service holds it.
class KeyboardScreenCleanModeSessionManaging {
public:
    virtual ~KeyboardScreenCleanModeSessionManaging() = default;
    virtual bool isActive() const = 0;
    // A failure leaves nothing behind and does not call the end handler.
    virtual QCoro::Task<std::expected<void, ScreenAwakeError>> start() = 0;
    // Ends the run; with `shouldNotify` the end handler runs.
    virtual void tearDown(bool shouldNotify) = 0;
};

// Starts the cleaning mode after the user's confirmation and with Accessibility, and owns the
// running session (the only strong owner). Posts the external-state notification after every
// change. Main thread.
class KeyboardScreenCleanModeService final : public QObject {
    Q_OBJECT
public:
    using SessionPointer = std::shared_ptr<KeyboardScreenCleanModeSessionManaging>;
    struct Dependencies {
        std::function<bool()> isAccessibilityTrusted;
        // Shows the Accessibility guidance; its answer is not used.
        std::function<bool()> requestAccessibility;
        // The user's answer to the confirmation (true: Continue).
        std::function<QCoro::Task<bool>()> confirmStart;
        // A session that calls the handler (on the main thread) when it ends by itself.
        std::function<SessionPointer(std::function<void()> onEnd)> makeSession;
    };

    explicit KeyboardScreenCleanModeService(Dependencies dependencies, NotificationCenter* notifications = nullptr,
                                            QObject* parent = nullptr);
    ~KeyboardScreenCleanModeService() override;

    static KeyboardScreenCleanModeService* shared();
    static void installShared(KeyboardScreenCleanModeService* service);

    // On while the held session is active.
    bool isEnabled() const { return m_session && m_session->isActive(); }
    // The switch turned on: confirmation, Accessibility, then a new session. Cancelling or missing
    // Accessibility is no error (the switch stays off).
    QCoro::Task<std::expected<void, ScreenAwakeError>> startIfPossible();
    // The switch turned off: the session ends as through its exit button.
    void turnOff();
    // The switch's seam: on starts, off ends.
    QCoro::Task<std::expected<void, ScreenAwakeError>> setEnabled(bool enabled);

    const SessionPointer& session() const { return m_session; }

private:
    void post();

    Dependencies m_dependencies;
    NotificationCenter* m_notifications;
    SessionPointer m_session;
    bool m_isStarting = false;
};

} // namespace quaymark
