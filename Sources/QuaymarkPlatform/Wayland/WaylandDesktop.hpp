#pragma once

#include "Wayland/WaylandToplevelList.hpp"
#include "X11/X11DesktopConnection.hpp"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quaymark::platform {

// One window of a native Wayland client as the desktop lists it.
struct WaylandNativeWindow {
    quint32 number = 0;
    // The client's process where the compositor names it (KDE Plasma); else the application (one
    // per app id) gets a number above the kernel's pid range, at least nativePidBase.
    qint32 pid = 0;
    QString appId;
    QString title;
    WaylandToplevelStates states;
    QRect frame; // its frame where the compositor tells it, else its first output's area; empty when on none
    QStringList desktops; // the virtual desktops it is on (KDE Plasma); empty: all, or none are known
    QString iconName;     // its icon in the theme as the compositor names it
    bool frameTold = false; // the compositor told the frame (else it is the output's area)
    QString uuid;           // the compositor's own name of it (KDE Plasma)
    std::chrono::steady_clock::time_point statesSince{}; // when its states last changed
    bool operator==(const WaylandNativeWindow& other) const = default;
};

// The desktop of a Wayland session: the compositor's toplevels of native clients, and which of the
// X11 (XWayland) windows the compositor lists too, so each window is listed once.
struct WaylandDesktopSnapshot {
    QList<WaylandNativeWindow> windows; // in the order they appeared
    QHash<quint32, quint32> xwaylandToplevels; // X11 window -> its toplevel's number
    quint32 activeToplevel = 0; // the activated toplevel, native or XWayland; 0: none
    // The toplevels still listed that the compositor activated since the program started, the
    // latest first: its order of activation, which it tells no other way.
    QList<quint32> activationOrder;
    QList<WaylandOutput> outputs;
    QList<WaylandVirtualDesktop> desktops; // KDE Plasma's, by position; empty: one desktop
    // The virtual desktops of the XWayland toplevels, by X11 window (KDE Plasma).
    QHash<quint32, QStringList> xwaylandDesktops;
    bool operator==(const WaylandDesktopSnapshot& other) const = default;

    const WaylandNativeWindow* window(quint32 number) const;
    // Whether the pid is a native client's (no X11 window of it is asked about).
    bool isNativePid(qint32 pid) const;
    // The X11 window a toplevel stands for; 0 for a native one.
    quint32 x11WindowOf(quint32 toplevel) const;
};

namespace wayland_desktop {

// Above PID_MAX_LIMIT (4194304): no process of the kernel has such an id.
constexpr qint32 nativePidBase = 0x40000000;

// The toplevels that are X11 windows: the same title, and the same pid where both are known, else
// an app id (or resource name) that is the window's class or instance (any case, or no app id).
// Each X11 window and each toplevel is paired once, in list order.
QHash<quint32, quint32> matchXWayland(const QList<WaylandToplevel>& toplevels, const QList<X11ClientWindow>& windows);

// Whether a toplevel is listed as a native window: none of XWayland's (those are listed as X11
// windows), none of this program's own (by app id, or by its pid where the compositor names it),
// none the compositor keeps off task bars.
bool listsAsNative(const WaylandToplevel& toplevel, bool isXWayland, const QStringList& ownAppIds, qint32 ownPid);

} // namespace wayland_desktop

// Follows the compositor's list and the XWayland desktop (either may be missing) and keeps their
// snapshot. Main thread; snapshot() from any thread.
class WaylandDesktop final : public QObject {
    Q_OBJECT
public:
    // ownAppIds: this program's own toplevels (by app id), never listed; nor are those the
    // compositor keeps off task bars.
    WaylandDesktop(std::shared_ptr<WaylandToplevelList> toplevels, std::shared_ptr<X11DesktopConnection> xwayland,
                   QStringList ownAppIds = {});

    WaylandDesktopSnapshot snapshot() const;
    const std::shared_ptr<WaylandToplevelList>& toplevels() const { return m_toplevels; }
    const std::shared_ptr<X11DesktopConnection>& xwayland() const { return m_xwayland; }
    bool listsToplevels() const { return m_toplevels && m_toplevels->hasToplevelManager(); }

    // Reads both sources again now (their events do it too).
    void refresh();

    // Waits, off the main thread, until the condition holds after some change of either source or
    // the time-out passes; whether it held. On the main thread it is only tested once.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;

Q_SIGNALS:
    void changed(const quaymark::platform::WaylandDesktopSnapshot& previous, const quaymark::platform::WaylandDesktopSnapshot& current);

private:
    qint32 pidFor(const QString& key, QHash<QString, qint32>& kept);

    std::shared_ptr<WaylandToplevelList> m_toplevels;
    std::shared_ptr<X11DesktopConnection> m_xwayland;
    const QStringList m_ownAppIds;
    QHash<QString, qint32> m_pids; // by app id: at most one per listed toplevel
    QList<quint32> m_activations;  // the latest first; only toplevels still listed
    qint32 m_lastPid = wayland_desktop::nativePidBase - 1;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed; // at every refresh
    quint64 m_refreshes = 0;                   // under m_lock
    WaylandDesktopSnapshot m_snapshot;
};

} // namespace quaymark::platform

Q_DECLARE_METATYPE(quaymark::platform::WaylandDesktopSnapshot)
