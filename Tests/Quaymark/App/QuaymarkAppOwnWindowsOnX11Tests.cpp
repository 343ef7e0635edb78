// The built program on private X11 desktops of two window managers (openbox; fluxbox, which gives
// new windows that take input the keyboard), with an xterm whose entry is the only one it reads,
// the pointer and keys through XTest. The xterm the user types in keeps the keyboard while the
// pointer peeks at its window cards; Settings opened from the panel's menu is listed as a window
// of its own, and once it is closed the panel and the drawers are still kept out of the taskbar
// and the pager, as a taskbar reads the window manager's list.
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

const QByteArray ownPanelName = QByteArrayLiteral("Quaymark");
const QByteArray ownSettingsName = QByteArrayLiteral("Quaymark Settings");
const QByteArray ownCardsName = QByteArrayLiteral("windowPreview");
constexpr quint32 ownKeysymDown = 0xff54;
constexpr quint32 ownKeysymReturn = 0xff0d;

QByteArray ownFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window that has the X server's keyboard focus, read on a connection of its own.
quint32 keyboardFocus(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    quint32 focus = 0;
    if (!xcb_connection_has_error(connection)) {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        focus = reply ? reply->focus : 0;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return focus;
}

class QuaymarkAppOwnWindowsOnX11 : public ::testing::TestWithParam<PrivateX11Desktop::WindowManager> {
protected:
    QuaymarkAppOwnWindowsOnX11() : m_desktop(QSize(1280, 800), {}, PrivateX11Desktop::NewWindows::focused, GetParam()) {}

    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) << "scripts/bootstrap installs xterm";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
        display.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_terminal.setProcessEnvironment(display);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x20+500+200")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";

        QProcessEnvironment environment = display;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CURRENT_DESKTOP"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        // xterm's entry, the only one the program reads.
        const QString applications = m_home.filePath(QStringLiteral("system/applications"));
        QFile entry(applications + QStringLiteral("/xterm.desktop"));
        ASSERT_TRUE(QDir().mkpath(applications) && entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nIcon=xterm-color\nStartupWMClass=XTerm\n");
        entry.close();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_home.filePath(QStringLiteral("system")));
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        const QString log = m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return m_program.state() != QProcess::Running
                       || (ownFileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(ownPanelName));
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

    bool panelShows(bool shows)
    {
        bool seen = false;
        processEventsUntil([&] { return seen = seen || m_user.showsTopLevel(ownPanelName) == shows; }, 60000);
        return seen;
    }
    QByteArray lastHoverLine() const
    {
        const QList<QByteArray> lines = ownFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))).split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(" enter ") || line->contains(" exit "))
                return *line;
        return {};
    }
    // The pointer from the middle to the left edge, which shows the panel, and along the first
    // row of application tiles to xterm's: where it rests, none when no tile is.
    QPoint restOnXtermsTile()
    {
        m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
        if (!panelShows(true))
            return {};
        const QRect panel = m_user.topLevelFrame(ownPanelName);
        QPoint at(0, 500);
        for (const int x : {28, 74, 119, 165}) {
            const QByteArray before = lastHoverLine();
            const QPoint next = panel.topLeft() + QPoint(x, 157);
            m_user.movePointerAlong({at, {next.x(), next.y() + 30}, next});
            at = next;
            processEventsUntil([&] { return lastHoverLine() != before && lastHoverLine().contains(" enter tile."); }, 30000);
            if (lastHoverLine().contains(" enter tile.") && lastHoverLine().endsWith("bundle:xterm"))
                return next;
        }
        return {};
    }
    // The program's windows the window manager lists, by name, with whether each is kept out of
    // the taskbar and the pager.
    QHash<QByteArray, bool> ownListedWindows()
    {
        QHash<QByteArray, bool> listed;
        for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows())
            if (window.pid == m_program.processId())
                listed.insert(window.name, window.states.contains("_NET_WM_STATE_SKIP_TASKBAR")
                                               && window.states.contains("_NET_WM_STATE_SKIP_PAGER"));
        return listed;
    }
    quint32 terminalWindow()
    {
        for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows())
            if (window.name == "terminal")
                return window.id;
        return 0;
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QTemporaryDir m_home;
    QProcess m_terminal;
    QProcess m_program;
};

