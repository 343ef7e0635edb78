#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"
#include "App/WindowLayout/WindowLayoutWiring.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/HotKeys.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/WindowLayoutOverlay.hpp"
#include "Views/WindowLayout/WindowLayoutPaletteView.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quaymark {
namespace {

const qint32 kChrome = 512;
const quint32 kChromeWindow = 2101;

class WindowLayoutStartup : public DemoDesktopStartup {
protected:
    // The demo desktop with window layout switched on and Command-L recorded for it.
    void start(bool enabled = true)
    {
        loadDemoDesktop();
        platform.hotKeys = hotKeys;
        prepareDelegate = [this, enabled](AppDelegate&) {
            configuration->updateConfiguration([enabled](QuaymarkConfiguration& c) {
                c.windowLayoutEnabled = enabled;
                c.windowLayoutShortcutData =
                    platform::HotKeyShortcut{0x25, platform::HotKeyShortcut::commandModifier}.toStoredData();
            });
        };
        startDelegate();
        wiring = delegate->findChild<WindowLayoutWiring*>();
    }

    bool pressShortcut() { return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_L), true); }

    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    WindowLayoutWiring* wiring = nullptr;
};

TEST_F(WindowLayoutStartup, TheShortcutShowsThePaletteOnEveryDisplayAndAPickLaysOutTheFrontWindow)
{
    start();
    ASSERT_NE(wiring, nullptr);
    ASSERT_EQ(desktop->frontmostPid(), kChrome);
    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(waitUntil([&] { return wiring->overlay().isVisible(); }));
    WindowLayoutController& controller = wiring->controller();
    EXPECT_EQ(controller.model().appName(), QStringLiteral("Google Chrome"));
    // One panel a display of the demo desktop, each marked as a window-layout panel.
    ASSERT_EQ(wiring->overlay().slots().size(), 2u);
    for (const auto& [id, slot] : wiring->overlay().slots()) {
        ASSERT_TRUE(slot.panel);
        EXPECT_TRUE(slot.panel->isVisible()) << id;
        EXPECT_EQ(slot.panel->objectName(), QString::fromLatin1(kWindowLayoutPanelIdentifier));
    }

    controller.model().pick(WindowLayout::leftHalf, 1);
    EXPECT_FALSE(wiring->overlay().isVisible());
    // The left half of the built-in display's visible frame (70 up from the bottom, 875 high).
    ASSERT_TRUE(waitUntil([&] { return desktop->window(kChromeWindow)->bounds == QRectF(0, 37, 756, 875); }))
        << desktop->window(kChromeWindow)->bounds.x() << "," << desktop->window(kChromeWindow)->bounds.y();
    EXPECT_EQ(desktop->frontmostPid(), kChrome);
    // The other half is offered through the program's assist.
    WindowLayoutAssist* assist = WindowLayoutAssistWiring::of(delegate.get());
    ASSERT_NE(assist, nullptr);
    ASSERT_TRUE(waitUntil([&] { return assist->mode() == WindowLayoutAssist::Mode::pill; }));
    ASSERT_TRUE(assist->panel());
    EXPECT_TRUE(isWindowLayoutPanelWindow(assist->panel()));

    // A second press closes the offer; the next one opens the palette again.
    ASSERT_TRUE(pressShortcut());
    EXPECT_EQ(assist->mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_FALSE(wiring->overlay().isVisible());

    // A second press opens the palette again; Escape in another program closes it.
    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(waitUntil([&] { return wiring->overlay().isVisible(); }));
    platform::GlobalEvent escape;
    escape.type = platform::GlobalEventType::KeyDown;
    escape.keyCode = WindowLayoutController::kEscapeKeyCode;
    desktop->eventMonitor().send(escape);
    ASSERT_TRUE(waitUntil([&] { return !wiring->overlay().isVisible(); }));
}

TEST_F(WindowLayoutStartup, SwitchedOffTheShortcutShowsNothing)
{
    start(false);
    ASSERT_NE(wiring, nullptr);
    EXPECT_FALSE(hotKeys->shortcut(AppDelegate::windowLayoutShortcutName));
    pressShortcut();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wiring->overlay().isVisible());
}

