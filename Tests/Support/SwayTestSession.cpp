#include "Support/SwayTestSession.hpp"

#include "Support/CompositorReadyFile.hpp"
#include "Support/NormalUser.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace quaymark::testing {

namespace {

constexpr int kSwayStartDeadlineMilliseconds = 60000;
// The virtual pointer's event times, one clock for its motions and buttons.
quint32 g_pointerTime = 0;

void collect(const QJsonObject& node, QList<SwayTestSession::View>& views)
{
    if (node.contains(QLatin1String("pid")) && node.value(QLatin1String("type")).toString() != QLatin1String("workspace")) {
        SwayTestSession::View view;
        view.id = node.value(QLatin1String("id")).toInteger();
        view.name = node.value(QLatin1String("name")).toString();
        view.appId = node.value(QLatin1String("app_id")).toString();
        view.x11Class = node.value(QLatin1String("window_properties")).toObject().value(QLatin1String("class")).toString();
        view.shell = node.value(QLatin1String("shell")).toString();
        view.pid = node.value(QLatin1String("pid")).toInteger();
        view.focused = node.value(QLatin1String("focused")).toBool();
        view.fullScreen = node.value(QLatin1String("fullscreen_mode")).toInt() != 0;
        view.visible = node.value(QLatin1String("visible")).toBool(true);
        views.append(view);
    }
    for (const QString key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const QJsonValue child : node.value(key).toArray())
            collect(child.toObject(), views);
}

} // namespace

struct SwayTestSession::VirtualPointer {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    ~VirtualPointer()
    {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

SwayTestSession::SwayTestSession(QSize output) : m_output(output)
{
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (sway.isEmpty() || (dropsToNormalUser() && setpriv.isEmpty()) || QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
        m_failure = QStringLiteral("sway, Xwayland or setpriv is missing (scripts/bootstrap installs them)");
        return;
    }
    if (!m_root.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    // sway's user reads the configuration and owns the runtime folder.
    ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
    m_runtime = m_root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(m_runtime);
    const QByteArray runtime = QFile::encodeName(m_runtime);
    if (!giveToSessionUser(m_runtime) || ::chmod(runtime.constData(), 0700) != 0) {
        m_failure = QStringLiteral("the runtime folder cannot be given to uid 65534 (the tests run as root)");
        return;
    }
    QFile config(m_root.filePath(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("no configuration file");
        return;
    }
    // Once XWayland answers and lets root in, the session's environment is written: the sign that it is up.
    config.write(QStringLiteral("xwayland enable\n"
                                "output HEADLESS-1 resolution %1x%2\n"
                                "default_border none\n"
                                "exec sh -c 'xhost +si:localuser:root >/dev/null 2>&1; env > \"$XDG_RUNTIME_DIR/ready.tmp\" "
                                "&& mv \"$XDG_RUNTIME_DIR/ready.tmp\" \"$XDG_RUNTIME_DIR/ready\"'\n")
                     .arg(output.width())
                     .arg(output.height())
                     .toUtf8());
    config.close();
    ::chmod(QFile::encodeName(config.fileName()).constData(), 0644);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), m_runtime);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway.setProcessEnvironment(environment);
    m_sway.setWorkingDirectory(m_runtime);
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    m_sway.setStandardOutputFile(m_root.filePath(QStringLiteral("sway.log")));
    startAsSessionUser(m_sway, sway, {QStringLiteral("-c"), config.fileName()});
    if (!m_sway.waitForStarted(20000)) {
        m_failure = QStringLiteral("sway did not start");
        return;
    }
    const auto written = waitForCompositorReadyFile(m_sway, m_runtime + QStringLiteral("/ready"),
                                                    m_root.filePath(QStringLiteral("sway.log")), QStringLiteral("sway"),
                                                    kSwayStartDeadlineMilliseconds);
    if (!written) {
        m_failure = written.error();
        return;
    }
    const QByteArray wayland = written->value("WAYLAND_DISPLAY");
    const QByteArray display = written->value("DISPLAY");
    const QByteArray ipc = written->value("SWAYSOCK");
    if (wayland.isEmpty() || display.isEmpty() || ipc.isEmpty()) {
        m_failure = QStringLiteral("sway's session names no Wayland display, X display or IPC socket");
        return;
    }
    m_waylandDisplay = wayland.startsWith('/') ? wayland : runtime + '/' + wayland;
    m_x11Display = display;
    m_ipcSocket = QString::fromLocal8Bit(ipc);
}

SwayTestSession::~SwayTestSession()
{
    m_pointer.reset();
    if (m_sway.state() != QProcess::NotRunning) {
        m_sway.terminate();
        if (!m_sway.waitForFinished(20000)) {
            m_sway.kill();
            m_sway.waitForFinished(20000);
        }
    }
}

std::unique_ptr<QProcess> SwayTestSession::startFoot(const QString& appId, const QString& title)
{
    auto foot = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(m_waylandDisplay));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("HOME"), m_runtime);
    environment.remove(QStringLiteral("DISPLAY"));
    foot->setProcessEnvironment(environment);
    foot->setProcessChannelMode(QProcess::MergedChannels);
    foot->setStandardOutputFile(QProcess::nullDevice());
    startAsSessionUser(*foot, QStringLiteral("foot"), {QStringLiteral("--app-id=") + appId, QStringLiteral("--title=") + title,
                                                      QStringLiteral("sleep"), QStringLiteral("100000")});
    foot->waitForStarted(20000);
    return foot;
}

