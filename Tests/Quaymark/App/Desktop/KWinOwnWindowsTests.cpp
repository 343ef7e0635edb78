// The built program started as a user starts it on a KDE Plasma session: KWin with XWayland and its
// default configuration, a GTK window (Wayland) and an xterm (XWayland). XWayland learns of the
// pointer only over X11 windows, so at the screen's edge over the desktop or the GTK window the
// edge sees the pointer only through an edge strip of the program's own: the strip is there, at
// the band, past KWin's window manager (which would hide a tool window of an inactive program).
// KWin, its clients and the program run as a normal user (uid 65534 from a root test).
#include "Support/KWinTestSession.hpp"
#include "Support/NormalUser.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"
#include "Wayland/WaylandToplevelList.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <algorithm>
#include <cstring>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::KWinTestSession;
using quaymark::testing::giveToSessionUser;
using quaymark::testing::startAsSessionUser;
using quaymark::testing::whySessionUserCannotRun;
using quaymark::testing::processEventsUntil;

struct KWinX11Window {
    QString name;
    QRect frame;
    bool overrideRedirect = false;
};

// XWayland's viewable top-level windows.
QList<KWinX11Window> viewableX11Windows(const QByteArray& display)
{
    QList<KWinX11Window> result;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return result;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            auto* name = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                KWinX11Window window;
                window.frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
                window.overrideRedirect = attributes->override_redirect;
                if (name && name->format == 8)
                    window.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
                result.append(window);
            }
            std::free(attributes);
            std::free(geometry);
            std::free(name);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return result;
}

// A window KWin manages (its _NET_CLIENT_LIST) and the state it gave it.
struct KWinClient {
    quint32 id = 0;
    QString name;
    QRect frame;          // in root coordinates
    quint32 wmState = 0;  // WM_STATE: 1 normal, 3 iconic (KWin's hidden), 0 none
    bool viewable = false;
    QByteArray type;      // the first _NET_WM_WINDOW_TYPE
};

QList<KWinClient> kwinClients(const QByteArray& display)
{
    QList<KWinClient> result;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return result;
    }
    const auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmState = atom("WM_STATE");
    const xcb_atom_t windowType = atom("_NET_WM_WINDOW_TYPE");
    auto* list = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    QList<xcb_window_t> windows;
    if (list && list->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        windows = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    for (const xcb_window_t id : windows) {
        KWinClient client;
        client.id = id;
        auto* name = xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (name && name->format == 8)
            client.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
        std::free(name);
        auto* state = xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, wmState, wmState, 0, 2), nullptr);
        if (state && state->format == 32 && xcb_get_property_value_length(state) >= 4)
            client.wmState = *static_cast<const quint32*>(xcb_get_property_value(state));
        std::free(state);
        auto* type = xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, windowType, XCB_ATOM_ATOM, 0, 1), nullptr);
        if (type && type->format == 32 && xcb_get_property_value_length(type) >= 4) {
            const xcb_atom_t first = *static_cast<const xcb_atom_t*>(xcb_get_property_value(type));
            if (auto* named = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, first), nullptr)) {
                client.type = QByteArray(xcb_get_atom_name_name(named), xcb_get_atom_name_name_length(named));
                std::free(named);
            }
        }
        std::free(type);
        auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
        client.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        auto* at = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
        if (geometry && at)
            client.frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(at);
        result.append(client);
    }
    xcb_disconnect(connection);
    return result;
}

// The WM_NAME of KWin's active X11 window; empty when a Wayland window (or none) is active.
QString activeX11WindowName(const QByteArray& display)
{
    QString result;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return result;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    auto* active = atom ? xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)
                        : nullptr;
    if (active && active->format == 32 && xcb_get_property_value_length(active) >= 4) {
        const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active));
        auto* name = window ? xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME,
                                                                                  XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)
                            : nullptr;
        if (name && name->format == 8)
            result = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
        std::free(name);
    }
    std::free(active);
    std::free(atom);
    xcb_disconnect(connection);
    return result;
}

