// The installed program started from its desktop entry as a user's launcher starts it: the tree
// `cmake --install` put under a prefix (QUAYMARK_INSTALLED_PREFIX, made by the ctest entry's set-up)
// is one of the data folders of a fresh home, `gtk-launch quaymark` starts it on a private X11
// desktop (Xvfb and openbox) with nothing of the build in its environment, and the pointer moved
// through XTest along the left edge shows its panel there.
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

const QByteArray launchedPanelName = QByteArrayLiteral("Quaymark");

QByteArray launchedFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class QuaymarkAppInstalledEntryOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prefix = qEnvironmentVariable("QUAYMARK_INSTALLED_PREFIX");
        if (m_prefix.isEmpty())
            GTEST_SKIP() << "QUAYMARK_INSTALLED_PREFIX names no installed tree (the ctest entry GtkLaunchStartupAsNormalUser makes one)";
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        m_gtkLaunch = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
        ASSERT_FALSE(m_gtkLaunch.isEmpty()) << "scripts/bootstrap installs gtk-launch (libgtk-3-bin)";
        ASSERT_TRUE(QFileInfo(m_prefix + QStringLiteral("/share/applications/quaymark.desktop")).isReadable())
            << "the install put no readable desktop entry under " << m_prefix.toStdString();
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
    }

    void TearDown() override
    {
        // The launcher leaves the program to run on its own: this home's instance of the installed
        // program is ended here.
        for (const qint64 pid : launchedPrograms())
            ::kill(pid_t(pid), SIGKILL);
        processEventsUntil([&] { return launchedPrograms().isEmpty(); }, 20000);
    }

    // The running processes of the installed program started with this test's home.
    QList<qint64> launchedPrograms() const
    {
        QList<qint64> found;
        if (m_prefix.isEmpty() || !m_home.isValid())
            return found;
        const QString program = QFileInfo(m_prefix + QStringLiteral("/bin/Quaymark")).canonicalFilePath();
        const QByteArray home = "HOME=" + QFile::encodeName(m_home.path());
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
                continue;
            if (launchedFileBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(home))
                found << pid;
        }
        return found;
    }

    // What a user's session hands its launcher: the display, the bus, a fresh home of its own and
    // the system's data folders with the install's among them; no setting of the build or the tests.
    QProcessEnvironment sessionEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys())
            if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("QUAYMARK_")) || name.startsWith(QLatin1String("QT_"))
                || name == QLatin1String("WAYLAND_DISPLAY"))
                environment.remove(name);
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_prefix + QStringLiteral("/share:/usr/local/share:/usr/share"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        return environment;
    }

    // Seen once is enough: the pointer at the edge may bring the panel back right after it went.
    bool panelShows(bool shows)
    {
        bool seen = false;
        processEventsUntil([&] { return seen = seen || m_user.showsTopLevel(launchedPanelName) == shows; }, 60000);
        return seen;
    }

    QString m_prefix;
    QString m_gtkLaunch;
    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QTemporaryDir m_home;
};

TEST_F(QuaymarkAppInstalledEntryOnX11, GtkLaunchStartsTheInstalledProgramWhosePanelShowsAlongTheLeftEdge)
{
    ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess launcher;
    launcher.setProcessEnvironment(sessionEnvironment());
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(m_gtkLaunch, {QStringLiteral("quaymark")});
    ASSERT_TRUE(launcher.waitForStarted(20000));
    ASSERT_TRUE(launcher.waitForFinished(120000)) << "gtk-launch did not return";
    ASSERT_EQ(launcher.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(launcher.exitCode(), 0) << launcher.readAll().toStdString();

    const QString log = m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    ASSERT_TRUE(processEventsUntil([&] { return launchedFileBytes(log).contains("[INFO] Application services started\n"); }, 120000))
        << "the launched program did not start its services; running: " << launchedPrograms().size() << "; its log:\n"
        << launchedFileBytes(log).right(4000).toStdString();
    ASSERT_EQ(launchedPrograms().size(), 1) << "one instance of the installed program runs";

    // Shown at the start; hidden once the pointer leaves it for another window and clicks there.
    ASSERT_TRUE(panelShows(true)) << "the started program shows no panel";
    QProcess terminal;
    QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
    display.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
    terminal.setProcessEnvironment(display);
    terminal.setStandardOutputFile(QProcess::nullDevice());
    terminal.setStandardErrorFile(QProcess::nullDevice());
    terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                   {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x20+500+200")});
    ASSERT_TRUE(terminal.waitForStarted(20000)) << "scripts/bootstrap installs xterm";
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";
    m_user.movePointerAlong({{120, 400}, {400, 350}, {650, 300}});
    m_user.pressButton(1, true);
    m_user.pressButton(1, false);
    ASSERT_TRUE(panelShows(false)) << "leaving the panel for the terminal does not hide it";

    // Along the left edge it shows again, at the edge.
    m_user.movePointerAlong({{650, 300}, {300, 400}, {0, 350}, {0, 550}});
    ASSERT_TRUE(panelShows(true)) << "the pointer along the left edge does not show the panel";
    const QRect panel = m_user.topLevelFrame(launchedPanelName);
    EXPECT_LE(panel.left(), 16) << "the panel shows at x " << panel.left();
    EXPECT_GE(panel.width(), 100);
    EXPECT_GE(panel.height(), 400);
    terminal.kill();
    terminal.waitForFinished(10000);
}

} // namespace
