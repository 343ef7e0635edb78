// The built program on a private X11 desktop (Xvfb, openbox and an xterm), the pointer moved through
// XTest along paths as a mouse moves it: the left edge shows the panel again after the window
// manager closed the panel's window while the pointer was at the edge, and a hover preview closes
// when the pointer leaves it along a path.
#include "Persistence/QuaymarkDefaults.hpp"
#include "Support/PrivateBus.hpp"
#include "Views/Shortcuts/ShortcutClass.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

// The panel is the program's one window without a title of its own: X11 names it after the program.
const QByteArray edgePanelName = QByteArrayLiteral("Quaymark");

QByteArray edgeFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class QuaymarkAppEdgeOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) << "scripts/bootstrap installs xterm";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_terminal.setProcessEnvironment(environment);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x20+500+200")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";

        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        const QString log = m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return m_program.state() != QProcess::Running
                       || (edgeFileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(edgePanelName));
            },
            120000));
        ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_terminal})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    // Seen once is enough: with the pointer at the edge the panel may show again right after it went.
    bool panelShows(bool shows)
    {
        bool seen = false;
        processEventsUntil([&] { return seen = seen || m_user.showsTopLevel(edgePanelName) == shows; }, 60000);
        return seen;
    }

    // The hover log's last line that says the pointer entered or left something.
    QByteArray lastHoverLine() const
    {
        const QList<QByteArray> lines = edgeFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))).split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(" enter ") || line->contains(" exit "))
                return *line;
        return {};
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QTemporaryDir m_home;
    QProcess m_terminal;
    QProcess m_program;
};

TEST_F(QuaymarkAppEdgeOnX11, ThePanelTheWindowManagerClosedAtTheEdgeShowsAgainAlongTheEdge)
{
    // The edge holds the panel: along the left edge, over the panel and back to the edge.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}, {100, 500}, {0, 500}});
    ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";

    ASSERT_TRUE(m_user.closeTopLevel(edgePanelName));
    ASSERT_TRUE(panelShows(false)) << "the window manager's close takes the panel's window away";

    m_user.movePointerAlong({{0, 500}, {0, 300}, {0, 700}});
    EXPECT_TRUE(panelShows(true)) << "the pointer along the edge shows the panel again";
}

// The preview window beside the panel: the program names it after its drawer.
const QByteArray edgePreviewName = QByteArrayLiteral("windowPreview");

TEST_F(QuaymarkAppEdgeOnX11, AHoverPreviewClosesWhenThePointerLeavesItAlongAPath)
{
    struct Case {
        const char* what;
        QPoint inPanel;     // the hovered item, from the panel's top left (the first run's layout)
        QByteArray entered; // what the hover log says the pointer entered
    };
    const Case cases[] = {
        {"the Google shortcut's web preview", {74, 107},
         "enter " + quaymark::ShortcutClasses::hoverKey(quaymark::QuaymarkDefaults::googleShortcutID()).toLatin1()},
        {"the first application tile's card", {28, 157}, "enter tile."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
        ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
        const QRect panel = m_user.topLevelFrame(edgePanelName);
        const QPoint item = panel.topLeft() + c.inPanel;
        m_user.movePointerAlong({{0, 500}, {item.x() + 40, 300}, item});
        ASSERT_TRUE(processEventsUntil([&] { return lastHoverLine().contains(c.entered); }, 60000))
            << "the pointer rests elsewhere: " << lastHoverLine().toStdString();
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(edgePreviewName); }, 60000)) << "the preview did not open";

        m_user.movePointerAlong({item, {300, 300}, {600, 500}, {900, 700}, {1200, 700}});
        EXPECT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(edgePreviewName); }, 60000))
            << "the preview stays open after the pointer left; last: " << lastHoverLine().toStdString();
    }
}

TEST_F(QuaymarkAppEdgeOnX11, AWarpedPointerAtTheEdgeShowsTheHiddenPanelAfterAnotherProgramsWindowClosed)
{
    // Shown at the edge, hidden once the pointer leaves for the terminal and clicks there.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
    m_user.movePointerAlong({{0, 500}, {300, 450}, {650, 300}});
    m_user.pressButton(1, true);
    m_user.pressButton(1, false);
    ASSERT_TRUE(panelShows(false)) << "leaving the panel for the terminal hides it";

    // A tool's window opens under the pointer and closes, as a settings dialog does.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
    tool.setProcessEnvironment(environment);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
               {QStringLiteral("-title"), QStringLiteral("tool"), QStringLiteral("-geometry"), QStringLiteral("50x10+600+250")});
    ASSERT_TRUE(tool.waitForStarted(20000));
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("tool"); }, 60000)) << "the tool's window did not show";
    ASSERT_TRUE(m_user.closeTopLevel("tool"));
    ASSERT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel("tool"); }, 60000)) << "the tool's window did not close";
    tool.waitForFinished(10000);

    // Warped to the edge: no raw move arrives, and the panel shows all the same.
    m_user.warpPointer(0, 500);
    EXPECT_TRUE(panelShows(true)) << "the warped pointer at the edge did not show the panel";
    m_user.warpPointer(700, 300);
    EXPECT_TRUE(panelShows(false)) << "the warped pointer away from the panel did not hide it";
}

} // namespace