// The built program on a private X11 desktop (Xvfb, openbox and a test client): the shortcut typed
// through XTest opens the palette, a layout is picked with the XTest pointer moved along a path and
// a click, and the shortcut typed again at once is taken.
using platform::testing::PrivateBus;
using testing::PrivateX11Desktop;
using testing::processEventsUntil;
using testing::XTestKeyboard;

constexpr quint32 kLayoutControlL = 0xffe3, kLayoutAltL = 0xffe9, kLayoutLetterW = 0x77;
const QSize kLayoutScreen(1280, 800);

QByteArray layoutFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The root frames of the viewable windows the program shows without a title of its own (named after
// the program in _NET_WM_NAME): the panel, the palette, the offer of the other half.
QList<QRect> layoutProgramWindows(const QByteArray& display)
{
    QList<QRect> frames;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return frames;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 12, "_NET_WM_NAME"), nullptr);
    const xcb_atom_t utf8Name = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    const auto children = [&](xcb_window_t parent) {
        QList<xcb_window_t> found;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr)) {
            const xcb_window_t* windows = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                found.append(windows[i]);
            std::free(tree);
        }
        return found;
    };
    const auto viewable = [&](xcb_window_t window) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    };
    const auto named = [&](xcb_window_t window) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, utf8Name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        const bool program = property
                             && QByteArray(static_cast<const char*>(xcb_get_property_value(property)),
                                           xcb_get_property_value_length(property))
                                    == "Quaymark";
        std::free(property);
        return program;
    };
    const auto add = [&](xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        if (geometry && origin)
            frames.append(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
        std::free(geometry);
        std::free(origin);
    };
    // Top-level windows are the root's children, or the children of a window manager's frame there.
    for (const xcb_window_t top : children(root)) {
        if (!viewable(top))
            continue;
        if (named(top)) {
            add(top);
            continue;
        }
        for (const xcb_window_t inner : children(top))
            if (viewable(inner) && named(inner))
                add(inner);
    }
    xcb_disconnect(connection);
    return frames;
}

class WindowLayoutShortcutOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        m_client = m_desktop.startClient({QStringLiteral("--class"), QStringLiteral("Arranged"), QStringLiteral("--title"),
                                          QStringLiteral("Arranged"), QStringLiteral("--geometry"), QStringLiteral("500x300+300+200")});
        ASSERT_NE(m_client.window, 0u);

        // The user switched window layout on and recorded Ctrl+Alt+W for it.
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(QStringLiteral(".config/quaymark"))));
        {
            QuaymarkConfigurationStore store(m_home.filePath(QStringLiteral(".config/quaymark/configuration.json")));
            store.updateConfiguration([](QuaymarkConfiguration& c) {
                c.windowLayoutEnabled = true;
                c.windowLayoutShortcutData =
                    platform::HotKeyShortcut{0x0D, platform::HotKeyShortcut::commandModifier | platform::HotKeyShortcut::optionModifier}.toStoredData();
            });
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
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
            [&] { return m_program.state() != QProcess::Running || layoutFileBytes(log).contains("[INFO] Application services started\n"); },
            120000));
        ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();

        // The client is the window in front: a click into it, as a user brings a window forward.
        m_user.movePointerAlong({{900, 700}, {700, 500}, {550, 350}});
        m_user.pressButton(1, true);
        m_user.pressButton(1, false);
        ASSERT_TRUE(processEventsUntil([&] { return m_desktop.activeWindow() == m_client.window; }, 60000))
            << "the client did not come to the front";
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    void typeShortcut()
    {
        m_user.press(kLayoutControlL);
        m_user.press(kLayoutAltL);
        m_user.press(kLayoutLetterW);
        m_user.release(kLayoutLetterW);
        m_user.release(kLayoutAltL);
        m_user.release(kLayoutControlL);
    }

    // The program's window centred at the point, if one shows.
    std::optional<QRect> windowCentredAt(const QPoint& centre)
    {
        for (const QRect& frame : layoutProgramWindows(m_desktop.display()))
            if ((frame.center() - centre).manhattanLength() <= 4 && frame.width() < kLayoutScreen.width())
                return frame;
        return std::nullopt;
    }
    std::optional<QRect> palette() { return windowCentredAt(QPoint(kLayoutScreen.width() / 2, kLayoutScreen.height() / 2)); }

    // Whether the shortcut's press opened the palette (each press is typed once, never again).
    bool shortcutOpensThePalette()
    {
        typeShortcut();
        return processEventsUntil([&] { return palette().has_value(); }, 60000);
    }

    // The client's window, inside the window manager's frame.
    QRect clientFrame() { return m_user.topLevelFrame("Arranged"); }

    PrivateX11Desktop m_desktop{kLayoutScreen};
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QTemporaryDir m_home;
    PrivateX11Desktop::Client m_client;
    QProcess m_program;
};

