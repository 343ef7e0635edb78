#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace quaymark::testing {

// A private X server for one test: Xvfb started with -displayfd, which prints the display number
// once the server accepts clients, and -nolisten tcp. Empty display: no Xvfb to start. The server
// takes the first free number, or with QUAYMARK_TEST_DISPLAYS=<first>-<last> (a machine shared
// with other runs) the first free one of those.
class PrivateXServer {
public:
    // The screen's size in pixels (24 bits deep); more arguments for Xvfb (e.g. "-extension MIT-SHM").
    explicit PrivateXServer(QSize screen = QSize(1280, 800), const QStringList& arguments = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QByteArray& display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

// A client of a display that acts as its user: keys typed and the pointer moved through XTest (the server grabs,
// repeats and focuses for them as for real keys; keys are named by keysym), and a look at which
// top-level windows are on screen.
class XTestKeyboard {
public:
    explicit XTestKeyboard(const QByteArray& display);
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    void press(quint32 keysym);
    void release(quint32 keysym);
    // The pointer moved to root coordinates, and a button pressed or released, through XTest.
    void movePointer(int x, int y);
    void pressButton(quint8 button, bool down);
    // The pointer moved from one point to the next in steps of `step` pixels, each an XTest motion
    // as a mouse makes them, with `pause` milliseconds between steps.
    void movePointerAlong(const QList<QPoint>& points, int step = 10, int pause = 10);
    // As above, with `afterStep` run after each step instead of the pause (a test's own loop and
    // clock going on until the pointer is there).
    void movePointerAlong(const QList<QPoint>& points, int step, const std::function<void(QPoint)>& afterStep);
    // The pointer warped to root coordinates, as xdotool and keyboard-driven pointers move it: the
    // server sends no raw motion for it.
    void warpPointer(int x, int y);
    // Asks the viewable top-level window with this WM_NAME to close, as a window manager's close
    // does (WM_DELETE_WINDOW); whether there was one.
    bool closeTopLevel(const QByteArray& name);
    // The keyboard's focus given to this window (back to the pointer's window when it goes).
    void focus(quint32 window);
    // The window that holds the keyboard's focus at the server (0 when none, 1 for the pointer's root).
    quint32 inputFocus();
    // Where the server has the pointer, in root coordinates.
    QPoint pointerPosition();
    // The innermost window under the pointer (0 over the bare root).
    quint32 windowUnderPointer();
    // Whether another client holds the pointer grabbed (its events then go to that client alone):
    // a grab tried and let go at once.
    bool pointerGrabbedElsewhere();
    // Where the server has a window's origin on the root (through any frame a window manager put
    // it in); nullopt when the window is gone.
    std::optional<QPoint> rootOrigin(quint32 window);
    // The _NET_WM_PID of the window or of the nearest window around it that has one; 0 when none.
    qint64 windowPid(quint32 window);
    // Whether a top-level window on screen (a child of the root, or of a window manager's frame
    // there) has this WM_NAME.
    bool showsTopLevel(const QByteArray& name);
    // The root frame (position and size) of the first such window; empty when none shows.
    QRect topLevelFrame(const QByteArray& name);
    // How many windows on screen are the root's own children (frames, popups, menus).
    int viewableRootChildren();
    // The root frames of the viewable override-redirect windows among the root's children (pop-up
    // menus, tooltips), bottom to top; with a name, only those whose WM_NAME it is.
    QList<QRect> popupFrames(const QByteArray& name = {});
    // The screen's pixels in this area of the root (as the user sees them, every window drawn
    // there included), opaque RGB; null when the server gives none.
    QImage screenPixels(const QRect& area);
    // The own pixels of the viewable override-redirect root child at this frame (what it drew, also
    // where a compositor shows it late or from elsewhere); null when none is there.
    QImage popupPixels(const QRect& frame);

    // A window the window manager lists (_NET_CLIENT_LIST), as a taskbar reads it.
    struct ListedWindow {
        quint32 id = 0;
        QByteArray name;           // WM_NAME
        qint64 pid = 0;            // _NET_WM_PID; 0 when unset
        QList<QByteArray> states;  // the names of its _NET_WM_STATE atoms
    };
    QList<ListedWindow> listedWindows();

private:
    void send(quint8 type, quint32 keysym);

    xcb_connection_t* m_connection = nullptr;
    _XCBKeySymbols* m_keySymbols = nullptr;
    quint32 m_root = 0;
};

// Runs the event loop until the condition holds or the deadline (generous: the machine may be
// busy) passes; the condition's last answer.
bool processEventsUntil(const std::function<bool()>& condition, int deadlineMilliseconds = 20000);

} // namespace quaymark::testing
