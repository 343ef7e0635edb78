// The built program on private X11 desktops of several window managers (openbox; fluxbox, which
// gives new windows that take input the keyboard; Xfce's xfwm4 with its compositor off and on),
// with a white xterm whose entry is the only one it reads, the pointer and keys through XTest. The
// xterm the user types in keeps the keyboard while the pointer peeks at its window cards; Settings
// opened from the panel's menu is listed as a window of its own, and once it is closed the panel
// and the drawers are still kept out of the taskbar and the pager, as a taskbar reads the window
// manager's list. New Window on the xterm tile's menu, chosen with the keys while its cards show,
// shows a second xterm that the open cards take in. On a desktop dark before the start, the
// drawers opened over the xterm are opaque all over their body: a compositing manager that blends
// their alpha shows nothing behind them.
#include "Quaymark/App/X11WindowPixels.hpp"
#include "Quaymark/App/OwnProcessProgram.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11PanelTileWalk.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>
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
    explicit QuaymarkAppOwnWindowsOnX11(bool startsDark = false)
        : m_desktop(QSize(1280, 800), {}, PrivateX11Desktop::NewWindows::focused, GetParam()), m_startsDark(startsDark)
    {
    }

    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) << "scripts/bootstrap installs xterm";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_gsettings.ok) << "scripts/bootstrap installs gsettings (libglib2.0-bin)";
        QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
        display.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_terminal.setProcessEnvironment(display);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x20+500+200"),
                          QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"), QStringLiteral("black")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";

        QProcessEnvironment environment = display;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CURRENT_DESKTOP"})
            environment.remove(QString::fromLatin1(name));
        // GNOME's keys on the test's own keyfile, dark before the start where the case asks.
        for (const QString& entry : m_gsettings.environment()) {
            const QString name = entry.section(u'=', 0, 0);
            if (name.startsWith(QLatin1String("GSETTINGS_")) || name == QLatin1String("XDG_CONFIG_HOME") || name == QLatin1String("XDG_DATA_HOME"))
                environment.insert(name, entry.section(u'=', 1));
        }
        if (m_startsDark) {
            QProcess gsettings;
            gsettings.setProcessEnvironment(environment);
            gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                          QStringLiteral("color-scheme"), QStringLiteral("prefer-dark")});
            ASSERT_TRUE(gsettings.waitForFinished(30000) && gsettings.exitCode() == 0) << "gsettings did not take the dark scheme";
        }
        quaymark::testing::useOwnSession(environment, m_home, m_bus.address());
        ASSERT_TRUE(quaymark::testing::useOnlyXtermsEntry(environment, m_home));
        ASSERT_TRUE(quaymark::testing::startOwnProgram(m_program, environment, m_home, [&] { return m_user.showsTopLevel(ownPanelName); }))
            << m_program.readAllStandardError().toStdString();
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
    // The hover log's last lines, for a failure.
    QByteArray hoverTrace() const
    {
        const QList<QByteArray> lines = ownFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))).split('\n');
        return lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join("\n  ");
    }
    QByteArray lastHoverLine() const
    {
        const QList<QByteArray> lines = ownFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))).split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(" enter ") || line->contains(" exit "))
                return *line;
        return {};
    }
    // The program's listed window of that name; 0 when none is.
    quint32 ownWindow(const QByteArray& name)
    {
        for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows())
            if (window.pid == m_program.processId() && window.name == name)
                return window.id;
        return 0;
    }
    // The shown panel's own area on screen: its window without the margin its shadow takes where a
    // compositing manager runs (what paints nothing along its middle row and column).
    QRect panelBody()
    {
        const quaymark::testing::ArgbWindowPixels pixels = quaymark::testing::windowArgbPixels(m_desktop.display(), ownWindow(ownPanelName));
        const QImage& own = pixels.image;
        const QRect frame = pixels.area;
        if (own.isNull())
            return m_user.topLevelFrame(ownPanelName);
        const auto paints = [&](int x, int y) { return qAlpha(own.pixel(x, y)) >= 64; };
        int left = 0, top = 0, right = own.width() - 1, bottom = own.height() - 1;
        while (left < right && !paints(left, own.height() / 2))
            ++left;
        while (right > left && !paints(right, own.height() / 2))
            --right;
        while (top < bottom && !paints(own.width() / 2, top))
            ++top;
        while (bottom > top && !paints(own.width() / 2, bottom))
            --bottom;
        return QRect(frame.topLeft() + QPoint(left, top), frame.topLeft() + QPoint(right, bottom));
    }
    // The pointer from the edge along the panel's first row to xterm's tile: where it rests.
    QPoint restOnXtermsTile()
    {
        return quaymark::testing::restOnPanelTile(
            m_user, {[this] { return m_user.showsTopLevel(ownPanelName); }, [this] { return panelBody(); }, [this] { return lastHoverLine(); }},
            "bundle:xterm");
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
    bool m_startsDark = false;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    quaymark::tool_fakes::PrivateGsettings m_gsettings;
    QTemporaryDir m_home;
    QProcess m_terminal;
    QProcess m_program;
};