std::unique_ptr<QProcess> SwayTestSession::startSolidFoot(const QString& appId, const QString& title, const QString& rrggbb)
{
    auto foot = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(m_waylandDisplay));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("HOME"), m_runtime);
    environment.remove(QStringLiteral("DISPLAY"));
    foot->setProcessEnvironment(environment);
    foot->setProcessChannelMode(QProcess::MergedChannels);
    foot->setStandardOutputFile(QProcess::nullDevice());
    startAsSessionUser(*foot, QStringLiteral("foot"),
                       {QStringLiteral("--app-id=") + appId, QStringLiteral("--title=") + title,
                        QStringLiteral("--override=colors.background=") + rrggbb, QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("printf '\\033[?25l'; exec sleep 100000")});
    foot->waitForStarted(20000);
    return foot;
}

std::unique_ptr<QProcess> SwayTestSession::startXterm(const QString& className, const QString& title)
{
    auto xterm = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_x11Display));
    environment.insert(QStringLiteral("HOME"), m_runtime);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    xterm->setProcessEnvironment(environment);
    xterm->setStandardOutputFile(QProcess::nullDevice());
    startAsSessionUser(*xterm, QStringLiteral("xterm"), {QStringLiteral("-class"), className, QStringLiteral("-T"), title,
                                                        QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("100000")});
    xterm->waitForStarted(20000);
    return xterm;
}

QByteArray SwayTestSession::swaymsg(const QStringList& arguments) const
{
    QProcess message;
    message.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), m_ipcSocket} + arguments);
    if (!message.waitForFinished(20000)) {
        message.kill();
        message.waitForFinished(5000);
        return {};
    }
    return message.readAllStandardOutput();
}

QList<SwayTestSession::View> SwayTestSession::views() const
{
    QList<View> result;
    collect(QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})).object(), result);
    return result;
}

std::optional<SwayTestSession::View> SwayTestSession::view(const QString& title) const
{
    for (const View& candidate : views())
        if (candidate.name == title)
            return candidate;
    return std::nullopt;
}

bool SwayTestSession::command(const QString& text) const
{
    const QJsonArray answers = QJsonDocument::fromJson(swaymsg({text})).array();
    return !answers.isEmpty() && answers.first().toObject().value(QLatin1String("success")).toBool();
}

bool SwayTestSession::movePointer(QPoint point)
{
    if (m_waylandDisplay.isEmpty())
        return false;
    if (!m_pointer) {
        auto pointer = std::make_unique<VirtualPointer>();
        pointer->display = wl_display_connect(m_waylandDisplay.constData());
        if (!pointer->display)
            return false;
        pointer->registry = wl_display_get_registry(pointer->display);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<VirtualPointer*>(data);
                if (qstrcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !self->manager)
                    self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(pointer->registry, &listener, pointer.get());
        if (wl_display_roundtrip(pointer->display) < 0 || !pointer->manager)
            return false;
        pointer->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer->manager, nullptr);
        if (wl_display_roundtrip(pointer->display) < 0)
            return false;
        m_pointer = std::move(pointer);
    }
    g_pointerTime += 16;
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer->pointer, g_pointerTime, quint32(std::max(0, point.x())), quint32(std::max(0, point.y())),
                                            quint32(m_output.width()), quint32(m_output.height()));
    zwlr_virtual_pointer_v1_frame(m_pointer->pointer);
    return wl_display_roundtrip(m_pointer->display) >= 0;
}

QList<SwayTestSession::X11Window> SwayTestSession::x11Windows() const
{
    QList<X11Window> result;
    xcb_connection_t* connection = xcb_connect(m_x11Display.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return result;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            X11Window window;
            window.id = children[i];
            auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window.id), nullptr);
            auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window.id), nullptr);
            auto* name = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window.id, XCB_ATOM_WM_NAME,
                                                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                                nullptr);
            if (attributes) {
                window.overrideRedirect = attributes->override_redirect;
                window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            }
            if (geometry)
                window.frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            if (name && name->format == 8)
                window.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                                xcb_get_property_value_length(name));
            std::free(attributes);
            std::free(geometry);
            std::free(name);
            result.append(window);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return result;
}

std::optional<QPoint> SwayTestSession::x11Pointer() const
{
    xcb_connection_t* connection = xcb_connect(m_x11Display.constData(), nullptr);
    std::optional<QPoint> result;
    if (connection && !xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (auto* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr)) {
            result = QPoint(pointer->root_x, pointer->root_y);
            std::free(pointer);
        }
    }
    if (connection)
        xcb_disconnect(connection);
    return result;
}

quint32 SwayTestSession::x11PointerWindow() const
{
    xcb_connection_t* connection = xcb_connect(m_x11Display.constData(), nullptr);
    quint32 result = 0;
    if (connection && !xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (auto* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr)) {
            result = pointer->child;
            std::free(pointer);
        }
    }
    if (connection)
        xcb_disconnect(connection);
    return result;
}

bool SwayTestSession::click()
{
    if (!m_pointer)
        return false;
    constexpr quint32 leftButton = 0x110; // BTN_LEFT
    for (const quint32 state : {1u, 0u}) {
        g_pointerTime += 40;
        zwlr_virtual_pointer_v1_button(m_pointer->pointer, g_pointerTime, leftButton, state);
        zwlr_virtual_pointer_v1_frame(m_pointer->pointer);
        if (wl_display_roundtrip(m_pointer->display) < 0)
            return false;
    }
    return true;
}

bool SwayTestSession::screenshot(const QString& path) const
{
    QProcess grim;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(m_waylandDisplay));
    grim.setProcessEnvironment(environment);
    grim.start(QStringLiteral("grim"), {path});
    return grim.waitForFinished(60000) && grim.exitStatus() == QProcess::NormalExit && grim.exitCode() == 0;
}

} // namespace quaymark::testing
