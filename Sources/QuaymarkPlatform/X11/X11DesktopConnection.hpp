#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace quaymark::platform {

enum class X11WindowType { Normal, Dialog, Utility, Dock, Desktop, Other };

// One managed window as the window manager's hints describe it.
struct X11ClientWindow {
    quint32 id = 0;
    qint32 pid = 0;
    QString instanceName;
    QString className;
    QString title;
    QString desktopFileHint; // _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE
    QString executable;      // the owning process's program, when it runs here
    QRect frame;             // root coordinates, the window manager's frame included
    qint64 desktop = 0;      // -1: on every desktop
    X11WindowType type = X11WindowType::Normal;
    bool minimized = false;
    bool fullScreen = false;
    bool above = false;
    bool below = false;
    bool skipTaskbar = false;
    bool viewable = false;

    bool operator==(const X11ClientWindow& other) const = default;
};

// The desktop at one moment: the managed windows bottom to top, the active one and the desktops.
struct X11DesktopSnapshot {
    QList<X11ClientWindow> windows;
    QList<quint32> mappingOrder; // _NET_CLIENT_LIST
    quint32 activeWindow = 0;
    int numberOfDesktops = 1;
    int currentDesktop = 0;

    const X11ClientWindow* window(quint32 id) const;
    bool operator==(const X11DesktopSnapshot& other) const = default;
};

// One connection to an X server with an EWMH window manager: reads the desktop and sends the
// window manager its requests. Lives on the main thread; reads again when the root window's or a
// client's hints change (PropertyNotify, ConfigureNotify), never on a timer.
class X11DesktopConnection : public QObject {
    Q_OBJECT
public:
    // At most this many managed windows are read.
    static constexpr int maximumWindows = 2048;

    // nullptr when no X server answers. Empty display: $DISPLAY.
    static std::shared_ptr<X11DesktopConnection> connect(const QByteArray& displayName = {});
    ~X11DesktopConnection() override;

    // Whether a window manager announces itself through _NET_SUPPORTING_WM_CHECK.
    bool hasWindowManager() const;
    const X11DesktopSnapshot& snapshot() const { return m_snapshot; }
    // Reads the desktop now (the events do it too).
    void refresh();

    // A client message to the root window as a pager sends it (_NET_ACTIVE_WINDOW and others).
    bool sendRootMessage(quint32 window, const char* type, const std::array<quint32, 5>& data);
    bool mapWindow(quint32 window);
    bool configureWindow(quint32 window, const QRect& frame);
    quint32 atom(const char* name) const;
    xcb_connection_t* raw() const { return m_connection; }
    quint32 root() const { return m_root; }

Q_SIGNALS:
    void snapshotChanged(const quaymark::platform::X11DesktopSnapshot& previous,
                         const quaymark::platform::X11DesktopSnapshot& current);

private:
    X11DesktopConnection(xcb_connection_t* connection, quint32 root);
    void readEvents();
    void takeEvents(bool queuedOnly);
    X11DesktopSnapshot read();
    void askServerForMissingPids(QList<X11ClientWindow>& windows);
    void watch(const QSet<quint32>& windows);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    X11DesktopSnapshot m_snapshot;
    QSet<quint32> m_watched;
    mutable QHash<QByteArray, quint32> m_atoms; // a few dozen names
    bool m_refreshQueued = false;
    bool m_serverKnowsClientPids = false;
};

} // namespace quaymark::platform
