// The built program on a private X11 desktop (Xvfb, openbox and a test client's window) holds few
// connections to the X server once started: the toolkit's, the one its X11 parts share and the
// reply barrier's. The server counts them by the process each local client runs in (X-Resource).
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

const QByteArray connectionsPanelName = QByteArrayLiteral("Quaymark");
// The toolkit's, the shared one and the reply barrier's.
constexpr int connectionsAllowed = 3;

QByteArray connectionsFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's clients that run in that process; -1 when the server does not tell.
int clientsOfProcess(const QByteArray& display, qint64 pid)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display.constData(), nullptr),
                                                                              &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return -1;
    xcb_connection_t* c = connection.get();
    std::unique_ptr<xcb_res_query_version_reply_t, decltype(&std::free)> version(
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr), &std::free);
    if (!version || (version->server_major == 1 && version->server_minor < 2))
        return -1;
    const xcb_res_client_id_spec_t every{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> answer(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &every), nullptr), &std::free);
    if (!answer)
        return -1;
    int count = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(answer.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        count += qint64(*xcb_res_client_id_value_value(it.data)) == pid;
    }
    return count;
}

class QuaymarkAppX11Connections : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        // Another program's window on the desktop, as on a user's.
        ASSERT_NE(m_desktop.startClient({QStringLiteral("--class"), QStringLiteral("editor"), QStringLiteral("--title"),
                                         QStringLiteral("Notes")})
                      .window,
                  0u);
    }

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

    // Starts the built program and waits until its start-up is done and the panel shows; false
    // when it did not start or ended first.
    bool startAndWait(QProcess& program, const QProcessEnvironment& environment, const QString& log)
    {
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        if (!program.waitForStarted(20000))
            return false;
        return processEventsUntil(
            [&] {
                return program.state() != QProcess::Running
                       || (connectionsFileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(connectionsPanelName));
            },
            120000)
               && program.state() == QProcess::Running;
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
};

TEST_F(QuaymarkAppX11Connections, TheStartedProgramSharesOneConnectionAmongItsX11Parts)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    QProcess program;
    const bool started = startAndWait(program, programEnvironment(home), log);
    const qint64 pid = program.processId();
    const int clients = started && program.state() == QProcess::Running ? clientsOfProcess(m_desktop.display(), pid) : -1;
    const QByteArray diagnostics = connectionsFileBytes(log);
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    ASSERT_TRUE(started) << program.readAllStandardError().toStdString();
    ASSERT_GE(clients, 1) << "the server tells no client of the program";
    EXPECT_LE(clients, connectionsAllowed) << "connections to the X server: " << clients;
    // The user's own desktop with every X11 part, not the demo desktop with few.
    EXPECT_TRUE(diagnostics.contains("Desktop: the X11 desktop")) << diagnostics.toStdString();
}

// Copies a folder and all below it; whether every file was copied.
bool copyFolder(const QString& from, const QString& to)
{
    bool copied = QDir().mkpath(to);
    QDirIterator below(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext()) {
        const QString path = below.next();
        const QString target = to + path.mid(from.size());
        copied = (below.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target)) && copied;
    }
    return copied;
}

// The program started on the user's own X11 desktop never opens the demo desktop's files: its
// resources are a copy whose Demo folder is watched for every open from the start to the panel shown.
TEST_F(QuaymarkAppX11Connections, TheStartedProgramNeverOpensTheDemoDesktopsFiles)
{
    QTemporaryDir home;
    QTemporaryDir resources;
    ASSERT_TRUE(home.isValid() && resources.isValid());
    ASSERT_TRUE(copyFolder(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/Resources"), resources.path()));
    const QString demo = resources.filePath(QStringLiteral("Demo"));
    ASSERT_TRUE(QFile::exists(demo + QStringLiteral("/desktop.json")));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(demo).constData(), IN_OPEN | IN_ACCESS), 0);
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QUAYMARK_RESOURCES"), resources.path());
    QProcess program;
    const bool started = startAndWait(program, environment, log);
    const QByteArray diagnostics = connectionsFileBytes(log);
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    alignas(inotify_event) char events[4096];
    const ssize_t read = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_TRUE(started) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(diagnostics.contains("Desktop: the X11 desktop")) << diagnostics.toStdString();
    EXPECT_LE(read, 0) << "the program opened a file of the demo desktop";
}

} // namespace
