#pragma once

#include "Support/X11TestServer.hpp"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace quaymark::testing {

// Xfce's settings daemon, in its multiarch folder; empty where none is installed.
QString xfconfDaemonProgram();

// A private X11 desktop for one test: Xvfb with Debian's openbox managing it (four desktops),
// and client windows the test client program makes. Everything it starts ends with it.
class PrivateX11Desktop {
public:
    // Whether openbox gives a new window the focus (its usual configuration) or leaves the focus
    // where it is, as `<focusNew>no</focusNew>` in a user's configuration does.
    enum class NewWindows { focused, leftUnfocused };
    // The window manager: openbox, or fluxbox with its own defaults (it focuses new windows that
    // take input, and lists windows in its toolbar's taskbar), or Xfce's xfwm4 with its settings
    // daemon on a bus of its own, its compositor off or on (then it owns _NET_WM_CM_S0 before
    // the desktop is ready). Replacing and restarting it are openbox's.
    enum class WindowManager { openbox, fluxbox, xfwm4, xfwm4Compositing };

    explicit PrivateX11Desktop(QSize screen = QSize(1280, 800), const QStringList& serverArguments = {},
                               NewWindows newWindows = NewWindows::focused, WindowManager windowManager = WindowManager::openbox);
    ~PrivateX11Desktop();
    PrivateX11Desktop(const PrivateX11Desktop&) = delete;
    PrivateX11Desktop& operator=(const PrivateX11Desktop&) = delete;

    // Empty when Xvfb or openbox could not start (the reason in skipReason()).
    const QByteArray& display() const { return m_display; }
    const QString& skipReason() const { return m_skipReason; }

    struct Client {
        QProcess* process = nullptr;
        quint32 window = 0;
        qint32 processId = 0;
        qint32 pid() const { return processId; }
    };
    // Starts the test client with these options (--class, --title, --colour, --desktop...) and
    // waits until the window manager took its window; window 0 when it did not come.
    Client startClient(const QStringList& options);
    // Starts another program on the display (xterm, xlogo): its window is not waited for (window 0).
    Client startProgram(const QString& program, const QStringList& arguments);
    // The root's _NET_ACTIVE_WINDOW, read on a connection of its own; 0 when none is set.
    quint32 activeWindow() const;
    // Gives a window another title (_NET_WM_NAME), as its client would; whether the server took it.
    bool retitle(quint32 window, const QByteArray& title) const;

    // Another openbox takes the display over (`openbox --replace`): whether it announced itself
    // and the one before ended.
    bool replaceWindowManager();
    // The window manager killed (SIGKILL, as a crash ends it), and whether it ended.
    bool killWindowManager();
    // A new window manager once none runs: whether it announced itself.
    bool startWindowManager();
    // The check window the running window manager announces; 0 when none does.
    quint32 windowManagerCheck() const;

private:
    bool startWindowManager(const QStringList& arguments, quint32 before);
    // xfwm4's settings daemon on a private bus, into the window manager's environment.
    bool startXfconf(QProcessEnvironment& environment);

    struct SettingsSession;
    PrivateXServer m_server;
    std::unique_ptr<SettingsSession> m_settings;
    std::unique_ptr<QProcess> m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment m_windowManagerEnvironment;
    QTemporaryDir m_configuration;
    QByteArray m_display;
    QString m_skipReason;
    QList<std::shared_ptr<QProcess>> m_clients;
};

// The desktop of a run whose own windows show on a private X11 display (QUAYMARK_TEST_X11_SCREEN
// set to the screen's size, <width>x<height>): started by the test program's main before the
// toolkit, which then draws through xcb on it (DISPLAY points there), and ended after the
// toolkit; its window manager openbox, or the one QUAYMARK_TEST_X11_WINDOW_MANAGER names
// (fluxbox, xfwm4, xfwm4Compositing). Null in any other run.
PrivateX11Desktop* programDesktop();
// Called by main: whether the run asks for one, and then whether it came (else the reason).
bool startProgramDesktop(QString& reason);
void endProgramDesktop();

} // namespace quaymark::testing
