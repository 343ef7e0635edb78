// The built program on a private X11 desktop under openbox, with an xterm whose entry is the only
// one it reads, the pointer and keys through XTest, and what it shows read from the X server: a
// drawer stays open while a button is held over the xterm beside the panel and closes once it is
// let go; the settings window opened from the panel's menu carries the program's own icon; a count
// announced on the session bus for xterm's entry shows as a badge on its tile until it is hidden.
#include "Quaymark/App/X11WindowPixels.hpp"
#include "Quaymark/App/OwnProcessProgram.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11PanelTileWalk.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

const QByteArray inputsPanelName = QByteArrayLiteral("Quaymark");
const QByteArray inputsSettingsName = QByteArrayLiteral("Quaymark Settings");
const QByteArray inputsDrawerName = QByteArrayLiteral("settings");
constexpr quint32 inputsKeysymReturn = 0xff0d;
// Where the xterm lies: in the screen's top left corner, below the panel.
const QRect inputsTerminalArea(0, 0, 400, 300);
// A point of the xterm beside the panel (below its title bar), within the panel's reach but away
// from its drawers.
const QPoint inputsBesidePanel(4, 60);

QByteArray inputsFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pictures of a window's _NET_WM_ICON as the server holds them; none when it has none.
QList<QImage> inputsWindowIcons(const QByteArray& display, quint32 window)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    QList<QImage> icons;
    if (!xcb_connection_has_error(connection)) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_ICON");
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1u << 22), nullptr);
            if (reply && reply->format == 32) {
                const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
                const qint64 count = xcb_get_property_value_length(reply) / 4;
                // Each picture: its width, its height, then its pixels row by row.
                for (qint64 at = 0; at + 2 <= count;) {
                    const qint64 width = values[at];
                    const qint64 height = values[at + 1];
                    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || at + 2 + width * height > count)
                        break;
                    QImage icon(int(width), int(height), QImage::Format_ARGB32);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            icon.setPixel(x, y, values[at + 2 + y * width + x]);
                    icons << icon;
                    at += 2 + width * height;
                }
            }
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return icons;
}

// How many pixels of a picture are the badge's red (a warm red with some green and blue in it,
// apart from the pure red the xterm's icon draws).
int inputsBadgeRedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel) >= 200 && qGreen(pixel) >= 40 && qGreen(pixel) <= 100 && qBlue(pixel) >= 30 && qBlue(pixel) <= 90;
        }
    return red;
}

class QuaymarkAppServerInputsOnX11 : public ::testing::Test {
protected:
    QuaymarkAppServerInputsOnX11() : m_desktop(QSize(1600, 1000), {}, PrivateX11Desktop::NewWindows::focused) {}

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
        const QString geometry = QStringLiteral("40x16+%1+%2").arg(inputsTerminalArea.left()).arg(inputsTerminalArea.top());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), geometry,
                          QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"), QStringLiteral("black")});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";

        QProcessEnvironment environment = display;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CURRENT_DESKTOP"})
            environment.remove(QString::fromLatin1(name));
        // GNOME's keys on the test's own keyfile: none of the host's.
        for (const QString& entry : m_gsettings.environment()) {
            const QString name = entry.section(u'=', 0, 0);
            if (name.startsWith(QLatin1String("GSETTINGS_")) || name == QLatin1String("XDG_CONFIG_HOME") || name == QLatin1String("XDG_DATA_HOME"))
                environment.insert(name, entry.section(u'=', 1));
        }
        quaymark::testing::useOwnSession(environment, m_home, m_bus.address());
        ASSERT_TRUE(quaymark::testing::useOnlyXtermsEntry(environment, m_home));
        ASSERT_TRUE(quaymark::testing::startOwnProgram(m_program, environment, m_home, [&] { return m_user.showsTopLevel(inputsPanelName); }))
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

    bool panelShows()
    {
        return processEventsUntil([&] { return m_user.showsTopLevel(inputsPanelName); }, 60000);
    }
    QByteArray hoverLog() const
    {
        return inputsFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log")));
    }
    // The hover log's last lines, for a failure.
    QByteArray hoverTrace() const
    {
        const QList<QByteArray> lines = hoverLog().split('\n');
        return lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join("\n  ");
    }
    QByteArray lastHoverLine() const
    {
        const QList<QByteArray> lines = hoverLog().split('\n');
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
    // The shown panel's own area on screen: where its window paints along its middle row and column.
    QRect panelBody()
    {
        const quaymark::testing::ArgbWindowPixels pixels = quaymark::testing::windowArgbPixels(m_desktop.display(), ownWindow(inputsPanelName));
        const QImage& own = pixels.image;
        if (own.isNull())
            return m_user.topLevelFrame(inputsPanelName);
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
        return QRect(pixels.area.topLeft() + QPoint(left, top), pixels.area.topLeft() + QPoint(right, bottom));
    }
    // The panel shown at the edge, the pointer walked along its first row to xterm's tile.
    QPoint restOnXtermsTile()
    {
        return quaymark::testing::restOnPanelTile(
            m_user, {[this] { return m_user.showsTopLevel(inputsPanelName); }, [this] { return panelBody(); }, [this] { return lastHoverLine(); }},
            "bundle:xterm");
    }
    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    quaymark::tool_fakes::PrivateGsettings m_gsettings;
    QTemporaryDir m_home;
    QProcess m_terminal;
    QProcess m_program;
};

