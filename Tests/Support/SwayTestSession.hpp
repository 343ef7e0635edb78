#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quaymark::testing {

// A private sway for one test: its headless backend (pixman, no input devices) with XWayland, run
// as the session's user (NormalUser.hpp: uid 65534 from a root test; sway refuses root) in a
// runtime folder of that user. The test process (root) reaches its sockets; XWayland lets root's
// clients in. Its clients, foot (Wayland) and xterm (XWayland), run as that user too, with the
// runtime folder as their home.
class SwayTestSession {
public:
    explicit SwayTestSession(QSize output = QSize(1280, 800));
    ~SwayTestSession();
    SwayTestSession(const SwayTestSession&) = delete;
    SwayTestSession& operator=(const SwayTestSession&) = delete;

    // Empty when sway did not come up; failure() says why.
    const QByteArray& waylandDisplay() const { return m_waylandDisplay; }
    const QByteArray& x11Display() const { return m_x11Display; }
    const QString& failure() const { return m_failure; }

    // A foot terminal with this app id and title; a running shell command keeps it open.
    std::unique_ptr<QProcess> startFoot(const QString& appId, const QString& title);
    // A foot terminal of one colour: its background, no cursor, nothing written.
    std::unique_ptr<QProcess> startSolidFoot(const QString& appId, const QString& title, const QString& rrggbb);
    // An xterm with this class and title.
    std::unique_ptr<QProcess> startXterm(const QString& className, const QString& title);

    // One view of `swaymsg -t get_tree`.
    struct View {
        qint64 id = 0;
        QString name;
        QString appId;   // native views
        QString x11Class; // XWayland views
        QString shell;   // "xdg_shell" or "xwayland"
        qint64 pid = 0;
        bool focused = false;
        bool fullScreen = false;
        bool visible = true;
    };
    QList<View> views() const;
    std::optional<View> view(const QString& title) const;
    // A command of sway's own (swaymsg); whether it succeeded.
    bool command(const QString& text) const;

    // Moves sway's pointer to a point of the output, as a mouse of the seat does (a virtual
    // pointer, there while the session lasts); whether sway took the motion.
    bool movePointer(QPoint point);
    // A top-level X11 window of XWayland, as the X server has it.
    struct X11Window {
        quint32 id = 0;
        QString name; // WM_NAME
        QRect frame;
        bool overrideRedirect = false;
        bool viewable = false;
    };
    // The X11 top-level windows, bottom to top.
    QList<X11Window> x11Windows() const;
    // Where the X server has the pointer: sway tells XWayland of it only over an X11 window.
    std::optional<QPoint> x11Pointer() const;
    // The top-level X11 window the X server hands the pointer to (0: none): the topmost there in
    // X's own stacking order, whatever sway draws on top.
    quint32 x11PointerWindow() const;
    // A press and release of the left button of sway's virtual pointer where it is.
    bool click();
    // sway's output through grim; whether the picture was written.
    bool screenshot(const QString& path) const;

private:
    struct VirtualPointer;
    QByteArray swaymsg(const QStringList& arguments) const;

    QTemporaryDir m_root;
    QString m_runtime;
    QString m_ipcSocket;
    QSize m_output;
    std::unique_ptr<VirtualPointer> m_pointer;
    QProcess m_sway;
    QByteArray m_waylandDisplay;
    QByteArray m_x11Display;
    QString m_failure;
};

} // namespace quaymark::testing