std::string ownWindowManagerName(const ::testing::TestParamInfo<PrivateX11Desktop::WindowManager>& info)
{
    switch (info.param) {
    case PrivateX11Desktop::WindowManager::fluxbox:
        return "fluxbox";
    case PrivateX11Desktop::WindowManager::xfwm4:
        return "xfwm4";
    case PrivateX11Desktop::WindowManager::xfwm4Compositing:
        return "xfwm4Compositing";
    case PrivateX11Desktop::WindowManager::openbox:
        break;
    }
    return "openbox";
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
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; hover log:\n  " << hoverTrace().toStdString();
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
    const QRect panel = panelBody();
    const QPoint empty(panel.left() + panel.width() / 2, panel.bottom() - 40);
    m_user.movePointerAlong({{0, 500}, {empty.x(), 500}, empty});
    QImage shown;
    const QRect menu = quaymark::testing::rightClickForPopup(m_user, shown);
    ASSERT_FALSE(menu.isNull()) << "no menu opened on the panel";
    // New Shortcut, Show Files, Show Apps, the side's pin, Settings.
    ASSERT_NO_FATAL_FAILURE(quaymark::testing::typeDownsTheMenuShows(m_user, menu, shown, 5));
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
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; hover log:\n  " << hoverTrace().toStdString();
    processEventsUntil([&] { return m_user.showsTopLevel(ownCardsName); }, 60000);
    processEventsUntil([&] {
        listed = ownListedWindows();
        return listed.contains(ownPanelName) && std::all_of(listed.cbegin(), listed.cend(), [](bool skips) { return skips; });
    }, 30000);
    EXPECT_TRUE(listed.contains(ownPanelName)) << "the panel is not listed";
    QByteArray seen; // each of the program's listed windows with its states, for a failure
    for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows())
        if (window.pid == m_program.processId())
            seen += "\n  " + QByteArray::number(window.id, 16) + " " + window.name + ": " + window.states.join(' ');
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString() << " is a taskbar's and pager's window after Settings closed; listed:"
                                << seen.toStdString();
}

// New Window on the menu of the xterm's tile, right-clicked while its cards show and chosen with
// the keys: xterm has no menu to press and no key for a new window, so the program starts it once
// more from its entry; the new window shows, and the open cards take it in.
TEST_P(QuaymarkAppOwnWindowsOnX11, NewWindowOnTheXtermTilesMenuShowsAnotherXtermInTheOpenCards)
{
    const QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; hover log:\n  " << hoverTrace().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(ownCardsName); }, 60000)) << "the cards did not open";
    QRect cards;
    processEventsUntil([&] { return std::exchange(cards, m_user.topLevelFrame(ownCardsName)) == cards && !cards.isEmpty(); }, 10000);
    QImage shown;
    const QRect menu = quaymark::testing::rightClickForPopup(m_user, shown, cards);
    ASSERT_FALSE(menu.isNull()) << "no menu opened on the tile";
    // New Window comes first: one Down once the menu has the keyboard.
    for (int presses = 0;; ++presses) {
        ASSERT_LT(presses, 20) << "the menu's highlight did not move for Down";
        m_user.press(ownKeysymDown);
        m_user.release(ownKeysymDown);
        if (processEventsUntil([&] { return m_user.popupPixels(menu) != shown; }, 5000))
            break;
    }
    m_user.press(ownKeysymReturn);
    m_user.release(ownKeysymReturn);
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("xterm"); }, 60000)) << "no second xterm window showed";
    // The cards, still open under the pointer, grow by the new window's card.
    QRect grown;
    EXPECT_TRUE(processEventsUntil([&] {
        grown = m_user.topLevelFrame(ownCardsName);
        return grown.height() > cards.height() || grown.width() > cards.width();
    }, 60000)) << "the open cards did not take the new window in: " << cards.width() << "x" << cards.height() << " then "
               << grown.width() << "x" << grown.height();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuaymarkAppOwnWindowsOnX11,
                         ::testing::Values(PrivateX11Desktop::WindowManager::openbox, PrivateX11Desktop::WindowManager::fluxbox,
                                           PrivateX11Desktop::WindowManager::xfwm4, PrivateX11Desktop::WindowManager::xfwm4Compositing),
                         ownWindowManagerName);