std::string kwinClientsText(const QList<KWinClient>& clients)
{
    std::string text;
    for (const KWinClient& client : clients)
        text += QStringLiteral("%1 (%2, state %3%4) %5,%6 %7x%8; ")
                    .arg(client.name, QString::fromLatin1(client.type))
                    .arg(client.wmState)
                    .arg(client.viewable ? QString() : QStringLiteral(", unmapped"))
                    .arg(client.frame.x())
                    .arg(client.frame.y())
                    .arg(client.frame.width())
                    .arg(client.frame.height())
                    .toStdString();
    return text;
}

QByteArray kwinFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's environment in the KWin session: the test's home and entries only (no desktop
// entry or pinned row of the host), on the session bus at `busAddress`.
QProcessEnvironment kwinProgramEnvironment(const KWinTestSession& kwin, const QTemporaryDir& home, const QString& busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), kwin.runtimeFolder());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(kwin.waylandDisplay()));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(kwin.x11Display()));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return environment;
}

// KWin's client of that name, if it has one; shown when viewable and in the normal state.
std::optional<KWinClient> kwinClientNamed(const KWinTestSession& kwin, const QString& name)
{
    for (const KWinClient& candidate : kwinClients(kwin.x11Display()))
        if (candidate.name == name)
            return candidate;
    return std::nullopt;
}
bool kwinShows(const KWinTestSession& kwin, const QString& name)
{
    const auto found = kwinClientNamed(kwin, name);
    return found && found->viewable && found->wmState == 1;
}

// Makes the window of that title (X11 or Wayland) KWin's active one and raises it, as a taskbar's
// click does (through KWin's window list, on a connection of the test's); asked again until KWin
// has it active.
bool kwinActivate(const KWinTestSession& kwin, quaymark::platform::WaylandToplevelList& windows, const QString& title)
{
    quint32 number = 0;
    if (!processEventsUntil([&] {
            for (const auto& toplevel : windows.toplevels())
                if (toplevel.record.title == title)
                    number = toplevel.number;
            return number != 0;
        }, 60000))
        return false;
    const auto active = [&] {
        if (activeX11WindowName(kwin.x11Display()) == title)
            return true;
        const auto toplevel = windows.toplevel(number);
        return toplevel && toplevel->record.states.activated;
    };
    return processEventsUntil([&] {
        windows.activate(number);
        return processEventsUntil(active, 5000);
    }, 60000);
}

// The points the pointer tries over the panel's tiles (its area on screen), row by row, 24 px
// apart: nearest first to the row where the first run lays out its first tiles (157 px below the
// panel's top, as on X11), as each point without a tile is waited on for a moment.
QList<QPoint> tileScanPoints(const QRect& area)
{
    const int firstTiles = area.top() - 16 + 157;
    QList<int> rows;
    for (int y = area.top() + 40; y < area.top() + 300; y += 24)
        rows << y;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return std::abs(a - firstTiles) < std::abs(b - firstTiles); });
    QList<QPoint> points;
    for (const int y : std::as_const(rows))
        for (int x = area.left() + 8; x < area.right(); x += 24)
            points << QPoint(x, y);
    return points;
}

TEST(KWinOwnWindowsStartup, TheEdgeStripIsThereAtTheBandPastTheWindowManager)
{
    KWinTestSession kwin;
    ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
    const QString unreachable = whySessionUserCannotRun(QStringLiteral(QUAYMARK_APP_BINARY));
    ASSERT_TRUE(unreachable.isEmpty()) << unreachable.toStdString();
    PrivateBus bus(true); // the program's user joins it
    ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
    auto native = kwin.startGtkWindow(QStringLiteral("org.example.Gtk"), QStringLiteral("native window"));
    auto xterm = kwin.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(giveToSessionUser(home.path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), kwin.runtimeFolder());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(kwin.waylandDisplay()));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(kwin.x11Display()));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    startAsSessionUser(program, QStringLiteral(QUAYMARK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return program.state() != QProcess::Running || kwinFileBytes(log).contains("[INFO] Application services started\n"); }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

    // The default trigger band along the left edge, less 80 points at the top and the bottom.
    const QRect band(0, 80, 3, 800 - 160);
    QList<KWinX11Window> strips;
    EXPECT_TRUE(processEventsUntil([&] {
        strips.clear();
        for (const KWinX11Window& window : viewableX11Windows(kwin.x11Display()))
            if (window.name == QLatin1String("Quaymark edge"))
                strips.append(window);
        return strips.size() == 1 && strips.first().frame == band;
    }, 60000)) << "no edge strip at the band: " << strips.size() << " shown";
    if (!strips.isEmpty()) {
        EXPECT_TRUE(strips.first().overrideRedirect) << "KWin's window manager leaves it alone";
    }
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(20000));
    for (QProcess* process : {native.get(), xterm.get()})
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
}

