// The built program on a private X11 desktop (Xvfb and openbox) with a gesture option on: the
// trackpad gestures come from the X server, whose XInput version start-up asks and logs, and Xvfb,
// which has no touchpad, leaves the listener stopped with the reason logged.
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xinput.h>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::processEventsUntil;

QByteArray trackpadLogBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The XInput version the server answers a client that asks for 2.4.
QByteArray serverXInputVersion(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    QByteArray version;
    if (auto* reply = xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 4), nullptr)) {
        version = QByteArray::number(reply->major_version) + '.' + QByteArray::number(reply->minor_version);
        std::free(reply);
    }
    xcb_disconnect(connection);
    return version;
}

TEST(TrackpadGesturesOnX11, TheUsersDesktopListensToTheXServerNotASimulatedTrackpad)
{
    PrivateX11Desktop desktop;
    if (desktop.display().isEmpty())
        GTEST_SKIP() << desktop.skipReason().toStdString();
    const QByteArray version = serverXInputVersion(desktop.display());
    ASSERT_FALSE(version.isEmpty()) << "the server has XInput";
    const bool offered = version.split('.').value(0).toInt() > 2 || version.split('.').value(1).toInt() >= 4;

    QTemporaryDir home;
    const PrivateBus bus;
    {
        quaymark::QuaymarkConfigurationStore store(QDir(home.filePath(".config/quaymark")).filePath("configuration.json"));
        store.updateConfiguration([](quaymark::QuaymarkConfiguration& c) { c.launchpadGestureOpensApplicationDrawer = true; });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop.display()));
    environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    // The log is written a second after its lines.
    const QByteArray expected = offered ? QByteArray("trackpad_listener_unavailable reason=no_devices")
                                        : QByteArray("trackpad_listener_unavailable reason=framework_load_failed");
    const bool logged = processEventsUntil(
        [&] { return program.state() != QProcess::Running || trackpadLogBytes(log).contains(expected); }, 120000);
    const QByteArray text = trackpadLogBytes(log);
    program.terminate();
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    ASSERT_TRUE(logged && text.contains(expected)) << text.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(text.contains("Touchpad gestures: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("XInput " + version)) << text.toStdString();
    if (!offered) {
        EXPECT_TRUE(text.contains("Touchpad gestures: none")) << text.toStdString();
    }
    // No simulated trackpad with its one device.
    EXPECT_FALSE(text.contains("trackpad_listener_started")) << text.toStdString();
}

} // namespace
