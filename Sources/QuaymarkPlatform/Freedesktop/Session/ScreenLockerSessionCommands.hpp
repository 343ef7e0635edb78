#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/SessionCommands.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark::platform {

// A command that locks the screen where it is installed and, for a screen saver's client, where
// the user's own screen saver runs on this display.
struct ScreenLocker {
    QString program; // looked for in the search path
    QStringList arguments;
    // The kernel names of the processes one of which must run; empty: none needed.
    QList<QByteArray> daemons;
};

// The session commands of a machine where no login manager answers on the system bus: locking
// through the desktop's own locker (xflock4 on Xfce, where a screen saver or locker it drives
// runs: without one it can only fail) or a running screen saver's client
// (xfce4-screensaver, Cinnamon's, MATE's and GNOME's screen savers, light-locker, xscreensaver;
// xdg-screensaver only beside xautolock, the one locker it drives that the others don't cover);
// where none is there, locking is not offered. Sleep, restart and shut down say why they can't
// run. A locker that fails is said in plain words, never by its own output. Nothing is pretended.
class ScreenLockerSessionCommands final : public SessionCommands {
public:
    struct Options {
        QStringList desktops;   // XDG_CURRENT_DESKTOP's names
        QStringList searchPath; // $PATH's folders
        QString processRoot = QStringLiteral("/proc");
        std::optional<unsigned> uid; // whose screen saver counts; none: this process's user
        QByteArray display;          // this session's DISPLAY
        QByteArray waylandDisplay;   // and WAYLAND_DISPLAY
        Duration timeout = seconds(20);
    };

    explicit ScreenLockerSessionCommands(Options options);
    // The lockers for `searchPath` on the desktops named, this process's displays from its environment.
    explicit ScreenLockerSessionCommands(QStringList searchPath, QStringList desktops = {});

    QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand command) override;
    // Locking is offered where a locker was ready when this object was made.
    bool offers(SessionCommand command) const override;

    // Every locker tried, in order, on these desktops.
    static QList<ScreenLocker> candidates(const QStringList& desktops);
    // The lockers of `candidates` that can lock now: installed, and their screen saver running.
    static QList<ScreenLocker> readyLockers(const Options& options);

    // Logind's commands where logind answers on `systemBus`, else these lockers'.
    static std::shared_ptr<SessionCommands> forSession(const QDBusConnection& systemBus, quint32 processID, QStringList searchPath,
                                                       const QString& currentDesktop);

private:
    Options m_options;
    bool m_offersLock = false;
};

} // namespace quaymark::platform