// The Quick Settings drawer opened from its tile, the pointer onto it and then at once to the
// screen's corner beside the panel, where the left button goes down on another program's window:
// the program's windows never see that press. The drawer stays while the button is held and
// closes once it is let go.
TEST_F(QuaymarkAppServerInputsOnX11, ADrawerStaysWhileAButtonIsHeldBesideThePanelAndClosesAfter)
{
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(panelShows()) << "the edge shows the panel";
    const QPoint tile = panelBody().topLeft() + QPoint(212, 107);
    m_user.movePointerAlong({{0, 500}, {tile.x(), tile.y() + 60}, tile});
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(inputsDrawerName); }, 60000)) << "the drawer did not open";
    QRect drawer;
    processEventsUntil([&] { return std::exchange(drawer, m_user.topLevelFrame(inputsDrawerName)) == drawer && !drawer.isEmpty(); }, 10000);
    m_user.movePointerAlong({tile, drawer.center()});
    processEventsUntil([] { return false; }, 500);
    ASSERT_TRUE(m_user.showsTopLevel(inputsDrawerName)) << "the drawer closed under the pointer";

    m_user.movePointer(inputsBesidePanel.x(), inputsBesidePanel.y());
    m_user.pressButton(1, true);
    const qint64 under = m_user.windowPid(m_user.windowUnderPointer());
    EXPECT_EQ(under, m_terminal.processId()) << "the press did not go to the xterm";
    const bool closedWhileHeld = processEventsUntil([&] { return !m_user.showsTopLevel(inputsDrawerName); }, 2000);
    m_user.pressButton(1, false);
    EXPECT_FALSE(closedWhileHeld) << "the drawer closed while the button was held beside the panel; hover log:\n  "
                                  << hoverTrace().toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(inputsDrawerName); }, 60000))
        << "the drawer stayed after the button was let go";
}