std::string ownWindowManagerName(const ::testing::TestParamInfo<PrivateX11Desktop::WindowManager>& info)
{
    return info.param == PrivateX11Desktop::WindowManager::fluxbox ? "fluxbox" : "openbox";
}

TEST_P(QuaymarkAppOwnWindowsOnX11, TheXtermTypedInKeepsTheKeyboardWhileThePointerPeeksAtItsCards)
{
    // A click in the xterm: the user types there.
    m_user.movePointerAlong({{700, 500}, {750, 350}});
    m_user.pressButton(1, true);
    m_user.pressButton(1, false);
    const quint32 terminal = terminalWindow();
    ASSERT_NE(terminal, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return m_desktop.activeWindow() == terminal; }, 60000)) << "the click did not focus the xterm";

    const QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; last: " << lastHoverLine().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(ownCardsName); }, 60000)) << "the cards did not open";
    // Onto the card, where the pointer rests while the user looks.
    const QRect cards = m_user.topLevelFrame(ownCardsName);
    m_user.movePointerAlong({tile, {cards.left() + 30, tile.y()}, cards.center()});
    processEventsUntil([] { return false; }, 1500);
    ASSERT_TRUE(m_user.showsTopLevel(ownCardsName)) << "the cards closed under the pointer";
    EXPECT_EQ(m_desktop.activeWindow(), terminal) << "the window manager gave a window of the program the keyboard";
    const quint32 focus = keyboardFocus(m_desktop.display());
    for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows()) {
        if (window.pid == m_program.processId()) {
            EXPECT_NE(window.id, focus) << window.name.toStdString() << " has the keyboard";
        }
    }
}

TEST_P(QuaymarkAppOwnWindowsOnX11, SettingsOpenedAndClosedIsListedItselfAndLeavesThePanelOffTheTaskbar)
{
    // The panel shown at the edge; its menu opened on its empty space near the bottom.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
    const QRect panel = m_user.topLevelFrame(ownPanelName);
    const QPoint empty(panel.left() + panel.width() / 2, panel.bottom() - 40);
    m_user.movePointerAlong({{0, 500}, {empty.x(), 500}, empty});
    m_user.pressButton(3, true);
    m_user.pressButton(3, false);
    ASSERT_TRUE(processEventsUntil([&] { return !m_user.popupFrames().isEmpty(); }, 60000)) << "no menu opened on the panel";
    // New Shortcut, Show Files, Show Apps, the side's pin, Settings.
    for (int i = 0; i < 5; ++i) {
        m_user.press(ownKeysymDown);
        m_user.release(ownKeysymDown);
    }
    m_user.press(ownKeysymReturn);
    m_user.release(ownKeysymReturn);
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(ownSettingsName); }, 60000)) << "Settings did not open";
    QHash<QByteArray, bool> listed;
    processEventsUntil([&] { return (listed = ownListedWindows()).contains(ownSettingsName); }, 60000);
    ASSERT_TRUE(listed.contains(ownSettingsName)) << "the window manager does not list the settings window";
    EXPECT_FALSE(listed.value(ownSettingsName)) << "the settings window is kept out of the taskbar";

    ASSERT_TRUE(m_user.closeTopLevel(ownSettingsName));
    ASSERT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(ownSettingsName); }, 60000)) << "Settings did not close";
    // The panel again at the edge, then the cards of the xterm's tile.
    m_user.movePointerAlong({empty, {900, 600}, {1200, 700}});
    const QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; last: " << lastHoverLine().toStdString();
    processEventsUntil([&] { return m_user.showsTopLevel(ownCardsName); }, 60000);
    processEventsUntil([&] {
        listed = ownListedWindows();
        return listed.contains(ownPanelName) && std::all_of(listed.cbegin(), listed.cend(), [](bool skips) { return skips; });
    }, 30000);
    EXPECT_TRUE(listed.contains(ownPanelName)) << "the panel is not listed";
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString() << " is a taskbar's and pager's window after Settings closed";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuaymarkAppOwnWindowsOnX11,
                         ::testing::Values(PrivateX11Desktop::WindowManager::openbox, PrivateX11Desktop::WindowManager::fluxbox),
                         ownWindowManagerName);

} // namespace