// Five picks in a row, each followed at once by the shortcut. After a half the offer to fill the
// other half shows, and a press closes it as a second press closes the palette; the press after
// that, and the one right after any other pick, opens the palette.
TEST_F(WindowLayoutShortcutOnX11, EveryPressRightAfterAPickIsTaken)
{
    // The palette's tiles from its left: left half, fill, right half (a landscape screen).
    const QSizeF icon = WindowLayoutOverlay::iconSize(QRectF(QPointF(0, 0), QSizeF(kLayoutScreen)));
    const QSizeF tile = icon + QSizeF(2 * WindowLayoutPaletteView::kTilePadding, 2 * WindowLayoutPaletteView::kTilePadding);
    const double tilesTop = WindowLayoutPaletteView::kPadding + WindowLayoutPaletteView::kHeaderHeight + WindowLayoutPaletteView::kSpacing;
    const int half = kLayoutScreen.width() / 2;
    const auto leftHalf = [half](const QRect& f) { return f.right() < half && f.width() > half - 60; };
    const auto rightHalf = [half](const QRect& f) { return f.left() >= half && f.width() > half - 60; };
    const auto fill = [](const QRect& f) { return f.width() > kLayoutScreen.width() - 60; };
    struct Pick {
        const char* what;
        int tile;
        std::function<bool(const QRect&)> placed; // the client's window once it took the layout
        std::optional<QPoint> offer;              // the centre of the offer of the other half
    };
    const QPoint rightCentre(half + half / 2, kLayoutScreen.height() / 2), leftCentre(half / 2, kLayoutScreen.height() / 2);
    const Pick picks[] = {
        {"the left half", 0, leftHalf, rightCentre}, {"fill", 1, fill, std::nullopt},
        {"the right half", 2, rightHalf, leftCentre}, {"fill again", 1, fill, std::nullopt},
        {"the left half again", 0, leftHalf, rightCentre},
    };

    ASSERT_TRUE(shortcutOpensThePalette()) << "the first press did not open the palette; the program's log ends:\n"
                                           << layoutFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"))).right(4000).toStdString();
    QPoint pointer(550, 350);
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.what);
        const std::optional<QRect> shown = palette();
        ASSERT_TRUE(shown);
        // Off the tile's centre: the fill tile's centre is a smaller layout of its own.
        const QPoint target =
            shown->topLeft()
            + QPoint(int(WindowLayoutPaletteView::kPadding + pick.tile * (tile.width() + WindowLayoutPaletteView::kTileSpacing)
                         + tile.width() * 0.25),
                     int(tilesTop + tile.height() * 0.5));
        m_user.movePointerAlong({pointer, QPoint(target.x(), target.y() + 120), target});
        pointer = target;
        m_user.pressButton(1, true);
        m_user.pressButton(1, false);
        ASSERT_TRUE(processEventsUntil([&] { return !palette(); }, 60000)) << "the pick did not close the palette";
        ASSERT_TRUE(processEventsUntil([&] { return pick.placed(clientFrame()); }, 60000))
            << "the client did not take the layout: " << clientFrame().x() << "," << clientFrame().y() << " "
            << clientFrame().width() << "x" << clientFrame().height();

        if (pick.offer) {
            ASSERT_TRUE(processEventsUntil([&] { return windowCentredAt(*pick.offer).has_value(); }, 60000)) << "no offer showed";
            typeShortcut();
            ASSERT_TRUE(processEventsUntil([&] { return !windowCentredAt(*pick.offer); }, 60000)) << "the press left the offer";
            EXPECT_FALSE(palette()) << "the press that closed the offer opened the palette too";
        }
        ASSERT_TRUE(shortcutOpensThePalette()) << "the press after the pick did not open the palette";
    }
}

} // namespace
} // namespace quaymark
