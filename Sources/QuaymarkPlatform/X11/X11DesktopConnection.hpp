#pragma once

#include "Foundation/PublishedCopy.hpp"
#include "X11/X11PropertyDecoders.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;
#include <xcb/xcb.h>

class QTimer;

namespace quaymark::platform {

class X11ReplyBarrier;
class X11SharedConnection;
class X11WindowOwners;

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
    QMargins frameExtents;   // the window manager's frame (_NET_FRAME_EXTENTS)
    qint64 desktop = 0;      // -1: on every desktop
    X11WindowType type = X11WindowType::Normal;
    bool minimized = false;
    bool fullScreen = false;
    bool above = false;
    bool below = false;
    bool skipTaskbar = false;
    bool onEveryDesktop = false; // sticky, or _NET_WM_DESKTOP names every desktop
    bool maximizedVertically = false;
    bool maximizedHorizontally = false;
    // No window type named, but WM_TRANSIENT_FOR names a window: a dialog by the older rule.
    bool untypedTransient = false;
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
    // Where each window first stands in `windows`, as the connection keeps it; a snapshot made
    // without it is searched window by window.
    QHash<quint32, qsizetype> positions;

    const X11ClientWindow* window(quint32 id) const;
    // The windows, the orders, the active window and the desktops; positions aside.
    bool operator==(const X11DesktopSnapshot& other) const;
};

// What one read changed: the windows it names, with their records from before it, and the
// desktop-wide values before it. Windows it does not name kept their records.
struct X11DesktopChange {
    QList<quint32> added;                   // bottom to top
    QList<X11ClientWindow> removed;         // bottom to top, as they stood
    QHash<quint32, X11ClientWindow> before; // the windows there before and after whose records changed
    bool orderChanged = false;              // the windows' stacking
    bool mappingOrderChanged = false;
    quint32 previousActiveWindow = 0;
    int previousNumberOfDesktops = 1;
    int previousCurrentDesktop = 0;

    // The change that takes one snapshot to the other.
    static X11DesktopChange between(const X11DesktopSnapshot& previous, const X11DesktopSnapshot& current);
    bool isEmpty(const X11DesktopSnapshot& current) const;
    bool operator==(const X11DesktopChange& other) const = default;
};

// The desktop of an X server with an EWMH window manager, on the program's shared connection:
// reads the desktop and sends the window manager its requests. Lives on the main thread; reads again when the root window's or a
// client's hints change (PropertyNotify, ConfigureNotify), never on a timer. A read asks again
// only for what an event named (a root list or value, a window's hints or frame), changes the
// snapshot in place and names what changed.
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
    // The name the window manager's check window gives itself (_NET_WM_NAME); empty: none.
    QString windowManagerName() const;
    // The connection's own thread: it changes this snapshot in place while it reads.
    const X11DesktopSnapshot& snapshot() const { return m_snapshot; }
    // From any thread: a copy of the snapshot, live on the connection's thread, elsewhere as the
    // last finished read left it.
    X11DesktopSnapshot snapshotHere() const;
    // Reads the desktop now (the events do it too): what changed since the last read.
    void refresh();
    // Reads every window's hints afresh, as the first read does.
    void reload();

    // A client message to the root window as a pager sends it (_NET_ACTIVE_WINDOW and others).
    bool sendRootMessage(quint32 window, const char* type, const std::array<quint32, 5>& data);
    bool mapWindow(quint32 window);
    quint32 atom(const char* name) const;
    xcb_connection_t* raw() const { return m_connection; }
    quint32 root() const { return m_root; }
    // The connection the program's other X11 parts share with it.
    const std::shared_ptr<X11SharedConnection>& shared() const { return m_shared; }
    // After a listed window unmaps or is destroyed, or one the window manager is still taking in
    // (stacked, not yet in its client list) changes, a read waits this long at most for the
    // window manager's lists, which follow a moment later, so that one read takes both.
    static constexpr std::chrono::milliseconds defaultListsWait{10};
    void setListsWait(std::chrono::milliseconds wait);
    // From any thread, before the replies of this many requests on the shared connection are
    // taken: lets the server answer them all first when they are many, so that they come in a few
    // writes and do not wake the program once each.
    void awaitAnswers(int requests) const;

Q_SIGNALS:
    // The snapshot was changed in place: what changed, and the snapshot now.
    void snapshotChanged(const quaymark::platform::X11DesktopChange& change,
                         const quaymark::platform::X11DesktopSnapshot& current);

