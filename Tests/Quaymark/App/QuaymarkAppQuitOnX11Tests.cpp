// Ends the built program on a private X11 desktop (Xvfb, openbox and an xterm) the three ways a
// user does: a logout's SIGTERM, Ctrl-C's SIGINT and the panel menu's Quit item.
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

constexpr int runsPerWay = 5;
constexpr quint32 keysymUp = 0xff52;
constexpr quint32 keysymReturn = 0xff0d;
// The panel is the program's one window without a title of its own: X11 names it after the program.
const QByteArray panelName = QByteArrayLiteral("Quaymark");

enum class Ending { terminateSignal, interruptSignal, quitItem };

void PrintTo(Ending ending, std::ostream* out)
{
    *out << (ending == Ending::terminateSignal ? "SIGTERM" : ending == Ending::interruptSignal ? "SIGINT" : "the Quit item");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the error output holds a sanitizer's report or the C library's heap check.
bool reportsAFault(const QByteArray& errors)
{
    return errors.contains("Sanitizer") || errors.contains("runtime error:") || errors.contains("corrupted")
           || errors.contains("double free") || errors.contains("free(): ");
}

class QuaymarkAppQuitOnX11 : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        if (!m_desktop.display().isEmpty() && QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            GTEST_SKIP() << "xterm is not installed (scripts/bootstrap installs it)";
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        // Another program's window on the desktop, as on a user's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_terminal.setProcessEnvironment(environment);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")), {QStringLiteral("-title"), QStringLiteral("terminal")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";
    }

    void TearDown() override
    {
        if (m_terminal.state() != QProcess::NotRunning) {
            m_terminal.kill();
            m_terminal.waitForFinished(10000);
        }
    }

    // The program's environment: its folders below a private home, the X11 desktop, a private bus.
    QProcessEnvironment programEnvironment(const QTemporaryDir& home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        return environment;
    }

    // Right-clicks the foot of the panel, where nothing else takes the click, and picks the
    // menu's last item, "Quit Quaymark".
    void chooseQuit(const QProcess& program)
    {
        const QRect panel = m_user.topLevelFrame(panelName);
        ASSERT_FALSE(panel.isEmpty());
        const int before = m_user.viewableRootChildren();
        m_user.movePointer(panel.center().x(), panel.bottom() - 12);
        m_user.pressButton(3, true);
        m_user.pressButton(3, false);
        ASSERT_TRUE(processEventsUntil([&] { return m_user.viewableRootChildren() > before || program.state() != QProcess::Running; }, 60000))
            << "the panel's menu did not open";
        m_user.press(keysymUp);
        m_user.release(keysymUp);
        m_user.press(keysymReturn);
        m_user.release(keysymReturn);
    }

    // Starts the program, waits until its start-up is done and the panel shows, ends it and
    // tells how it ended: nothing when well.
    std::string runAndEnd(Ending ending)
    {
        QTemporaryDir home;
        const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        if (!program.waitForStarted(20000))
            return "the program did not start";
        // The log is written a second after its lines.
        const bool started = processEventsUntil(
            [&] {
                return program.state() != QProcess::Running
                       || (fileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(panelName));
            },
            120000);
        if (!started || program.state() != QProcess::Running) {
            program.kill();
            program.waitForFinished(10000);
            return "the start-up did not finish: " + program.readAllStandardError().toStdString();
        }
        switch (ending) {
        case Ending::terminateSignal:
            program.terminate();
            break;
        case Ending::interruptSignal:
            ::kill(pid_t(program.processId()), SIGINT);
            break;
        case Ending::quitItem:
            chooseQuit(program);
            break;
        }
        if (!processEventsUntil([&] { return program.state() == QProcess::NotRunning; }, 120000)) {
            program.kill();
            program.waitForFinished(10000);
            return "the program did not end";
        }
        const QByteArray errors = program.readAllStandardError();
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0 || reportsAFault(errors))
            return (program.exitStatus() == QProcess::CrashExit ? std::string("crashed") : "exited with " + std::to_string(program.exitCode()))
                   + "\n" + errors.toStdString();
        return {};
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QProcess m_terminal;
};

class QuaymarkAppQuitOnX11Connection : public QuaymarkAppQuitOnX11 {};

TEST_P(QuaymarkAppQuitOnX11, EndsWithStatusZeroAndNoFaultEachTime)
{
    for (int run = 1; run <= runsPerWay; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(runAndEnd(GetParam()), "");
    }
}

// The display's connection broken under the running program (the X server or the compositor
// gone; here the server drops the program's connection, as xkill does): the toolkit ends the
// process itself, and the program's own quit path still runs and says why in its log.
TEST_F(QuaymarkAppQuitOnX11Connection, ADisplayThatGoesEndsThroughTheQuitPathWithALogLine)
{
    QTemporaryDir home;
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return program.state() != QProcess::Running
                   || (fileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(panelName));
        },
        120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    // The panel's window names the program's connection; the server closes it.
    QProcess search;
    QProcessEnvironment searchEnvironment = QProcessEnvironment::systemEnvironment();
    searchEnvironment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
    search.setProcessEnvironment(searchEnvironment);
    search.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                 {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(program.processId())});
    ASSERT_TRUE(search.waitForFinished(20000));
    const QList<QByteArray> windows = search.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    const quint32 window = windows.value(0).toUInt(&ok);
    ASSERT_TRUE(ok) << "no window of the program is known to the window manager";
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(m_desktop.display().constData(), nullptr),
                                                                          &xcb_disconnect);
    ASSERT_FALSE(xcb_connection_has_error(connection.get()));
    std::free(xcb_request_check(connection.get(), xcb_kill_client_checked(connection.get(), window)));
    ASSERT_TRUE(processEventsUntil([&] { return program.state() == QProcess::NotRunning; }, 120000)) << "the program went on";
    const QByteArray written = fileBytes(log);
    EXPECT_TRUE(written.contains("The connection to the display ended: the program quits")) << written.right(2000).toStdString();
    EXPECT_FALSE(reportsAFault(program.readAllStandardError()));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, QuaymarkAppQuitOnX11,
                         ::testing::Values(Ending::terminateSignal, Ending::interruptSignal, Ending::quitItem),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                             case Ending::terminateSignal:
                                 return std::string("Terminate");
                             case Ending::interruptSignal:
                                 return std::string("Interrupt");
                             case Ending::quitItem:
                                 return std::string("QuitItem");
                             }
                             return std::string();
                         });

} // namespace
