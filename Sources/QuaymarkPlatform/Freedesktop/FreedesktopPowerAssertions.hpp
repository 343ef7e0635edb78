#pragma once

#include "Platform/System/PowerAssertions.hpp"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

namespace quaymark::platform {

// Keeping awake on a freedesktop session: the display through the screen saver's Inhibit on the
// session bus (its cookie given back with UnInhibit), the system through logind's "idle"
// inhibitor on the system bus (held as the descriptor logind hands out; closing it releases).
// Only idle sleep is kept off: the user can still put the system to sleep. Main thread.
class FreedesktopPowerAssertions final : public PowerAssertions {
public:
    static inline const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    static inline const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString logindInterface = QStringLiteral("org.freedesktop.login1.Manager");

    // Refusal codes: no bus or no service on it; the service answered with an error; the answer
    // was not what the service promises.
    static constexpr qint32 kNoService = 1;
    static constexpr qint32 kRefused = 2;
    static constexpr qint32 kMalformedAnswer = 3;
    static constexpr std::chrono::milliseconds kCallTimeout{5000};

    FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, QString who = QStringLiteral("Quaymark"));
    ~FreedesktopPowerAssertions() override;

    // Whether each bus has the service this backend speaks to (asked once, at start-up).
    static bool busesHaveServices(const QDBusConnection& sessionBus, const QDBusConnection& systemBus);

    QCoro::Task<std::expected<PowerAssertionID, qint32>> create(PowerAssertionKind kind, QString reason) override;
    void release(PowerAssertionID id) override;

    int heldCount() const { return int(m_state->held.size()); }

private:
    struct Held {
        PowerAssertionKind kind = PowerAssertionKind::systemSleep;
        quint32 cookie = 0;
        QDBusUnixFileDescriptor descriptor;
    };
    struct State {
        QDBusConnection sessionBus;
        QDBusConnection systemBus;
        QString who;
        QHash<PowerAssertionID, Held> held;
        PowerAssertionID nextID = 1;
    };
    std::shared_ptr<State> m_state;
};

} // namespace quaymark::platform
