#pragma once

#include "Services/QuickSwitches/PowerAssertionSession.hpp"

#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark {

class NotificationCenter;

// Keeps the system and its display from sleeping while the user is idle, as long as it is on.
// Turned off by the switch and when the program quits. Posts the external-state notification
// after every change. Main thread.
class ScreenAwakeService final : public QObject {
    Q_OBJECT
public:
    static inline const QString assertionReason = QStringLiteral("Quaymark screen awake");

    explicit ScreenAwakeService(PowerAssertionSession session, NotificationCenter* notifications = nullptr, QObject* parent = nullptr);
    ~ScreenAwakeService() override;

    // The process-wide one the program installs at start (none before).
    static ScreenAwakeService* shared();
    static void installShared(ScreenAwakeService* service);

    // On while the session holds an assertion.
    bool isEnabled() const { return m_session.holdsAny(); }
    // Turning on keeps an earlier pair; a refusal leaves it off and gives the error to show.
    QCoro::Task<std::expected<void, ScreenAwakeError>> setEnabled(bool enabled);
    // What the program's end does while it is on: everything is dropped (nothing is queued: the
    // event loop has stopped by then).
    void applicationWillTerminate();

    const PowerAssertionSession& session() const { return m_session; }
    bool observesTermination() const { return bool(m_terminationObserver); }

private:
    void disable();
    void post();

    PowerAssertionSession m_session;
    NotificationCenter* m_notifications;
    QMetaObject::Connection m_terminationObserver;
    // False once turned off: a start still waiting then drops what it made.
    bool m_wantsEnabled = false;
};

} // namespace quaymark