class QuaymarkAppDarkDrawersOnX11 : public QuaymarkAppOwnWindowsOnX11 {
protected:
    QuaymarkAppDarkDrawersOnX11() : QuaymarkAppOwnWindowsOnX11(true) {}
};

// Each drawer by its window's name and its tile in the panel's first row (from the panel's corner).
struct OwnDrawer {
    const char* title;
    QByteArray window;
    QPoint tile;
};

TEST_P(QuaymarkAppDarkDrawersOnX11, TheDrawersOverTheWhiteXtermShowNothingOfIt)
{
    const QRect terminal = m_user.topLevelFrame("terminal");
    ASSERT_FALSE(terminal.isEmpty()) << "the xterm does not show";
    const OwnDrawer drawers[] = {{"Quick Settings", QByteArrayLiteral("settings"), {212, 107}},
                                 {"Quick Apps", QByteArrayLiteral("application"), {27, 107}}};
    for (const OwnDrawer& drawer : drawers) {
        SCOPED_TRACE(drawer.title);
        // The panel at the edge, then the pointer onto the drawer's tile.
        m_user.movePointerAlong({{1200, 700}, {700, 500}, {300, 450}, {0, 400}, {0, 500}});
        ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
        const QPoint tile = panelBody().topLeft() + drawer.tile;
        m_user.movePointerAlong({{0, 500}, {tile.x(), tile.y() + 60}, tile});
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(drawer.window); }, 60000)) << "the drawer did not open";
        const quint32 window = ownWindow(drawer.window);
        ASSERT_NE(window, 0u) << "the drawer's window is not listed";
        // Its body: inside the window, clear of the margins its shadow and rounded corners take;
        // where it lies over the xterm, the screen is read there.
        QRect body;
        QRect shownArea;
        int translucent = -1;
        int blended = -1;
        // Held once seen: the two reads come apart while a tile's spinner turns between them.
        bool opaque = false;
        processEventsUntil([&] {
            if (opaque)
                return true;
            const quaymark::testing::ArgbWindowPixels pixels = quaymark::testing::windowArgbPixels(m_desktop.display(), window);
            const QImage& own = pixels.image;
            body = QRect(QPoint(), pixels.area.size()).adjusted(32, 32, -32, -32);
            shownArea = pixels.area.intersected(terminal).intersected(body.translated(pixels.area.topLeft()));
            const QImage shown = m_user.screenPixels(shownArea);
            if (own.isNull() || shown.isNull() || shownArea.width() < 100)
                return false;
            translucent = 0;
            for (int y = body.top(); y <= body.bottom(); ++y)
                for (int x = body.left(); x <= body.right(); ++x)
                    translucent += qAlpha(own.pixel(x, y)) < 255;
            // Over the xterm the screen shows the drawer's own pixels, nothing of the white behind.
            blended = 0;
            const QPoint origin = shownArea.topLeft() - pixels.area.topLeft();
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb drawn = own.pixel(origin.x() + x, origin.y() + y);
                    const QRgb seen = shown.pixel(x, y);
                    blended += std::abs(qRed(drawn) - qRed(seen)) > 8 || std::abs(qGreen(drawn) - qGreen(seen)) > 8
                               || std::abs(qBlue(drawn) - qBlue(seen)) > 8;
                }
            return opaque = translucent == 0 && blended * 100 < shown.width() * shown.height();
        }, 30000);
        EXPECT_TRUE(opaque) << translucent << " of the body's " << body.width() * body.height()
                            << " pixels let what is behind show through; over the xterm " << blended << " of "
                            << shownArea.width() * shownArea.height() << " pixels are not the drawer's own";
        m_user.movePointerAlong({tile, {tile.x(), 700}, {1200, 700}});
        ASSERT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(drawer.window); }, 60000)) << "the drawer did not close";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuaymarkAppDarkDrawersOnX11,
                         ::testing::Values(PrivateX11Desktop::WindowManager::openbox, PrivateX11Desktop::WindowManager::xfwm4,
                                           PrivateX11Desktop::WindowManager::xfwm4Compositing),
                         ownWindowManagerName);

} // namespace
