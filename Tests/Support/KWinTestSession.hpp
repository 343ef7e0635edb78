#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <QList>
#include <QPoint>

namespace quaymark::testing {

// A private KWin for one test: `kwin_wayland --virtual --xwayland` on a session bus of its own,
// with its configuration, data and cache folders in a temporary folder. KWin offers its window
// list only to programs whose desktop entry names it (X-KDE-Wayland-Interfaces, matched by the
// program's path): with windowList, the fixture's entry names the test program. KWin's binary is
// started from a copy, which carries none of the file capabilities a container's bounding set may
// refuse. Its clients: a GTK window (Wayland) and xterm (XWayland). KWin, its bus and its clients
// run as the session's user (NormalUser.hpp: uid 65534 from a root test); a root test reaches the
// sockets, the bus lets it in and XWayland lets root's clients in.
class KWinTestSession {
public:
    struct Options {
        bool windowList = true; // the test program's desktop entry names the window list
        int desktops = 1;       // KWin's virtual desktops
        bool screenShots = false; // the entry names KWin's window pictures (ScreenShot2)
        bool fakeInput = false; // the entry names KWin's fake input, which movePointer and click use
        QSize output = QSize(1280, 800);
    };
    explicit KWinTestSession(Options options);
    KWinTestSession() : KWinTestSession(Options{}) {}
    ~KWinTestSession();
    KWinTestSession(const KWinTestSession&) = delete;
    KWinTestSession& operator=(const KWinTestSession&) = delete;

    // Empty when KWin did not come up; failure() says why.
    const QByteArray& waylandDisplay() const { return m_waylandDisplay; }
    const QByteArray& x11Display() const { return m_x11Display; }
    const QString& failure() const { return m_failure; }

    // A GTK window (GDK_BACKEND=wayland) with this app id and title, 400 x 300, of one colour where
    // one is given (a CSS colour); it ends when the window closes.
    // (foot divides by the virtual output's physical size, which KWin gives as none.)
    std::unique_ptr<QProcess> startGtkWindow(const QString& appId, const QString& title, const QString& colour = {});
    // An xterm with this background colour where one is given.
    std::unique_ptr<QProcess> startXterm(const QString& className, const QString& title, const QString& background = {});
    // The session bus KWin is on.
    const QString& busAddress() const { return m_busAddress; }
    // The session's XDG_RUNTIME_DIR, the session user's, where KWin's sockets are.
    const QString& runtimeFolder() const { return m_runtime; }

    // KWin's current virtual desktop (from 1), through its D-Bus; 0 when it does not answer.
    int currentDesktop() const;
    // Makes KWin go to that virtual desktop, as its user would; whether KWin took it.
    bool setCurrentDesktop(int desktop) const;

    // Moves KWin's own pointer to a point of the output, as a mouse does (KWin's fake input, with
    // fakeInput); whether KWin took it. Along a path: `steps` moves a leg, `stepMs` apart.
    bool movePointer(QPoint point);
    bool movePointerAlong(const QList<QPoint>& path, int steps = 12, int stepMs = 15);
    // A press and release of the left button where the pointer is.
    bool click();
    // KWin's picture of the whole output, 1:1, saved as a PNG (with screenShots); why not when it fails.
    QString screenshot(const QString& path) const;

private:
    struct FakePointer;
    QTemporaryDir m_root;
    QString m_runtime;
    QProcess m_bus;
    QProcess m_kwin;
    QString m_busAddress;
    QByteArray m_waylandDisplay;
    QByteArray m_x11Display;
    QString m_failure;
    std::unique_ptr<FakePointer> m_pointer;
    QSize m_output;
    std::optional<QPoint> m_pointerAt;
};

} // namespace quaymark::testing
