// The built program started on a private X11 desktop (Xvfb with openbox) that is dark before the
// program starts, as a dark-mode user's every login is: by GNOME's colour scheme key, by GNOME's
// widget theme, or by Xfce's own theme in xfconf. The panel shows dark from the start, as the
// screen's pixels show it, and follows the desktop to light when another program changes it.
#include "Freedesktop/Settings/XfconfThemeFollower.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

const QByteArray darkPanelName = QByteArrayLiteral("Quaymark");
QByteArray darkDesktopFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the desktop keeps its light or dark, set before the program starts and changed after.
enum class DarkSource { gnomeColorScheme, gnomeTheme, xfceTheme };

struct DarkDesktopCase {
    const char* name;
    DarkSource source;
};

class QuaymarkAppDarkDesktopOnX11 : public ::testing::TestWithParam<DarkDesktopCase> {
protected:
    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_TRUE(m_gsettings.ok) << "scripts/bootstrap installs gsettings (libglib2.0-bin)";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        // GNOME's keys on a private keyfile, with only the test's schemas.
        for (const QString& entry : m_gsettings.environment()) {
            const qsizetype equals = entry.indexOf(u'=');
            if (equals > 0)
                m_environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
        for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CURRENT_DESKTOP"})
            m_environment.remove(QString::fromLatin1(name));
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_xfconf})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    bool runTool(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(program, arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    bool setGnome(const char* key, const char* value)
    {
        return runTool(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                     QLatin1String(key), QLatin1String(value)});
    }
    bool setXfceTheme(const char* theme)
    {
        return runTool(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xsettings"), QStringLiteral("-p"),
                                                        QStringLiteral("/Net/ThemeName"), QStringLiteral("-n"), QStringLiteral("-t"),
                                                        QStringLiteral("string"), QStringLiteral("-s"), QLatin1String(theme)});
    }
    // Xfce's settings daemon on the private bus, its store in the test's home.
    void startXfconf()
    {
        const QString daemon = quaymark::testing::xfconfDaemonProgram();
        ASSERT_FALSE(daemon.isEmpty()) << "scripts/bootstrap installs xfconf";
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("xfconf")));
        m_xfconf.setProcessEnvironment(environment);
        m_xfconf.setStandardOutputFile(QProcess::nullDevice());
        m_xfconf.setStandardErrorFile(QProcess::nullDevice());
        m_xfconf.start(daemon, {});
        ASSERT_TRUE(m_xfconf.waitForStarted(20000));
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("dark-desktop-watch"));
        ASSERT_TRUE(processEventsUntil([&] {
            return bus.interface()->isServiceRegistered(quaymark::platform::XfconfThemeFollower::service).value();
        }, 60000)) << "xfconfd did not take its name";
        QDBusConnection::disconnectFromBus(QStringLiteral("dark-desktop-watch"));
    }

    void startProgram()
    {
        m_program.setProcessEnvironment(m_environment);
        m_program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        const QString log = m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return m_program.state() != QProcess::Running
                       || (darkDesktopFileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(darkPanelName));
            },
            120000))
            << "log " << log.toStdString() << ": " << darkDesktopFileBytes(log).right(600).toStdString() << "; panel shows "
            << m_user.showsTopLevel(darkPanelName);
        ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
    }

    // The median lightness of the panel's pixels as the screen shows them; -1 with no panel.
    int panelLightness()
    {
        const QRect frame = m_user.topLevelFrame(darkPanelName);
        if (frame.width() < 8 || frame.height() < 8)
            return -1;
        const QImage pixels = m_user.screenPixels(frame.adjusted(2, 2, -2, -2));
        if (pixels.isNull())
            return -1;
        std::vector<int> lightness;
        lightness.reserve(size_t(pixels.width()) * size_t(pixels.height()));
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                lightness.push_back(pixels.pixelColor(x, y).lightness());
        std::nth_element(lightness.begin(), lightness.begin() + lightness.size() / 2, lightness.end());
        return lightness[lightness.size() / 2];
    }
    bool panelShowsDark(bool dark)
    {
        int last = -1;
        const bool held = processEventsUntil([&] {
            last = panelLightness();
            return last >= 0 && (last < 128) == dark;
        }, 60000);
        if (!held)
            ADD_FAILURE() << "the panel's median lightness stays " << last;
        return held;
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    quaymark::tool_fakes::PrivateGsettings m_gsettings;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_xfconf;
    QProcess m_program;
};

TEST_P(QuaymarkAppDarkDesktopOnX11, ThePanelStartsDarkAndFollowsTheDesktopToLight)
{
    const DarkSource source = GetParam().source;
    switch (source) {
    case DarkSource::gnomeColorScheme:
        ASSERT_TRUE(setGnome("color-scheme", "prefer-dark"));
        break;
    case DarkSource::gnomeTheme:
        ASSERT_TRUE(setGnome("gtk-theme", "Adwaita-dark"));
        break;
    case DarkSource::xfceTheme:
        ASSERT_NO_FATAL_FAILURE(startXfconf());
        ASSERT_TRUE(setXfceTheme("Greybird-dark"));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(panelShowsDark(true)) << "a desktop dark before the start gets a light panel";

    // Another program makes the desktop light where it keeps it.
    switch (source) {
    case DarkSource::gnomeColorScheme:
        ASSERT_TRUE(setGnome("color-scheme", "default"));
        break;
    case DarkSource::gnomeTheme:
        ASSERT_TRUE(setGnome("gtk-theme", "Adwaita"));
        break;
    case DarkSource::xfceTheme:
        ASSERT_TRUE(setXfceTheme("Greybird"));
        break;
    }
    EXPECT_TRUE(panelShowsDark(false)) << "the desktop made light again is not followed";
}

INSTANTIATE_TEST_SUITE_P(Sources, QuaymarkAppDarkDesktopOnX11,
                         ::testing::Values(DarkDesktopCase{"GnomeColorScheme", DarkSource::gnomeColorScheme},
                                           DarkDesktopCase{"GnomeTheme", DarkSource::gnomeTheme},
                                           DarkDesktopCase{"XfceTheme", DarkSource::xfceTheme}),
                         [](const ::testing::TestParamInfo<DarkDesktopCase>& info) { return std::string(info.param.name); });

} // namespace