// Settings chosen on the panel's menu with the keys: its window carries an icon of a sane size
// that is neither blank nor of one colour.
TEST_F(QuaymarkAppServerInputsOnX11, TheSettingsWindowCarriesTheProgramsIcon)
{
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(panelShows()) << "the edge shows the panel";
    const QRect panel = panelBody();
    const QPoint empty(panel.left() + panel.width() / 2, panel.bottom() - 40);
    m_user.movePointerAlong({{0, 500}, {empty.x(), 500}, empty});
    QImage shown;
    const QRect menu = quaymark::testing::rightClickForPopup(m_user, shown);
    ASSERT_FALSE(menu.isNull()) << "no menu opened on the panel";
    // New Shortcut, Show Files, Show Apps, the side's pin, Settings.
    ASSERT_NO_FATAL_FAILURE(quaymark::testing::typeDownsTheMenuShows(m_user, menu, shown, 5));
    m_user.press(inputsKeysymReturn);
    m_user.release(inputsKeysymReturn);
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(inputsSettingsName); }, 60000)) << "Settings did not open";
    quint32 settings = 0;
    ASSERT_TRUE(processEventsUntil([&] { return (settings = ownWindow(inputsSettingsName)) != 0; }, 60000))
        << "the window manager does not list the settings window";

    // The largest picture, beside the program's own icon drawn at its size here.
    QImage icon;
    processEventsUntil([&] {
        for (const QImage& picture : inputsWindowIcons(m_desktop.display(), settings))
            if (picture.width() > icon.width())
                icon = picture;
        return !icon.isNull();
    }, 30000);
    ASSERT_FALSE(icon.isNull()) << "the settings window has no _NET_WM_ICON";
    EXPECT_GE(std::min(icon.width(), icon.height()), 16);
    EXPECT_LE(std::max(icon.width(), icon.height()), 1024);
    const QImage own = QIcon(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/ApplicationIcon.svg"))
                           .pixmap(icon.size())
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32)
                           .scaled(icon.size());
    ASSERT_FALSE(own.isNull()) << "Resources/ApplicationIcon.svg did not draw";
    int painted = 0;
    int unlike = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb shown = icon.pixel(x, y);
            const QRgb drawn = own.pixel(x, y);
            painted += qAlpha(shown) >= 128;
            const bool opaque = qAlpha(shown) >= 128 && qAlpha(drawn) >= 128;
            unlike += std::abs(qAlpha(shown) - qAlpha(drawn)) > 64
                      || (opaque && (std::abs(qRed(shown) - qRed(drawn)) > 48 || std::abs(qGreen(shown) - qGreen(drawn)) > 48
                                     || std::abs(qBlue(shown) - qBlue(drawn)) > 48));
        }
    EXPECT_GE(painted * 4, icon.width() * icon.height()) << "the icon is mostly transparent: " << painted << " of "
                                                         << icon.width() * icon.height() << " pixels painted";
    EXPECT_LE(unlike * 20, icon.width() * icon.height())
        << unlike << " of the " << icon.width() << "x" << icon.height() << " icon's pixels are not the program's own icon's";
}

// Counts on the session bus for xterm's entry, as a program announces its unread messages: the
// xterm's tile gets a red badge around its corner, and loses it once the count is hidden.
TEST_F(QuaymarkAppServerInputsOnX11, ACountAnnouncedForXtermsEntryShowsOnItsTileUntilHidden)
{
    QDBusConnection client = m_bus.connect(QStringLiteral("badge-client"));
    ASSERT_TRUE(client.isConnected());
    const QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; hover log:\n  " << hoverTrace().toStdString();
    // The tile and its corners once the hover's growth is over: the same picture for a second.
    const QRect around = QRect(tile - QPoint(40, 40), QSize(80, 80)).intersected(QRect(0, 0, 1600, 1000));
    QImage before;
    QElapsedTimer still;
    still.start();
    processEventsUntil([&] {
        const QImage now = m_user.screenPixels(around);
        if (now.isNull() || std::exchange(before, now) != now)
            still.restart();
        return still.elapsed() >= 1000;
    }, 30000);
    ASSERT_FALSE(before.isNull());
    const int redBefore = inputsBadgeRedPixels(before);

    const auto announce = [&](const QVariantMap& properties) {
        QDBusMessage update =
            QDBusMessage::createSignal(QStringLiteral("/com/example/badges"), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                       QStringLiteral("Update"));
        update << QStringLiteral("application://xterm.desktop") << properties;
        return client.send(update);
    };
    ASSERT_TRUE(announce({{QStringLiteral("count"), qint64(7)}, {QStringLiteral("count-visible"), true}}));
    int redShown = redBefore;
    EXPECT_TRUE(processEventsUntil([&] {
        redShown = inputsBadgeRedPixels(m_user.screenPixels(around));
        return redShown >= redBefore + 80;
    }, 60000)) << "no badge showed on xterm's tile: " << redBefore << " red pixels before, " << redShown << " after";
    ASSERT_TRUE(m_user.showsTopLevel(inputsPanelName)) << "the panel went";

    ASSERT_TRUE(announce({{QStringLiteral("count-visible"), false}}));
    int redHidden = redShown;
    EXPECT_TRUE(processEventsUntil([&] {
        redHidden = inputsBadgeRedPixels(m_user.screenPixels(around));
        return redHidden <= redBefore + 20;
    }, 60000)) << "the badge stayed after the count was hidden: " << redBefore << " red pixels before, " << redHidden << " now";
}

} // namespace