private:
    X11DesktopConnection(std::shared_ptr<X11SharedConnection> shared, std::unique_ptr<X11ReplyBarrier> barrier);
    void handleEvent(const xcb_generic_event_t& event);
    // Reads what the events named since the last read and tells the change.
    void refreshNamed();
    // The hints of a window, read again only when an event names them.
    enum Hint : quint16 {
        PidHint = 1 << 0,
        TitleHint = 1 << 1,
        ClassHint = 1 << 2,
        DesktopHint = 1 << 3,
        StateHint = 1 << 4,
        TypeHint = 1 << 5,
        ExtentsHint = 1 << 6,
        FileHint = 1 << 7,
        PlaceHint = 1 << 8, // the frame and whether it is viewable
        AllHints = 0x1ff,
    };
    struct KnownWindow {
        X11ClientWindow window;
        std::optional<X11FrameExtents> extents; // _NET_FRAME_EXTENTS
        QRect client;           // the client window in root coordinates
        qint64 desktop = -1;    // _NET_WM_DESKTOP, before the sticky state
        bool desktopNamed = false; // the window has _NET_WM_DESKTOP
        bool sticky = false;
        quint16 stale = AllHints;
    };
    struct Atoms {
        quint32 clientList = 0, stacking = 0, active = 0, numberOfDesktops = 0, currentDesktop = 0, showingDesktop = 0;
        quint32 pid = 0, name = 0, utf8 = 0, compoundText = 0, desktop = 0, state = 0, type = 0, extents = 0, gtkId = 0, kdeFile = 0;
        quint32 hidden = 0, fullScreen = 0, above = 0, below = 0, sticky = 0, skipTaskbar = 0, maximizedVertically = 0,
                maximizedHorizontally = 0;
        QHash<quint32, X11WindowType> types;
    };
    // The root window's lists and values, read again only when an event names them.
    enum RootValue : quint8 {
        ClientListValue = 1 << 0,
        StackingValue = 1 << 1,
        ActiveValue = 1 << 2,
        DesktopCountValue = 1 << 3,
        CurrentDesktopValue = 1 << 4,
        AllRootValues = 0x1f,
    };
    // Every atom a read uses, asked in one round trip.
    void internAtoms();
    // Reads what is stale into the snapshot: what changed.
    X11DesktopChange update();
    // Hands the snapshot the read left to the other threads.
    void publish();
    // The windows of the snapshot are made anew from the order; the records read replace theirs.
    // Only the windows between the common start and end of the old order and the new are placed
    // anew, when they are few.
    void placeWindows(QHash<quint32, X11ClientWindow>& read, const QSet<quint32>& gone, X11DesktopChange& change);
    void placeAllWindows(QHash<quint32, X11ClientWindow>& read, const QSet<quint32>& gone, X11DesktopChange& change);
    void markStale(quint32 window, KnownWindow& known, quint16 hints);
    // Stops the events of a window no longer listed.
    void forget(quint32 window);
    // Follows the map state of the window's frame (its parent, unless the root).
    void watchFrame(quint32 window, quint32 parent);
    void noteChange(quint32 window, quint32 property);
    void notePlaceChange(quint32 window);
    // Whether the window manager's lists are soon to follow this event of a window.
    bool foretellsLists(quint8 type, quint32 window) const;
    void askServerForMissingPids(const QList<quint32>& ids, QHash<quint32, X11ClientWindow>& windows);
    // The windows of the snapshot owned by each process: a program is known while its process has one.
    void holdProcess(qint32 pid);
    void releaseProcess(qint32 pid);
    QString executableOf(qint32 pid);

    // From this many requests on, a read waits for the server to answer them all before it takes
    // the first reply (a few dozen windows).
    static constexpr int barrierRequests = 256;

    std::shared_ptr<X11SharedConnection> m_shared;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    int m_handler = 0; // of the shared connection's events
    std::unique_ptr<X11ReplyBarrier> m_barrier; // nullptr: replies are taken as they come
    mutable std::mutex m_barrierLock;           // one marker at a time
    X11DesktopSnapshot m_snapshot;
    PublishedCopy<X11DesktopSnapshot> m_published;
    // The managed windows of the last read, with their hints: at most maximumWindows.
    QHash<quint32, KnownWindow> m_known;
    QSet<quint32> m_stale;  // known windows with hints to read again
    QSet<quint32> m_unread; // listed windows not known yet, or whose read failed
    quint8 m_rootStale = AllRootValues;
    QList<quint32> m_stacking; // _NET_CLIENT_LIST_STACKING as read
    QList<quint32> m_order;    // the windows bottom to top: the stacking, else the mapping order
    // The program of each process owning a window of the snapshot: at most maximumWindows.
    QHash<qint32, QString> m_executables;
    QHash<qint32, int> m_processWindows; // windows of the snapshot by process
    QHash<quint32, quint8> m_rootValueOfProperty;
    // The hint properties and what each says, by atom.
    QHash<quint32, quint16> m_hintOfProperty;
    QSet<quint32> m_rootProperties;
    QSet<quint32> m_rootPlaceProperties; // those that map or unmap frames (desktops, showing the desktop)
    Atoms m_names;
    mutable QHash<QByteArray, quint32> m_atoms; // a few dozen names
    bool m_refreshQueued = false;
    bool m_awaitingLists = false; // a read waits for the window manager's lists
    QTimer* m_listsWait = nullptr;
    bool m_forgotten = false; // windows' events stopped, not flushed yet
    std::unique_ptr<X11WindowOwners> m_owners; // who owns a window that names no process
    // The window manager's frame of each known window as last read, both ways: at most maximumWindows.
    QHash<quint32, quint32> m_frameOfClient;
    QHash<quint32, quint32> m_clientOfFrame;
};


} // namespace quaymark::platform
