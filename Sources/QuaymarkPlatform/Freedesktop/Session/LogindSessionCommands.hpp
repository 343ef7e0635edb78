#pragma once

#include "Platform/System/SessionCommands.hpp"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

namespace quaymark::platform {

// Sleep, restart and shut down through logind's Manager on the system bus (interactive: polkit may
// ask the user), and lock through this process's session (GetSessionByPID, else the user's
// "auto" session, then Session.Lock). Every call has a time-out; one command runs at a time and
// later ones wait their turn (at most kMaxWaiting; more are refused). Main thread.
class LogindSessionCommands final : public SessionCommands {
public:
    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

    static constexpr int kMaxWaiting = 4;

    struct TimeOuts {
        // Sleep, restart and shut down: long enough for the user to answer polkit's dialog.
        std::chrono::milliseconds power{90'000};
        // Finding the session and locking it.
        std::chrono::milliseconds session{5'000};
    };

    LogindSessionCommands(QDBusConnection systemBus, quint32 processID);
    LogindSessionCommands(QDBusConnection systemBus, quint32 processID, TimeOuts timeOuts);
    ~LogindSessionCommands() override;

    QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand command) override;

    // The logind method of a power command ("Suspend", "Reboot", "PowerOff"); empty for lock.
    static QString managerMethod(SessionCommand command);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace quaymark::platform