// KWin hides the tool windows of a program other than the active one (HideUtilityWindowsForInactive,
// on by its defaults). With the xterm active, the pointer at the edge
// opens the panel, and over a running application's tile its window cards: KWin keeps both shown.
// The pointer is KWin's own, moved along paths by its fake input.
TEST(KWinOwnWindowsStartup, ThePanelAndAWindowCardsDrawerShowWhileAnotherProgramIsActive)
{
    KWinTestSession::Options options;
    options.fakeInput = true;
    options.screenShots = true;
    KWinTestSession kwin(options);
    // With QUAYMARK_SCREENSHOT_DIR set, KWin's pictures of its output 1:1: the panel, and its cards.
    const auto screenshot = [&](const QString& name) {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QString why = kwin.screenshot(QDir(folder).filePath(name));
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    };
    ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
    const QString unreachable = whySessionUserCannotRun(QStringLiteral(QUAYMARK_APP_BINARY));
    ASSERT_TRUE(unreachable.isEmpty()) << unreachable.toStdString();
    PrivateBus bus(true); // the program's user joins it
    ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("share/applications")));
    {
        QFile entry(home.filePath(QStringLiteral("share/applications/org.example.XTerm.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example X Terminal\nExec=xterm\nStartupWMClass=ExampleX\n");
    }
    ASSERT_TRUE(giveToSessionUser(home.path()));
    auto native = kwin.startGtkWindow(QStringLiteral("org.example.Gtk"), QStringLiteral("native window"));
    auto xterm = kwin.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
    ASSERT_TRUE(processEventsUntil([&] {
        for (const KWinClient& client : kwinClients(kwin.x11Display()))
            if (client.name == QLatin1String("x11 shell") && client.viewable)
                return true;
        return false;
    }, 60000)) << kwinClientsText(kwinClients(kwin.x11Display()));
    const QProcessEnvironment environment = kwinProgramEnvironment(kwin, home, bus.address());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    startAsSessionUser(program, QStringLiteral(QUAYMARK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    const auto stop = qScopeGuard([&] {
        for (QProcess* process : {&program, native.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(20000)) {
                    process->kill();
                    process->waitForFinished(10000);
                }
            }
    });
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return program.state() != QProcess::Running || kwinFileBytes(log).contains("[INFO] Application services started\n"); }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    EXPECT_TRUE(kwinFileBytes(log).contains("hides the tool windows of inactive programs")) << kwinFileBytes(log).toStdString();

    const auto client = [&](const QString& name) { return kwinClientNamed(kwin, name); };
    const auto shown = [&](const QString& name) { return kwinShows(kwin, name); };
    // KWin's own pointer, moved by its fake input as a mouse moves it.
    ASSERT_TRUE(kwin.movePointer(QPoint(600, 400))) << "KWin offers no fake input";
    // The xterm becomes KWin's active window, as a taskbar's click makes it (through KWin's
    // window list, on a connection of the test's).
    auto observer = quaymark::platform::WaylandToplevelList::connect(kwin.waylandDisplay());
    ASSERT_NE(observer, nullptr);
    const auto activateXterm = [&] { return kwinActivate(kwin, *observer, QStringLiteral("x11 shell")); };
    ASSERT_TRUE(activateXterm()) << "the active window: " << activeX11WindowName(kwin.x11Display()).toStdString() << "; "
                                 << kwinClientsText(kwinClients(kwin.x11Display()));
    const auto othersActive = [&] { return activeX11WindowName(kwin.x11Display()) == QLatin1String("x11 shell"); };

    // Along to the edge: the strip opens the panel.
    kwin.movePointerAlong({QPoint(600, 400), QPoint(0, 400)});
    EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")); }, 60000))
        << "the panel: " << kwinClientsText(kwinClients(kwin.x11Display()));
    const auto panel = client(QStringLiteral("Quaymark"));
    ASSERT_TRUE(panel.has_value());
    processEventsUntil([] { return false; }, 1500); // the panel's showing animation
    screenshot(QStringLiteral("wayland-kwin-panel.png"));

    // Over the tiles, row by row, until the hover trace names a tile and its cards come.
    const QString trace = home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"));
    const QRect area = panel->frame.intersected(QRect(0, 0, 1280, 800)).adjusted(16, 16, -16, -16);
    std::optional<KWinClient> drawer;
    QPoint last(0, 400);
    for (const QPoint point : tileScanPoints(area)) {
        const qsizetype entered = kwinFileBytes(trace).count("enter tile.");
        kwin.movePointerAlong({last, point}, 6, 10);
        last = point;
        if (!processEventsUntil([&] { return kwinFileBytes(trace).count("enter tile.") > entered; }, 1500))
            continue;
        // A tile: its cards come, if it is a running application's.
        if (processEventsUntil([&] { return (drawer = client(QStringLiteral("windowPreview"))).has_value(); }, 5000))
            break;
    }
    const QPoint cardsTile = last;
    ASSERT_TRUE(drawer.has_value()) << "no window cards: " << kwinClientsText(kwinClients(kwin.x11Display()));
    EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("windowPreview")); }, 30000))
        << "KWin hides the cards: " << kwinClientsText(kwinClients(kwin.x11Display()));
    processEventsUntil([] { return false; }, 1500); // the cards' pictures and animation
    screenshot(QStringLiteral("wayland-kwin-window-cards.png"));
    // The xterm in front (as a program that raises itself, or a key that brings it, does), the
    // pointer out over it, which hides the panel and its cards, back to the edge and onto the tile
    // again: the panel and the cards show while the xterm is KWin's active window.
    ASSERT_TRUE(activateXterm()) << kwinClientsText(kwinClients(kwin.x11Display()));
    kwin.movePointerAlong({cardsTile, QPoint(area.right() + 60, cardsTile.y() + 200), QPoint(700, 450)}, 6, 10);
    EXPECT_TRUE(processEventsUntil([&] {
        const auto cards = client(QStringLiteral("windowPreview"));
        const auto panelNow = client(QStringLiteral("Quaymark"));
        return (!cards || !cards->viewable) && (!panelNow || !panelNow->viewable);
    }, 60000)) << "the panel and the cards go: " << kwinClientsText(kwinClients(kwin.x11Display()));
    ASSERT_TRUE(othersActive());
    kwin.movePointerAlong({QPoint(700, 450), QPoint(0, 400)});
    EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")); }, 60000))
        << "KWin hides the panel: " << kwinClientsText(kwinClients(kwin.x11Display()));
    const qsizetype entered = kwinFileBytes(trace).count("enter tile.");
    kwin.movePointerAlong({QPoint(0, 400), QPoint(cardsTile.x(), 400), cardsTile}, 6, 10);
    ASSERT_TRUE(processEventsUntil([&] { return kwinFileBytes(trace).count("enter tile.") > entered; }, 30000));
    EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("windowPreview")); }, 30000))
        << "KWin hides the cards: " << kwinClientsText(kwinClients(kwin.x11Display()));
    EXPECT_TRUE(othersActive()) << activeX11WindowName(kwin.x11Display()).toStdString();
    // KWin would hide them a moment after they map: no hiding comes within a generous wait.
    EXPECT_FALSE(processEventsUntil([&] { return !shown(QStringLiteral("windowPreview")) || !shown(QStringLiteral("Quaymark")); }, 15000))
        << "KWin hides them: " << kwinClientsText(kwinClients(kwin.x11Display()));
    EXPECT_TRUE(othersActive());
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace

