#pragma once

#include "Platform/System/PowerAssertions.hpp"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quaymark::platform {

class X11ScreenSaverSuspend;

// Keeping awake on a freedesktop session with what it has: the screen saver's Inhibit on the
// session bus (its cookie given back with UnInhibit), logind's "idle" inhibitor on the system bus
// (held as the descriptor logind hands out; closing it releases) and the X server's own screen
// saver suspension. The system is held by logind where it answers, the display by the screen
// saver; where one is missing, the other holders stand in. Only idle sleep is kept off: the user
// can still put the system to sleep. Main thread.
class FreedesktopPowerAssertions final : public PowerAssertions {
public:
    // What holds the assertions.
    enum class Holder { screenSaver, logind, x11ScreenSaver };
    // The holders this session has, asked once at start-up.
    struct Holders {
        bool screenSaver = false;
        bool logind = false;
        std::shared_ptr<X11ScreenSaverSuspend> x11ScreenSaver;

        bool any() const { return screenSaver || logind || x11ScreenSaver; }
        // The holder of a kind, none when there is none at all.
        std::optional<Holder> holderOf(PowerAssertionKind kind) const;
        // For the log: what holds the system and the display.
        QString description() const;
    };
    static Holders holdersOn(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                             std::shared_ptr<X11ScreenSaverSuspend> x11ScreenSaver = {});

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

    // Both buses' services held (the screen saver and logind).
    FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, QString who = QStringLiteral("Quaymark"));
    FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, Holders holders,
                               QString who = QStringLiteral("Quaymark"));
    ~FreedesktopPowerAssertions() override;

    // Whether each bus has the service this backend speaks to (asked once, at start-up).
    static bool busesHaveServices(const QDBusConnection& sessionBus, const QDBusConnection& systemBus);

    QCoro::Task<std::expected<PowerAssertionID, qint32>> create(PowerAssertionKind kind, QString reason) override;
    void release(PowerAssertionID id) override;

    int heldCount() const { return int(m_state->held.size()); }

private:
    struct Held {
        Holder holder = Holder::logind;
        quint32 cookie = 0;
        QDBusUnixFileDescriptor descriptor;
    };
    struct State {
        QDBusConnection sessionBus;
        QDBusConnection systemBus;
        QString who;
        Holders holders;
        QHash<PowerAssertionID, Held> held;
        PowerAssertionID nextID = 1;
        PowerAssertionID add(Held made);
    };
    std::shared_ptr<State> m_state;
};

} // namespace quaymark::platform
