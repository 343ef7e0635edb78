// The built program started on an X11 display before its window manager (as an autostart entry or
// a session script may start it): it waits for the window manager and then shows the user's own
// desktop, never the demo desktop; a signal while it waits ends it as a logout does; and started
// for an X server that does not answer, it says so and ends with its own status.
#include "App/Desktop/DesktopChoice.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateXServer;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

QByteArray lateWindowManagerFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray lateWindowManagerWaiting = "Desktop: no window manager runs on the X11 display yet; waiting for one";

class QuaymarkAppLateWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_server.display().isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) << "scripts/bootstrap installs openbox";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) << "scripts/bootstrap installs xterm";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_windowManagerFolder.isValid());
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.display()));
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_terminal, &m_windowManager})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    void startTerminal()
    {
        m_terminal.setProcessEnvironment(m_environment);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x20+500+200")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";
    }

    void startProgram(const QProcessEnvironment& base)
    {
        QProcessEnvironment environment = base;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QUAYMARK_DESKTOP", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
    }
    void startProgram() { startProgram(m_environment); }

    void startWindowManager()
    {
        QProcessEnvironment environment = m_environment;
        // Its own configuration and cache: nothing of the user's session is read.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_windowManagerFolder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_windowManagerFolder.filePath(QStringLiteral("cache")));
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_windowManager.waitForStarted(20000));
    }

    QByteArray log() const { return lateWindowManagerFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"))); }
    // Whether the hover log has the pointer entering an application's tile whose key names this.
    bool enteredTileOf(const QByteArray& name) const
    {
        for (const QByteArray& line : hoverLog().split('\n'))
            if (line.contains(" enter tile.") && line.toLower().contains(name))
                return true;
        return false;
    }
    QByteArray hoverLog() const { return lateWindowManagerFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))); }

    PrivateXServer m_server{QSize(1280, 800)};
    PrivateBus m_bus;
    XTestKeyboard m_user{m_server.display()};
    QTemporaryDir m_home;
    QTemporaryDir m_windowManagerFolder;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_terminal;
    QProcess m_windowManager;
    QProcess m_program;
};

TEST_F(QuaymarkAppLateWindowManager, AStartBeforeTheWindowManagerWaitsForItAndShowsTheUsersOwnDesktop)
{
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QByteArray waiting = lateWindowManagerWaiting;
    const QByteArray started = "[INFO] Application services started\n";
    ASSERT_TRUE(processEventsUntil(
        [&] { return m_program.state() != QProcess::Running || log().contains(waiting) || log().contains(started); }, 120000));
    ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
    ASSERT_TRUE(log().contains(waiting)) << "the start does not wait for a window manager:\n" << log().toStdString();
    EXPECT_FALSE(log().contains("Desktop: the demo desktop")) << log().toStdString();

    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_TRUE(processEventsUntil(
        [&] { return m_program.state() != QProcess::Running || (log().contains(started) && m_user.showsTopLevel("Quaymark")); }, 120000))
        << log().toStdString();
    ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
    const QByteArray written = log();
    EXPECT_TRUE(written.contains("Desktop: a window manager started on the X11 display after")) << written.toStdString();
    EXPECT_TRUE(written.contains("Desktop: the X11 desktop of the window manager that started after the program")) << written.toStdString();
    EXPECT_FALSE(written.contains("Desktop: the demo desktop")) << written.toStdString();

    // The xterm, there before the window manager, is the desktop's: the pointer along the panel's
    // tiles enters its tile.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(processEventsUntil([&] { return !m_user.topLevelFrame("Quaymark").isEmpty(); }, 60000)) << "the edge shows the panel";
    const QRect panel = m_user.topLevelFrame("Quaymark");
    const int x = panel.center().x();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            m_user.movePointerAlong({{x, panel.top() + 4}, {x, panel.bottom() - 4}}, 6, 5);
            return enteredTileOf("xterm");
        },
        120000))
        << hoverLog().toStdString();
}

// A logout or a stop of the session's service while the start waits for a window manager that
// never comes: the program ends at once, normally, and its log says why.
TEST_F(QuaymarkAppLateWindowManager, ASignalWhileTheStartWaitsForAWindowManagerEndsTheProgram)
{
    struct Case {
        int signal;
        const char* said;
    };
    for (const Case c : {Case{SIGTERM, "Termination requested by SIGTERM"}, Case{SIGINT, "Termination requested by SIGINT"}}) {
        SCOPED_TRACE(c.said);
        QFile::remove(m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log")));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(processEventsUntil([&] { return m_program.state() != QProcess::Running || log().contains(lateWindowManagerWaiting); },
                                       120000));
        ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(m_program.processId()), c.signal), 0);
        // Generous: the end comes on the signal, not on a time-out of the wait.
        ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program waits on after the signal:\n" << log().toStdString();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
        const QByteArray written = log();
        EXPECT_TRUE(written.contains(c.said)) << written.toStdString();
        EXPECT_TRUE(written.contains("Desktop: the start ended while it waited for a window manager")) << written.toStdString();
        EXPECT_FALSE(written.contains("Application services started")) << written.toStdString();
    }
}

// The X11 platform asked for where no X server answers on DISPLAY: a plain note on standard error
// and in the log, and the program's own status, never the toolkit's abort.
TEST_F(QuaymarkAppLateWindowManager, TheX11PlatformAskedForWithoutAnXServerEndsWithANote)
{
    // A display far past the private server's, where nothing listens.
    const QByteArray nobody = ":" + QByteArray::number(m_server.display().mid(1).toInt() + 700);
    ASSERT_FALSE(quaymark::ToolkitDisplays::probe({}, nobody).x11Answers) << "an X server answers on " << nobody.constData();
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(nobody));
    ASSERT_NO_FATAL_FAILURE(startProgram(environment));
    ASSERT_TRUE(m_program.waitForFinished(120000));
    const QByteArray errors = m_program.readAllStandardError();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << "no abort: " << errors.toStdString();
    EXPECT_EQ(m_program.exitCode(), quaymark::ToolkitPlatformChoice::noDisplayExitStatus) << errors.toStdString();
    EXPECT_TRUE(errors.contains("QT_QPA_PLATFORM asks for \"xcb\", but no X server answers on DISPLAY \"" + nobody + "\"")) << errors.toStdString();
    EXPECT_TRUE(log().contains("[ERROR] Windows: QT_QPA_PLATFORM asks for \"xcb\"")) << log().toStdString();
}

} // namespace