namespace {

// Where XWayland has the pointer (root coordinates); none when it does not answer.
std::optional<QPoint> kwinX11PointerAt(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::optional<QPoint> at;
    if (auto* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr)) {
        at = QPoint(pointer->root_x, pointer->root_y);
        std::free(pointer);
    }
    xcb_disconnect(connection);
    return at;
}

} // namespace

// KWin tells XWayland no leave when the pointer goes from an X11 window to a Wayland window or to
// none: X keeps the pointer inside the card drawer left. A script of KWin's own, which the program
// loads through KWin's scripting interface on the session bus, tells it the pointer went: the
// drawer and the edge-opened panel close over the bare desktop and over the GTK (Wayland) window
// while X still has the pointer inside the drawer, and the panel left by itself for the GTK window
// closes while X has the pointer inside the panel. The panel the start-up shows stays, as the
// shortcut's does, while the program keeps KWin's focus: it goes first, with the GTK window made active.
TEST(KWinOwnWindowsStartup, ACardDrawerLeftForTheDesktopOrAWaylandWindowCloses)
{
    KWinTestSession::Options options;
    options.fakeInput = true;
    KWinTestSession kwin(options);
    ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
    const QString unreachable = whySessionUserCannotRun(QStringLiteral(QUAYMARK_APP_BINARY));
    ASSERT_TRUE(unreachable.isEmpty()) << unreachable.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("share/applications")));
    {
        QFile entry(home.filePath(QStringLiteral("share/applications/org.example.XTerm.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example X Terminal\nExec=xterm\nStartupWMClass=ExampleX\n");
    }
    ASSERT_TRUE(giveToSessionUser(home.path()));
    // The GTK window lies over the middle of the xterm, which KWin centres too.
    auto xterm = kwin.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
    ASSERT_TRUE(processEventsUntil([&] {
        for (const KWinClient& client : kwinClients(kwin.x11Display()))
            if (client.name == QLatin1String("x11 shell") && client.viewable)
                return true;
        return false;
    }, 60000)) << kwinClientsText(kwinClients(kwin.x11Display()));
    auto native = kwin.startGtkWindow(QStringLiteral("org.example.Gtk"), QStringLiteral("native window"), QStringLiteral("#20c020"));
    // KWin's own session bus, as the program shares it in a Plasma session.
    const QProcessEnvironment environment = kwinProgramEnvironment(kwin, home, kwin.busAddress());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    startAsSessionUser(program, QStringLiteral(QUAYMARK_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    const auto stop = qScopeGuard([&] {
        for (QProcess* process : {&program, native.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(20000)) {
                    process->kill();
                    process->waitForFinished(10000);
                }
            }
    });
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return program.state() != QProcess::Running || kwinFileBytes(log).contains("[INFO] Application services started\n"); }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    EXPECT_TRUE(kwinFileBytes(log).contains("KWin's own script tells when the pointer leaves")) << kwinFileBytes(log).toStdString();

    const auto client = [&](const QString& name) { return kwinClientNamed(kwin, name); };
    const auto shown = [&](const QString& name) { return kwinShows(kwin, name); };
    const QString trace = home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"));
    ASSERT_TRUE(kwin.movePointer(QPoint(1200, 700))) << "KWin offers no fake input";
    // The GTK window maps before or after the start-up panel takes KWin's focus (on a busy machine
    // either comes first): it takes the focus now, in front of the xterm, and the panel goes with it.
    auto windows = quaymark::platform::WaylandToplevelList::connect(kwin.waylandDisplay());
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(kwinActivate(kwin, *windows, QStringLiteral("native window")))
        << "the active X11 window: " << activeX11WindowName(kwin.x11Display()).toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return !shown(QStringLiteral("Quaymark")); }, 60000))
        << "the start-up panel stays without the focus: " << kwinClientsText(kwinClients(kwin.x11Display()));
    // Left from the card drawer (X keeps the pointer inside the drawer) or from the panel itself
    // (X keeps it inside the panel, which must not hold the panel open).
    struct Away {
        const char* name;
        QPoint to;
        bool fromCards;
    };
    const Away aways[] = {{"the cards, for the bare desktop", QPoint(1200, 60), true},
                          {"the cards, for the GTK window", QPoint(640, 420), true},
                          {"the panel, for the GTK window", QPoint(640, 420), false}};
    std::optional<QPoint> cardsTile;
    QPoint last(1200, 700);
    for (const Away& away : aways) {
        SCOPED_TRACE(away.name);
        // Along to the edge: the strip opens the panel; over the tiles until the cards come.
        kwin.movePointerAlong({last, QPoint(0, 400)});
        last = QPoint(0, 400);
        ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")); }, 60000))
            << "the panel: " << kwinClientsText(kwinClients(kwin.x11Display()));
        const auto panel = client(QStringLiteral("Quaymark"));
        ASSERT_TRUE(panel.has_value());
        const QRect area = panel->frame.intersected(QRect(0, 0, 1280, 800)).adjusted(16, 16, -16, -16);
        std::optional<KWinClient> drawer;
        QRect left;
        QPoint inside;
        if (away.fromCards) {
            QList<QPoint> points;
            if (cardsTile)
                points << *cardsTile;
            points << tileScanPoints(area);
            for (const QPoint point : std::as_const(points)) {
                const qsizetype entered = kwinFileBytes(trace).count("enter tile.");
                kwin.movePointerAlong({last, point}, 6, 10);
                last = point;
                if (!processEventsUntil([&] { return kwinFileBytes(trace).count("enter tile.") > entered; }, 1500))
                    continue;
                if (processEventsUntil([&] { return shown(QStringLiteral("windowPreview")); }, 5000)) {
                    drawer = client(QStringLiteral("windowPreview"));
                    cardsTile = point;
                    break;
                }
            }
            ASSERT_TRUE(drawer.has_value()) << "no window cards: " << kwinClientsText(kwinClients(kwin.x11Display()));
            left = drawer->frame;
        } else {
            // The empty list below the tiles: no drawer opens there.
            left = panel->frame;
        }
        // Into the window left: X has the pointer there.
        inside = away.fromCards ? left.center() : QPoint(area.center().x(), area.bottom() - 120);
        kwin.movePointerAlong({last, inside}, 6, 10);
        last = inside;
        // Under load KWin may pass XWayland the move's last step late or fold it into one before: a
        // nudge there and back gives it a new one.
        const auto xHasItInside = [&] { return kwinX11PointerAt(kwin.x11Display()) == inside; };
        for (int nudge = 0; nudge < 3 && !processEventsUntil(xHasItInside, 10000); ++nudge)
            kwin.movePointerAlong({inside, inside + QPoint(2, 0), inside}, 2, 30);
        const std::optional<QPoint> seen = kwinX11PointerAt(kwin.x11Display());
        ASSERT_TRUE(xHasItInside()) << "X has the pointer at " << (seen ? std::to_string(seen->x()) + "," + std::to_string(seen->y()) : "none")
                                    << ", not " << inside.x() << "," << inside.y() << ": " << kwinClientsText(kwinClients(kwin.x11Display()));
        if (away.fromCards) {
            ASSERT_TRUE(shown(QStringLiteral("windowPreview")));
            // Out of its right side, away from every X11 window.
            kwin.movePointerAlong({inside, QPoint(left.right() + 40, inside.y()), away.to}, 12, 15);
        } else {
            ASSERT_FALSE(shown(QStringLiteral("windowPreview")));
            // In one move: the xterm's edges around the GTK window would show X the pointer.
            kwin.movePointerAlong({inside, away.to}, 1);
        }
        last = away.to;
        EXPECT_TRUE(processEventsUntil([&] { return !shown(QStringLiteral("windowPreview")); }, 60000))
            << "the drawer stays: " << kwinClientsText(kwinClients(kwin.x11Display())) << "\n"
            << kwinFileBytes(log).right(2500).toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return !shown(QStringLiteral("Quaymark")); }, 60000))
            << "the panel stays: " << kwinClientsText(kwinClients(kwin.x11Display())) << "; active: "
            << activeX11WindowName(kwin.x11Display()).toStdString() << "\n"
            << kwinFileBytes(trace).right(6000).toStdString();
        const std::optional<QPoint> x = kwinX11PointerAt(kwin.x11Display());
        ASSERT_TRUE(x.has_value());
        EXPECT_TRUE(left.contains(*x)) << "X saw the pointer go (no Wayland window there): " << x->x() << "," << x->y();
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}
